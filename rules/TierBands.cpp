/*
 * Turns the rule lines of a progressive commission scale into bands that each pay for their own
 * slice of a figure, and splits a figure into those slices. ladder() parses and checks the lines,
 * orders the bands from low to high, adds up what the full bands below each one pay, and records
 * the uncovered stretches above a band. bandOf() and terms() then read that finished Ladder and
 * rely on its order and on bands that don't overlap. Counts keep their band ends as whole numbers
 * and card money keeps them in 1/10000, so each step that meets a raw Currency has to scale by
 * kind.
 */
#include "rules/TierBands.h"

#include "platform/Error.h"
#include "rules/ScriptChecks.h"
#include "rules/TierChecks.h"

#include <algorithm>

namespace TierBands {

namespace {

// Sums of pay, exact before the one rounding: a product of two Currency counts needs more than 64 bits.
__extension__ typedef __int128 Wide;

// The value of wide (in units of 1/10000) as a Currency; nullopt beyond its range.
std::optional<Currency> currencyOf(Wide raw)
{
    // The test has to come before the cast below: narrowing first would drop the high bits and
    // hide the overflow.
    if (raw > Wide(std::numeric_limits<std::int64_t>::max()) || raw < Wide(std::numeric_limits<std::int64_t>::min()))
        return std::nullopt;
    return Currency::fromRaw(std::int64_t(raw));
}

// n / 10000 to the nearest, ties to even, as the host reads a literal.
Wide roundedScale(Wide n)
{
    const Wide q = n / Currency::kScale, r = n % Currency::kScale;
    // Division truncates toward zero, so the remainder carries the sign of n. 15000 gives q 1 and
    // r 5000, a tie with q odd, hence 2; 25000 ties with q even and stays 2; -15000 gives -2.
    const Wide twice = 2 * (r < 0 ? -r : r);
    if (twice > Currency::kScale || (twice == Currency::kScale && q % 2 != 0))
        return r < 0 ? q - 1 : q + 1;
    return q;
}

// The comparisons of a condition "(S op N)and(S op N)": where each operator and number stand.
struct Piece {
    qsizetype opAt, opEnd, end; // operator [opAt, opEnd), number [opEnd, end)
};

// For "(S>=10)and(S<20)" the first piece is {2, 4, 6}: the operator at 2 and 3, the number at 4
// and 5, the bracket at 6. Brackets without an operator yield no piece, and an unclosed one ends
// the search.
QList<Piece> pieces(QStringView c)
{
    QList<Piece> out;
    qsizetype i = 0;
    while ((i = c.indexOf(u'(', i)) >= 0) {
        const qsizetype close = c.indexOf(u')', i);
        if (close < 0)
            break;
        qsizetype op = i + 1;
        while (op < close && c[op] != u'<' && c[op] != u'>' && c[op] != u'=')
            ++op;
        qsizetype opEnd = op;
        while (opEnd < close && (c[opEnd] == u'<' || c[opEnd] == u'>' || c[opEnd] == u'='))
            ++opEnd;
        if (op < close)
            out.append({op, opEnd, close});
        i = close + 1;
    }
    return out;
}

// The condition with each comparison's operator and number given by change(op, number).
template <typename Change> QString rewritten(QStringView c, Change change)
{
    QString out;
    qsizetype at = 0;
    // Only operators and numbers pass through change(); variable names, brackets and "and" are
    // copied as they stand. A condition without a comparison comes back unchanged.
    for (const Piece& p : pieces(c)) {
        out += c.mid(at, p.opAt - at);
        out += change(c.mid(p.opAt, p.opEnd - p.opAt), c.mid(p.opEnd, p.end - p.opEnd));
        at = p.end;
    }
    out += c.mid(at);
    return out;
}

// Callers dereference parsed values right after their checks, which is sound only because this
// doesn't return.
[[noreturn]] void refuse(InputPart part, int row, const QString& line, const QString& why)
{
    throw platform::Error(ScriptChecks::entryName(part, row, line) + why);
}

} // namespace

// The width of the band in the unit of its ends: a count band with from 10 and to 20 holds 10. An
// open band has no full width and gives 0.
std::int64_t Band::full() const
{
    return bounded ? std::max<std::int64_t>(0, to - from) : 0;
}

// Changes the bounds to the forms > and <=, with "-1" added as text and not calculated:
// "(S>=10)and(S<20)" becomes "(S>10-1)and(S<=20-1)". The two agree for whole numbers only.
QString scriptCondition(QStringView condition)
{
    return rewritten(condition, [](QStringView op, QStringView n) -> QString {
        if (op == u">=")
            return u'>' + n.toString() + QStringLiteral("-1");
        if (op == u"<")
            return QStringLiteral("<=") + n + QStringLiteral("-1");
        return op.toString() + n;
    });
}

// The way back from scriptCondition(): "(S>10-1)" becomes "(S>=10)". A bound without the "-1"
// ending keeps its operator.
QString ruleCondition(QStringView condition)
{
    return rewritten(condition, [](QStringView op, QStringView n) -> QString {
        if (n.endsWith(u"-1") && op == u">")
            return QStringLiteral(">=") + n.chopped(2);
        if (n.endsWith(u"-1") && op == u"<=")
            return u'<' + n.chopped(2).toString();
        return op.toString() + n;
    });
}

Ladder ladder(const QStringList& lines, InputPart part, QStringView judgingType, QStringView variable)
{
    const bool card = part == InputPart::CardRules;
    const std::int64_t unit = card ? 1 : Currency::kScale; // of a band's ends, in 1/10000 of the figure
    const QString name = variable.trimmed().toString();
    Ladder l;
    l.part = part;
    l.bands.reserve(lines.size());
    QList<RuleLines::Line> parsed;
    for (int row = 0; row < lines.size(); ++row) {
        const QString& text = lines[row];
        const auto line = card ? RuleLines::parseCardLine(text) : RuleLines::parseCountLine(text, judgingType);
        if (!line)
            refuse(part, row, text, QStringLiteral("不是“条件\\标签\\数值”三段、条件为“(…)”或“(…)and(…)”的规则行。"));
        for (const RuleLines::Comparison& c : line->comparisons) {
            if (c.op != u">" && c.op != u">=" && c.op != u"<" && c.op != u"<=")
                refuse(part, row, text,
                       QStringLiteral("的运算符“%1”不能分出超额累进的档：一档要用 > >= < <= 定出从哪里到哪里。")
                           .arg(c.op));
            // Comes before the whole-number test, which dereferences the same conversion.
            if (!RuleLines::isNumber(c.number) || !Currency::fromText(c.number))
                refuse(part, row, text, QStringLiteral("的界限“%1”不是脚本能读的数。").arg(c.number));
            if (!card && Currency::fromText(c.number)->raw() % Currency::kScale != 0)
                refuse(part, row, text,
                       QStringLiteral("的界限“%1”不是整数：超额累进按第几钟分档，界限要填整数钟。").arg(c.number));
        }
        if (!RuleLines::isNumber(line->value) || !Currency::fromText(line->value))
            refuse(part, row, text, QStringLiteral("的数值“%1”不是脚本能读的数。").arg(line->value));
        const TierChecks::Tier t = TierChecks::tierOf(row, *line, part);
        Band b;
        b.row = row;
        b.lo = t.lo;
        b.hi = t.hi;
        b.never = t.lo > t.hi;
        b.value = *Currency::fromText(line->value);
        b.bounded = t.hi != TierChecks::highest();
        if (card) {
            // The written bound serves as the start whether the operator is > or >=, so
            // "(S>100)and(S<=300)" and "(S>=100)and(S<300)" both span exactly 200.
            b.from = t.lower >= 0 ? Currency::fromText(line->comparisons[t.lower].number)->raw() : 0;
            b.fromText = t.lower >= 0 ? line->comparisons[t.lower].number : QStringLiteral("0");
            b.to = t.upper >= 0 ? Currency::fromText(line->comparisons[t.upper].number)->raw() : 0;
        } else {
            // The first count paid is lo, so the band starts one below it: lo 11 and hi 20 give
            // from 10 and 10 counts. Taking the maximum first makes an open or negative lower end
            // start at 0.
            b.from = std::max<std::int64_t>(t.lo, 1) - 1;
            b.fromText = QString::number(b.from);
            b.to = t.hi;
        }
        l.bands.append(b);
        parsed.append(*line);
    }

    // Holds indexes into bands, which stays in row order. Bands that no figure can reach are left
    // out, so they neither pay nor overlap.
    for (int i = 0; i < l.bands.size(); ++i)
        if (!l.bands[i].never)
            l.ascending.append(i);
    // Stable, so of two bands with the same start the later row comes second and is the one the
    // overlap message is raised for.
    std::stable_sort(l.ascending.begin(), l.ascending.end(),
                     [&](int a, int b) { return l.bands[a].lo < l.bands[b].lo; });

    Wide paid = 0; // the full bands so far, in 1/10000 (counts) or 1/10^8 (money)
    // Rounds a copy for each result; paid itself stays exact, so roundings don't add up from band
    // to band.
    const auto payOf = [&](Wide p, int row) {
        const auto c = currencyOf(card ? roundedScale(p) : p);
        if (!c)
            refuse(part, row, lines[row], QStringLiteral("以下各档合起来的提成超出脚本 Currency 的范围。"));
        return *c;
    };
    for (int k = 0; k < l.ascending.size(); ++k) {
        Band& b = l.bands[l.ascending[k]];
        // Stored before this band's own pay is added, so it covers the bands beneath alone.
        b.below = payOf(paid, b.row);
        const Band* next = k + 1 < l.ascending.size() ? &l.bands[l.ascending[k + 1]] : nullptr;
        // Both ends are inclusive: counts 1 to 10 followed by 10 to 20 overlap at 10, while 11 to
        // 20 fits. Nothing may follow an open band.
        if (next && (!b.bounded || next->lo <= b.hi))
            refuse(part, next->row, lines[next->row],
                   QStringLiteral("和第%1行的档重叠：超额累进的每一%2只能属于一档。请把两行的界限分开。")
                       .arg(b.row + 1)
                       .arg(card ? QStringLiteral("元") : QStringLiteral("钟")));
        if (!b.bounded)
            break;
        paid += Wide(b.full()) * b.value.raw();
        // What lies between this band and the next (or above the last) pays the full bands so far.
        if (next && next->lo <= b.hi + 1)
            continue;
        Beyond y;
        y.pay = payOf(paid, b.row);
        const RuleLines::Line& below = parsed[b.row];
        if (card) {
            // The condition of a money stretch negates the bounds beside it, reusing their numbers
            // as written: a band ending "<300" and a next one starting ">=500" give
            // "(S>=300)and(S<500)".
            y.lo = b.hi + 1;
            y.hi = next ? next->lo - 1 : TierChecks::highest();
            const auto complement = [](const QString& op) -> QString {
                return op == u"<" ? QStringLiteral(">=") : op == u"<=" ? QStringLiteral(">")
                     : op == u">" ? QStringLiteral("<=") : QStringLiteral("<");
            };
            const RuleLines::Comparison& up = below.comparisons[TierChecks::tierOf(b.row, below, part).upper];
            y.condition = u'(' + name + complement(up.op) + up.number + u')';
            if (next) {
                const RuleLines::Line& above = parsed[next->row];
                const RuleLines::Comparison& down =
                    above.comparisons[TierChecks::tierOf(next->row, above, part).lower];
                y.condition += QStringLiteral("and(") + name + complement(down.op) + down.number + u')';
            }
        } else {
            // The limits are in 1/10000 but the condition is in counts: with a band ending at 10
            // and the next starting at 16, lo is 100001, hi is 150000 and the condition reads
            // "(S>10)and(S<=15)".
            y.lo = b.hi * unit + 1;
            y.hi = next ? (next->lo - 1) * unit : TierChecks::highest();
            y.condition = QStringLiteral("(%1>%2)").arg(name).arg(b.hi);
            if (next)
                y.condition += QStringLiteral("and(%1<=%2)").arg(name).arg(next->lo - 1);
        }
        l.beyond.append(y);
    }
    return l;
}

Ladder ladder(const ScriptInputs& in, InputPart part)
{
    if (part == InputPart::CardRules)
        return ladder(in.cardRules, part, RuleLines::cardSalePlaceholder(), RuleLines::cardSaleVariable());
    const RuleLines::TurnType* t = RuleLines::turnType(in.type);
    return ladder(in.rules, part, in.type, t ? t->variable : QString());
}

// Applies to progressive counts only and reports the first difference found. The goods are
// compared as sorted copies, so their order doesn't matter but repeats do.
std::optional<Mismatch> sidesDiffer(const ScriptInputs& in)
{
    if (in.countKind != RuleLines::TierKind::Progressive)
        return std::nullopt;
    const QString why = QStringLiteral("超额累进按判断参数的钟分档，也按这些钟付钱：");
    const QString otherwise =
        QStringLiteral("或把钟数阶梯改为“%1”。").arg(RuleLines::tierKindName(RuleLines::TierKind::Reached));
    if (in.type != in.typeCal)
        return Mismatch{InputPart::TypeCal,
                        why + QStringLiteral("计算参数的钟类要和判断参数相同（现在判断“%1”，计算“%2”）。"
                                             "请把计算参数改为“%1”，")
                                  .arg(in.type, in.typeCal) +
                            otherwise};
    QStringList a = in.goodsIF, b = in.goodsCal;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b)
        return Mismatch{InputPart::GoodsCal,
                        why + QStringLiteral("计算参数的小类要和判断参数的相同。请让两边的小类一样，") + otherwise};
    return std::nullopt;
}

// An empty result means no objection here. A line that can't be parsed also gets one, since only
// the "=" operator is looked for; ladder() refuses such lines itself.
QString entryRefusal(const ScriptInputs& in, InputPart part, const QString& line)
{
    if (tierKindOf(in, part) != RuleLines::TierKind::Progressive)
        return {};
    if (part == InputPart::Rules)
        if (const auto m = sidesDiffer(in))
            return QStringLiteral("这一档没有加入。") + m->message;
    const bool card = part == InputPart::CardRules;
    const auto parsed = card ? RuleLines::parseCardLine(line) : RuleLines::parseCountLine(line, in.type);
    if (parsed)
        for (const RuleLines::Comparison& c : parsed->comparisons)
            if (c.op == u"=")
                return QStringLiteral("这一档没有加入：超额累进的一档要有从哪里到哪里，“=”只定出一个数。请用“>=”和“<”"
                                      "（或“<=”）定出这一档。");
    return {};
}

// Returns an index into bands, or -1 when the figure lies in none.
int bandOf(const Ladder& ladder, Currency figure)
{
    const bool card = ladder.part == InputPart::CardRules;
    const Wide f = figure.raw();
    for (int i = 0; i < ladder.bands.size(); ++i) {
        const Band& b = ladder.bands[i];
        if (b.never)
            continue;
        // A count band begins just above the previous whole number, so 10.5 falls in the band 11
        // to 20 and exactly 10 does not. The open end is tested first, which keeps lo - 1 from
        // being formed on the lowest value.
        const bool aboveLow = b.lo == TierChecks::lowest() ||
                              (card ? f >= Wide(b.lo) : f > Wide(b.lo - 1) * Currency::kScale);
        const bool belowHigh = !b.bounded || (card ? f <= Wide(b.hi) : f <= Wide(b.hi) * Currency::kScale);
        if (aboveLow && belowHigh)
            return i;
    }
    return -1;
}

// With counts 1 to 10 at 5 and 11 to 20 at 6, a figure of 15 gives two terms: 10 at 5, then 5 at
// 6.
QList<Term> terms(const Ladder& ladder, Currency figure)
{
    const bool card = ladder.part == InputPart::CardRules;
    const std::int64_t unit = card ? 1 : Currency::kScale;
    QList<Term> out;
    const auto fullUpTo = [&](std::int64_t lo) {
        for (int i : ladder.ascending) {
            const Band& b = ladder.bands[i];
            if (b.lo >= lo || !b.bounded)
                break;
            if (b.full() > 0)
                out.append({b.row, Currency::fromRaw(b.full() * unit), b.value});
        }
    };
    const int band = bandOf(ladder, figure);
    if (band >= 0) {
        const Band& b = ladder.bands[band];
        fullUpTo(b.lo);
        out.append({b.row, Currency::fromRaw(figure.raw() - b.from * unit), b.value});
        return out;
    }
    // The figure is in no band, so it may lie in a stretch above one; there the full bands beneath
    // it pay and nothing is added for the rest.
    for (const Beyond& y : ladder.beyond)
        if (figure.raw() >= y.lo && figure.raw() <= y.hi) {
            fullUpTo(TierChecks::highest());
            // only the bands below the stretch
            while (!out.isEmpty()) {
                // Uses the row as an index, which holds because ladder() appends one band per line
                // in order. Count ends are scaled first, as y.lo is in 1/10000.
                const Band& last = ladder.bands[out.last().row];
                if ((card ? last.hi : last.hi * unit) < y.lo)
                    break;
                out.removeLast();
            }
            return out;
        }
    // Reached with an empty list when neither a band nor a stretch holds the figure, such as one
    // below the first band.
    return out;
}

} // namespace TierBands
