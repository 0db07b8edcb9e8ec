/*
 * Turns the rows of a StaffTable into payslips and gives each slip a file name. Payslip::of finds
 * its columns once by header, then fills one slip per row: identifying cells go into who, figures
 * and results into lines in a fixed order. fileNames needs just who and rowNumber of the finished
 * slips and passes the texts through safeStem, first one by one and then joined. Its names come
 * back in the order of the slips, so both lists can be walked by the same index.
 */
#include "rules/Payslip.h"

#include "platform/Error.h"

#include <QSet>

namespace {

constexpr qsizetype kMaxStem = 80; // well within both systems' limits, with room for the folder

const StaffTable::Column* columnOf(const StaffTable& t, const QString& header)
{
    // Identifying columns are passed over, so one that shares its header with a figure or an
    // amount is never taken for it.
    for (const StaffTable::Column& c : t.columns())
        if (c.header == header && !c.identifying)
            return &c;
    return nullptr;
}

Payslip::Line line(const QString& label, const QString& value, const QString& oldValue = {},
                   bool number = false, bool total = false)
{
    return {label, value, oldValue, number, total};
}

} // namespace

const QString& Payslip::oldHeading()
{
    static const QString s = QStringLiteral("现行");
    return s;
}

const QString& Payslip::newHeading()
{
    static const QString s = QStringLiteral("新");
    return s;
}

QList<Payslip> Payslip::of(const StaffTable& table, const QString& title, const QList<int>& order)
{
    const StaffTable::Column* sum = columnOf(table, StaffTable::sumDeductHeader());
    const StaffTable::Column* clock = columnOf(table, StaffTable::namedClockHeader());
    const StaffTable::Column* tier = columnOf(table, StaffTable::tierHeader());
    const StaffTable::Column* arithmetic = columnOf(table, StaffTable::arithmeticHeader());
    const StaffTable::Column* oldTier = columnOf(table, StaffTable::oldTierHeader());
    const StaffTable::Column* oldArithmetic = columnOf(table, StaffTable::oldArithmeticHeader());
    const StaffTable::Column* before = columnOf(table, StaffTable::oldHeader());
    const StaffTable::Column* after = columnOf(table, StaffTable::newHeader());
    const StaffTable::Column* difference = columnOf(table, StaffTable::differenceHeader());
    // Compare mode needs the three total columns besides the table's own flag. A missing old tier
    // or old arithmetic column merely leaves its text empty.
    const bool compares = table.compares() && before && after && difference;

    QList<Payslip> slips;
    // An empty order means every row, so it can't ask for no slips. Otherwise order alone decides:
    // a row left out gets no slip, one given twice gets two, and each index must lie within
    // rows().
    const qsizetype count = order.isEmpty() ? table.rows().size() : order.size();
    slips.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const StaffTable::Row& row = table.rows().at(order.isEmpty() ? i : order[i]);
        Payslip s;
        s.title = title;
        s.compares = compares;
        s.rowNumber = row.rowNumber;
        const auto cell = [&](const StaffTable::Column* c) {
            return c ? table.cellText(row, *c) : QString();
        };
        for (const StaffTable::Column& c : table.columns()) {
            if (c.identifying)
                s.who.append(line(c.header, table.cellText(row, c)));
            else if (c.kind == StaffTable::Kind::Figure)
                s.lines.append(line(c.header, table.cellText(row, c), {}, true));
        }
        s.lines.append(line(StaffTable::tierHeader(), cell(tier), compares ? cell(oldTier) : QString()));
        s.lines.append(line(StaffTable::arithmeticHeader(), cell(arithmetic),
                            compares ? cell(oldArithmetic) : QString()));
        s.lines.append(line(StaffTable::sumDeductHeader(), cell(sum),
                            compares ? StaffTable::moneyText(table.oldSumDeduct(row)) : QString(), true));
        s.lines.append(line(StaffTable::namedClockHeader(), cell(clock),
                            compares ? StaffTable::moneyText(table.oldNamedClock(row)) : QString(), true));
        if (compares) {
            s.lines.append(line(QStringLiteral("提成合计"), cell(after), cell(before), true, true));
            s.lines.append(line(StaffTable::differenceHeader(), cell(difference), {}, true));
        } else {
            std::int64_t total = 0;
            // The null tests stand first so that the columns are dereferenced only when both were
            // found. The builtin returns true when the sum of the raw values doesn't fit in 64
            // bits. The throw ends the whole call, so the caller gets the slips of all members or
            // none.
            if (!sum || !clock ||
                __builtin_add_overflow(StaffTable::number(row, *sum).raw(),
                                       StaffTable::number(row, *clock).raw(), &total))
                throw platform::Error(
                    QStringLiteral("第%1行的提成合计超出了 Currency 的范围。").arg(row.rowNumber));
            s.lines.append(line(QStringLiteral("提成合计"), StaffTable::moneyText(Currency::fromRaw(total)),
                                {}, true, true));
        }
        slips.append(std::move(s));
    }
    return slips;
}

QString Payslip::safeStem(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar ch : text) {
        // Tested before the control characters, for tab and line feed are below 0x20 too and would
        // become "_".
        if (ch.isSpace()) // a line break in a name: a blank
            s += u' ';
        else if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || QStringLiteral("\\/:*?\"<>|").contains(ch) ||
                 ch.isSurrogate() || ch.category() == QChar::Other_Format)
            s += u'_';
        else
            s += ch;
    }
    s = s.simplified();
    // The cut can leave a blank or a dot at the end, so the trimming has to come after it.
    if (s.size() > kMaxStem)
        s.truncate(kMaxStem);
    // Windows drops trailing dots and blanks; a name of dots alone is no name.
    while (!s.isEmpty() && (s.endsWith(u'.') || s.endsWith(u' ')))
        s.chop(1);
    while (s.startsWith(u'.') || s.startsWith(u' '))
        s.remove(0, 1);
    // Device names are no file on Windows, with any extension: "CON.pdf" opens the console.
    static const QSet<QString> devices{"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3",   "COM4",
                                       "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3",
                                       "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$"};
    // Only the part before the first dot is compared, in upper case: "con.a.b" becomes "_con.a.b".
    if (devices.contains(s.section(u'.', 0, 0).trimmed().toUpper()))
        s.prepend(u'_');
    return s;
}

QStringList Payslip::fileNames(const QList<Payslip>& slips)
{
    QStringList names;
    QSet<QString> taken; // folded to lower case: Windows doesn't tell 'A' from 'a'
    names.reserve(slips.size());
    for (const Payslip& slip : slips) {
        QStringList parts;
        for (const Line& w : slip.who) {
            const QString part = safeStem(w.value);
            if (!part.isEmpty())
                parts << part;
        }
        // Parts that fit one by one can be too long together, so the joined text goes through
        // safeStem again.
        QString stem = safeStem(parts.join(u'_'));
        if (stem.isEmpty())
            stem = QStringLiteral("第%1行").arg(slip.rowNumber);
        QString name = stem + QStringLiteral(".pdf");
        // Numbered names are recorded as well, so they can't be given out twice: slips with the
        // stems "A", "A" and "A（2）" get "A.pdf", "A（2）.pdf" and "A（2）（2）.pdf".
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name = stem + QStringLiteral("（%1）.pdf").arg(n);
        taken.insert(name.toLower());
        names << name;
    }
    return names;
}
