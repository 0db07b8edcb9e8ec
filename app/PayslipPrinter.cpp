#include "app/PayslipPrinter.h"

#include "app/PrintFonts.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <algorithm>
#include <memory>
#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <vector>

namespace PayslipPrinter {

namespace {

// Sizes in points.
constexpr double kTitleSize = 13;
constexpr double kWhoSize = 11;
constexpr double kTextSize = 9.5;
constexpr double kPadding = 9;   // inside a slip, above and below
constexpr double kCutGap = 16;   // between two slips, the cut line in its middle
constexpr double kColumnGap = 8; // between the columns of the grid
constexpr double kRowGap = 2.5;  // between the rows of the grid

QFont font(double points, bool bold)
{
    QFont f;
    f.setFamilies(PrintFonts::families());
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The three fonts of a slip, made once per document.
struct Fonts {
    QFont title = font(kTitleSize, true);
    QFont who = font(kWhoSize, true);
    QFont text = font(kTextSize, false);
    QFont bold = font(kTextSize, true);
};

// One slip set in lines at the width of the page, measured in the device's pixels.
class SlipLayout {
public:
    SlipLayout(const Payslip& slip, QPaintDevice& device, const Fonts& fonts)
        : m_device(device), m_point(device.logicalDpiY() / 72.0), m_width(device.width())
    {
        double y = kPadding * m_point;
        y = paragraph(slip.title, fonts.title, 0, m_width, Qt::AlignLeft, y) + 3 * m_point;
        QStringList who;
        for (const Payslip::Line& w : slip.who)
            who << w.label + QStringLiteral("：") + w.value;
        if (!who.isEmpty())
            y = paragraph(who.join(QStringLiteral("　　")), fonts.who, 0, m_width, Qt::AlignLeft, y) +
                4 * m_point;

        // The grid: labels, then one value column, or the rules in force and the new side by side.
        double labelWidth = 0;
        const QFontMetricsF metrics(fonts.bold, &device);
        for (const Payslip::Line& l : slip.lines)
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(l.label));
        labelWidth = std::min(labelWidth, m_width * 0.3);
        const double gap = kColumnGap * m_point;
        const double valuesLeft = labelWidth + gap;
        const int columns = slip.compares ? 2 : 1;
        const double valueWidth = (m_width - valuesLeft - gap * (columns - 1)) / columns;
        const auto left = [&](int c) { return valuesLeft + c * (valueWidth + gap); };
        if (slip.compares) {
            const double a =
                paragraph(Payslip::oldHeading(), fonts.bold, left(0), valueWidth, Qt::AlignLeft, y);
            const double b =
                paragraph(Payslip::newHeading(), fonts.bold, left(1), valueWidth, Qt::AlignLeft, y);
            m_rules.push_back(std::max(a, b) + kRowGap * m_point / 2);
            y = std::max(a, b) + kRowGap * m_point;
        }
        for (const Payslip::Line& l : slip.lines) {
            const QFont& f = l.total ? fonts.bold : fonts.text;
            // Old beside new, numbers line up on the right; alone, they stand next to their label.
            const Qt::Alignment align = l.number && slip.compares ? Qt::AlignRight : Qt::AlignLeft;
            double bottom =
                paragraph(l.label, l.total ? fonts.bold : fonts.text, 0, labelWidth, Qt::AlignLeft, y);
            if (slip.compares) {
                bottom = std::max(bottom, paragraph(l.oldValue, f, left(0), valueWidth, align, y));
                bottom = std::max(bottom, paragraph(l.value, f, left(1), valueWidth, align, y));
            } else {
                bottom = std::max(bottom, paragraph(l.value, f, left(0), valueWidth, align, y));
            }
            y = bottom + kRowGap * m_point;
        }
        m_height = y + (kPadding - kRowGap) * m_point;
    }

    double height() const { return m_height; }

    // Draws the slip with its top at y.
    void draw(QPainter& painter, double y) const
    {
        for (const Placed& p : m_placed)
            p.layout->draw(&painter, QPointF(p.x, y + p.y));
        const QPen pen = painter.pen();
        painter.setPen(QPen(Qt::gray, 0.5 * m_point));
        for (double rule : m_rules)
            painter.drawLine(QPointF(0, y + rule), QPointF(m_width, y + rule));
        painter.setPen(pen);
    }

private:
    struct Placed {
        std::unique_ptr<QTextLayout> layout;
        double x;
        double y;
    };

    // text in lines of width at (x, y); returns the y below its last line.
    double paragraph(const QString& text, const QFont& f, double x, double width, Qt::Alignment align,
                     double y)
    {
        auto layout = std::make_unique<QTextLayout>(text, f, &m_device);
        QTextOption option(align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        double h = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, h));
            h += line.height() * 1.15;
        }
        layout->endLayout();
        if (text.isEmpty())
            h = QFontMetricsF(f, &m_device).height() * 1.15;
        m_placed.push_back({std::move(layout), x, y});
        return y + h;
    }

    QPaintDevice& m_device;
    const double m_point; // pixels per point
    const double m_width;
    double m_height = 0;
    std::vector<Placed> m_placed;
    std::vector<double> m_rules; // y of the line under the compare headings
};

void cutLine(QPainter& painter, double y, double width, double point)
{
    const QPen pen = painter.pen();
    QPen dashed(Qt::darkGray, 0.6 * point, Qt::CustomDashLine);
    dashed.setDashPattern({6, 4});
    painter.setPen(dashed);
    painter.drawLine(QPointF(0, y), QPointF(width, y));
    painter.setPen(pen);
}

} // namespace

QPageLayout pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

void render(const QList<Payslip>& slips, QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw platform::Error(QStringLiteral("无法输出提成明细单：打印机或文件不能使用。"));
    painter.setPen(Qt::black);
    const Fonts fonts;
    const double point = device.logicalDpiY() / 72.0;
    const double page = device.height();
    const double gap = kCutGap * point;
    double y = 0;
    for (qsizetype i = 0; i < slips.size(); ++i) {
        // Set one at a time: a thousand slips never hold their layouts at once.
        const SlipLayout slip(slips[i], device, fonts);
        const double h = slip.height();
        if (i > 0) {
            if (y + gap + h > page) {
                if (!device.newPage())
                    throw platform::Error(QStringLiteral("无法输出提成明细单：不能开始新的一页。"));
                y = 0;
            } else {
                cutLine(painter, y + gap / 2, device.width(), point);
                y += gap;
            }
        }
        if (h > page) { // longer than a page: smaller, never split
            const double scale = page / h;
            painter.save();
            painter.scale(scale, scale);
            slip.draw(painter, 0);
            painter.restore();
            y = page;
        } else {
            slip.draw(painter, y);
            y += h;
        }
    }
    if (!painter.end())
        throw platform::Error(QStringLiteral("无法输出提成明细单：打印机或文件没有完成输出。"));
}

QByteArray pdf(const QList<Payslip>& slips, const QString& title)
{
    // Made in memory, so that a failure never leaves half a file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(pageLayout());
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("阶梯生成器"));
        render(slips, writer);
    }
    return bytes;
}

void exportPdf(const QList<Payslip>& slips, const QString& path)
{
    const QByteArray bytes = pdf(slips, slips.isEmpty() ? QString() : slips.first().title);
    QString reason;
    if (!platform::replaceFile(path, bytes, &reason))
        throw platform::Error(
            QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
}

QStringList exportFolder(const QList<Payslip>& slips, const QString& folder)
{
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        throw platform::Error(QStringLiteral("无法建立文件夹 %1。").arg(QDir::toNativeSeparators(folder)));
    const QStringList names = Payslip::fileNames(slips);
    QStringList written;
    for (qsizetype i = 0; i < slips.size(); ++i) {
        const QString path = dir.filePath(names[i]);
        const Payslip& slip = slips[i];
        exportPdf({slip}, path);
        written << path;
    }
    return written;
}

} // namespace PayslipPrinter
