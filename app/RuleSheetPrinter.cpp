#include "app/RuleSheetPrinter.h"

#include "app/PrintFonts.h"
#include "app/PrintModule.h"
#include "platform/Application.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/ExePath.h"
#include "rules/RuleSheet.h"

#include <memory>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTextLayout>
#include <vector>

namespace RuleSheetPrinter {

namespace {

constexpr double kSmallest = 0.6; // the smallest scale of the type before a second page

QPageLayout a4()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 18),
                       QPageLayout::Millimeter);
}

// How a paragraph looks: type size in points at full scale, weight, alignment, and the space before and
// after it in points.
struct Style {
    double size;
    bool bold;
    Qt::Alignment alignment;
    double before;
    double after;
};

constexpr Style kTitle{18, true, Qt::AlignHCenter, 0, 4};
constexpr Style kDate{10.5, false, Qt::AlignHCenter, 0, 8};
constexpr Style kHeading{13, true, Qt::AlignLeft, 12, 5};
constexpr Style kBody{11, false, Qt::AlignLeft, 0, 3};
constexpr Style kTier{11, false, Qt::AlignLeft, 0, 3};
constexpr Style kNote{11, false, Qt::AlignLeft, 3, 3};
constexpr double kTierIndent = 14; // points from the left edge to a tier's number
constexpr double kLeading = 0.3;   // extra space between lines, in line heights: Chinese wants air

// The sheet set in lines on pages the size of the device's printable area, measured in its pixels.
class SheetLayout {
public:
    SheetLayout(const RuleSheet& sheet, QPaintDevice& device, double scale)
        : m_device(device), m_scale(scale), m_pixelsPerPoint(device.logicalDpiY() / 72.0 * scale),
          m_width(device.width()), m_height(device.height())
    {
        add(sheet.title, kTitle);
        add(QStringLiteral("日期：") + sheet.dateText(), kDate);
        for (const RuleSheet::Section& s : sheet.sections()) {
            add(s.heading, kHeading);
            for (const QString& p : s.paragraphs)
                add(p, kBody);
            for (int i = 0; i < s.tiers.size(); ++i)
                add(QStringLiteral("%1. ").arg(i + 1), s.tiers[i], kTier);
            for (const QString& n : s.notes)
                add(n, kNote);
        }
    }

    int pageCount() const { return m_lines.empty() ? 1 : m_lines.back().page + 1; }

    // Draws every line, starting a new page of device where the lines go on to one.
    void draw(QPainter& painter, QPagedPaintDevice& device) const
    {
        painter.setPen(Qt::black);
        int page = 0;
        for (const Placed& p : m_lines) {
            if (p.page != page) {
                if (!device.newPage())
                    throw platform::Error(QStringLiteral("无法输出规则说明：不能开始新的一页。"));
                page = p.page;
            }
            p.layout->lineAt(p.line).draw(&painter, QPointF(0, p.y));
        }
    }

private:
    struct Placed {
        const QTextLayout* layout;
        int line;
        int page;
        double y; // of the line's layout position on its page
    };

    QFont font(const Style& style) const
    {
        QFont f;
        f.setFamilies(fontFamilies());
        f.setPointSizeF(style.size * m_scale);
        f.setBold(style.bold);
        return f;
    }

    void add(const QString& text, const Style& style) { add(QString(), text, style); }

    // A paragraph in lines as wide as the page; number, when given, hangs to the left of its lines.
    void add(const QString& number, const QString& text, const Style& style)
    {
        const QFont f = font(style);
        const double left = number.isEmpty() ? 0 : kTierIndent * m_pixelsPerPoint;
        const double hang = number.isEmpty() ? 0 : QFontMetricsF(f, &m_device).horizontalAdvance(number);
        auto layout = std::make_unique<QTextLayout>(number + text, f, &m_device);
        QTextOption option(style.alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);

        m_y += style.before * m_pixelsPerPoint;
        double y = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            const double x = line.lineNumber() == 0 ? left : left + hang;
            line.setLineWidth(m_width - x);
            line.setPosition(QPointF(x, y));
            y += line.height() * (1 + kLeading);
        }
        layout->endLayout();

        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (m_y + line.height() > m_height && m_y > 0) {
                ++m_page;
                m_y = 0;
            }
            m_lines.push_back({layout.get(), i, m_page, m_y - line.y()});
            m_y += line.height() * (1 + kLeading);
        }
        m_y += style.after * m_pixelsPerPoint;
        m_layouts.push_back(std::move(layout));
    }

    QPaintDevice& m_device;
    const double m_scale;
    const double m_pixelsPerPoint;
    const double m_width;
    const double m_height;
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    std::vector<Placed> m_lines;
    int m_page = 0;
    double m_y = 0;
};

} // namespace

void render(const RuleSheet& sheet, QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw platform::Error(QStringLiteral("无法输出规则说明：打印机或文件不能使用。"));

    // Smaller type before a second page: the sheet is meant to hang as one page.
    auto layout = std::make_unique<SheetLayout>(sheet, device, 1.0);
    for (double scale = 0.9; layout->pageCount() > 1 && scale >= kSmallest - 1e-9; scale -= 0.1)
        layout = std::make_unique<SheetLayout>(sheet, device, scale);
    layout->draw(painter, device);
    if (!painter.end())
        throw platform::Error(QStringLiteral("无法输出规则说明：打印机或文件没有完成输出。"));
}

void exportPdf(const RuleSheet& sheet, const QString& path)
{
    // The whole PDF is made in memory first, so that a failure never leaves half a file.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(a4());
        writer.setTitle(sheet.title);
        writer.setCreator(QStringLiteral("阶梯生成器"));
        render(sheet, writer);
    }
    QString reason;
    if (!platform::replaceFile(path, bytes, &reason))
        throw platform::Error(
            QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
}

void print(const RuleSheet& sheet, QWidget* parent)
{
    const std::unique_ptr<QPagedPaintDevice> printer =
        PrintModule::choosePrinter(parent, QStringLiteral("打印规则说明"), sheet.title, a4());
    if (!printer)
        return;
    render(sheet, *printer);
    if (PrintModule::failed(*printer))
        throw platform::Error(QStringLiteral("打印规则说明失败：打印机报告了错误。"));
}

QString defaultPdfPath(const QString& scriptFolder)
{
    const QString name = QStringLiteral("提成规则说明.pdf");
    if (!scriptFolder.isEmpty())
        return QDir::toNativeSeparators(QDir(scriptFolder).filePath(name));
    if (QFileInfo(platform::exeDir()).isWritable())
        return platform::exeDir() + name;
    return QDir::toNativeSeparators(
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name));
}

const QStringList& fontFamilies()
{
    return PrintFonts::families();
}

} // namespace RuleSheetPrinter
