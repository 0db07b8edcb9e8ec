#include "rules/TierChecks.h"

#include "rules/RuleSentence.h"
#include "script/Currency.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

namespace TierChecks {

namespace {

using ScriptChecks::Problem;
using ScriptChecks::Severity;

constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int64_t>::max();

// The values a condition takes, both ends included, in the list's unit: whole turns, or 1/10000 of money.
struct Range {
    std::int64_t lo = kLowest;
    std::int64_t hi = kHighest;
    bool empty() const { return lo > hi; }
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    return a / b + ((a % b != 0) && ((a < 0) == (b < 0)) ? 1 : 0);
}

Range rangeOf(const RuleLines::Comparison& c, std::int64_t unit)
{
    const std::int64_t count = Currency::fromText(c.number)->raw();
    const std::int64_t f = floorDiv(count, unit), e = ceilDiv(count, unit);
    if (c.op == u">")
        return {f == kHighest ? kHighest : f + 1, f == kHighest ? kHighest - 1 : kHighest};
    if (c.op == u">=")
        return {e, kHighest};
    if (c.op == u"<")
        return {kLowest, e == kLowest ? kLowest : e - 1};
    if (c.op == u"<=")
        return {kLowest, f};
    if (count % unit == 0)
        return {f, f};
    return {1, 0};
}

Range rangeOf(const QList<RuleLines::Comparison>& comparisons, std::int64_t unit)
{
    Range r;
    for (const RuleLines::Comparison& c : comparisons) {
        const Range x = rangeOf(c, unit);
        r = {std::max(r.lo, x.lo), std::min(r.hi, x.hi)};
    }
    return r;
}

// The operator that takes exactly the values op leaves: ">" and "<=", ">=" and "<".
std::optional<QString> complement(const QString& op)
{
    static const std::pair<QStringView, QStringView> pairs[] = {
        {u">", u"<="}, {u">=", u"<"}, {u"<", u">="}, {u"<=", u">"}};
    for (const auto& [a, b] : pairs)
        if (op == a)
            return b.toString();
    return std::nullopt;
}

QString boundText(const RuleLines::Comparison& c)
{
    return c.op + c.number;
}

Range rangeOf(const Tier& t)
{
    return {t.lo, t.hi};
}

// The best of the tiers entered so far among the first keys (a Fenwick tree), with better(a, b) saying
// that tier a beats tier b. Finds, for each tier, the earlier tier that reaches furthest into it in
// logarithmic time: the checks run on every keystroke, over lists of any length.
template <typename Better> class PrefixBest {
public:
    PrefixBest(std::size_t size, Better better) : m_best(size, -1), m_better(better) {}
    void enter(std::size_t key, int tier)
    {
        for (std::size_t k = key; k < m_best.size(); k |= k + 1)
            if (m_best[k] < 0 || m_better(tier, m_best[k]))
                m_best[k] = tier;
    }
    // The best tier entered with a key up to last; -1 for none.
    int best(std::ptrdiff_t last) const
    {
        int b = -1;
        for (std::ptrdiff_t k = last; k >= 0; k = std::ptrdiff_t(std::size_t(k) & (std::size_t(k) + 1)) - 1)
            if (m_best[std::size_t(k)] >= 0 && (b < 0 || m_better(m_best[std::size_t(k)], b)))
                b = m_best[std::size_t(k)];
        return b;
    }

private:
    std::vector<int> m_best;
    Better m_better;
};

// A tier's values and the comparisons that bound them, from its line.
Tier tierOf(int row, const RuleLines::Line& line, std::int64_t unit)
{
    // Each comparison's range once: reading a bound is most of what a tier costs.
    const QList<RuleLines::Comparison>& cs = line.comparisons;
    Range ranges[2];
    Range range;
    for (int k = 0; k < cs.size(); ++k) {
        const Range x = rangeOf(cs[k], unit);
        if (k < 2)
            ranges[k] = x;
        range = {std::max(range.lo, x.lo), std::min(range.hi, x.hi)};
    }
    Tier t{row, range.lo, range.hi};
    for (int k = 0; k < cs.size(); ++k) {
        const Range x = k < 2 ? ranges[k] : rangeOf(cs[k], unit);
        if (t.lower < 0 && x.lo != kLowest && x.lo == range.lo)
            t.lower = k;
        if (t.upper < 0 && x.hi != kHighest && x.hi == range.hi)
            t.upper = k;
    }
    return t;
}

class Analysis {
public:
    Analysis(InputPart part, const QString& subject, const QStringList& lines, const std::vector<Tier>& all,
             bool progressive)
        : m_part(part), m_subject(subject), m_lines(lines), m_all(all), m_card(part == InputPart::CardRules),
          m_unit(m_card ? 1 : Currency::kScale), m_progressive(progressive)
    {
    }
    QList<Problem> run();

private:
    // The line of row read again, as the checks read it before: only warnings need more than its values.
    RuleLines::Line lineOf(int row) const
    {
        return *(m_card ? RuleLines::parseCardLine(m_lines[row]) : RuleLines::parseCountLine(m_lines[row], m_subject));
    }
    QString entry(int row) const { return ScriptChecks::entryName(m_part, row, m_lines[row]); }
    void warn(int row, const QString& message, const ScriptChecks::Mend& mend = {})
    {
        m_problems.append({Severity::Warning, m_part, row, message, mend});
    }
    // Bands that share values: in 超额累进 an error, as no turn (no yuan) may be paid twice.
    void shared(int row, const QString& message, const ScriptChecks::Mend& mend = {})
    {
        m_problems.append({m_progressive ? Severity::Error : Severity::Warning, m_part, row, message, mend});
    }
    // "钟" or "元": what a band is made of.
    QString unitWord() const { return m_card ? QStringLiteral("元") : QStringLiteral("钟"); }
    // The edit that gives the line l of tier these comparisons instead of its own.
    ScriptChecks::Mend mendOf(const Tier& tier, const RuleLines::Line& l,
                              const QList<RuleLines::Comparison>& comparisons) const
    {
        return {m_part, tier.row, m_lines[tier.row],
                RuleLines::line(RuleLines::condition(comparisons), l.label, l.value)};
    }

    void neverApplies(const Tier& tier, std::span<const Tier> earlier);
    void overlap(const Tier& later, const Tier& earlier);
    void nested(std::vector<Tier> tiers);
    void gaps(std::vector<Tier> tiers);
    void closedTop(const std::vector<Tier>& tiers);

    const InputPart m_part;
    const QString& m_subject;
    const QStringList& m_lines;
    const std::vector<Tier>& m_all;
    const bool m_card;
    const std::int64_t m_unit;
    const bool m_progressive;
    QList<Problem> m_problems;
};

QList<Problem> Analysis::run()
{
    std::vector<Tier> tiers; // every tier that takes some value, in row order
    tiers.reserve(m_all.size());
    for (const Tier& t : m_all) {
        if (rangeOf(t).empty())
            warn(t.row,
                 entry(t.row) + QStringLiteral("的两个条件互相矛盾，没有哪个%1能同时满足，这一档永远用不上："
                                               "请改正界限。")
                                    .arg(m_subject));
        else
            tiers.push_back(t);
    }

    // Keys of the two searches for earlier tiers: how many tiers start below each one, and how many end
    // above it. Worked out by one sort each, not a search per tier: a ladder of many tiers costs a sorted
    // pass, not as many unpredictable searches.
    const auto keys = [&](auto end, auto before) {
        std::vector<int> order(tiers.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return before(end(tiers[a]), end(tiers[b])); });
        std::vector<std::ptrdiff_t> key(tiers.size());
        for (std::size_t p = 0; p < order.size(); ++p)
            key[order[p]] = p > 0 && end(tiers[order[p]]) == end(tiers[order[p - 1]]) ? key[order[p - 1]]
                                                                                       : std::ptrdiff_t(p);
        return key;
    };
    const std::vector<std::ptrdiff_t> loKeys = keys([](const Tier& t) { return t.lo; }, std::less<>());
    const std::vector<std::ptrdiff_t> hiKeys = keys([](const Tier& t) { return t.hi; }, std::greater<>());
    const auto reachesHigher = [&](int a, int b) {
        return tiers[a].hi > tiers[b].hi || (tiers[a].hi == tiers[b].hi && a < b);
    };
    const auto reachesLower = [&](int a, int b) {
        return tiers[a].lo < tiers[b].lo || (tiers[a].lo == tiers[b].lo && a < b);
    };
    PrefixBest fromBelow(tiers.size(), reachesHigher); // by lower end: the one reaching highest
    PrefixBest fromAbove(tiers.size(), reachesLower);  // by upper end: the one reaching lowest

    std::map<std::int64_t, std::int64_t> taken; // what earlier tiers take, as disjoint, unadjacent ranges
    for (int k = 0; k < int(tiers.size()); ++k) {
        const Tier& t = tiers[k];
        const Range r = rangeOf(t);
        auto at = taken.upper_bound(r.lo);
        if (at != taken.begin() && std::prev(at)->second >= r.hi) {
            neverApplies(t, std::span<const Tier>(tiers.data(), std::size_t(k)));
        } else {
            // An earlier tier that starts below this one and reaches into it, or ends above it and reaches
            // down into it, takes those values; one that lies wholly inside this one is a deliberate
            // exception listed first.
            const std::ptrdiff_t loKey = loKeys[std::size_t(k)], hiKey = hiKeys[std::size_t(k)];
            if (const int i = fromBelow.best(loKey - 1); i >= 0 && tiers[i].hi >= r.lo)
                overlap(t, tiers[i]);
            if (const int i = fromAbove.best(hiKey - 1); i >= 0 && tiers[i].lo <= r.hi)
                overlap(t, tiers[i]);
            fromBelow.enter(std::size_t(loKey), k);
            fromAbove.enter(std::size_t(hiKey), k);
        }
        // Merge r into what is taken, with the ranges it overlaps or touches.
        Range merged = r;
        at = taken.upper_bound(r.lo);
        if (at != taken.begin() && (std::prev(at)->second >= r.lo || std::prev(at)->second + 1 == r.lo))
            --at;
        while (at != taken.end() && (merged.hi == kHighest || at->first <= merged.hi + 1)) {
            merged = {std::min(merged.lo, at->first), std::max(merged.hi, at->second)};
            at = taken.erase(at);
        }
        taken.emplace(merged.lo, merged.hi);
    }
    if (m_progressive)
        nested(tiers);
    gaps(tiers);
    closedTop(tiers);
    return m_problems;
}

// Bands that share values where the searches above see none: an earlier band wholly inside a later one,
// which the other kind takes for a deliberate exception listed first. In 超额累进 it is an overlap too.
void Analysis::nested(std::vector<Tier> tiers)
{
    QList<int> said;
    for (const Problem& p : m_problems)
        if (p.severity == Severity::Error)
            said << p.index;
    std::stable_sort(tiers.begin(), tiers.end(), [](const Tier& a, const Tier& b) { return a.lo < b.lo; });
    const Tier* widest = nullptr; // of those so far, the one reaching highest
    for (const Tier& t : tiers) {
        if (widest && widest->hi >= t.lo) {
            const Tier& later = t.row > widest->row ? t : *widest;
            const Tier& earlier = t.row > widest->row ? *widest : t;
            if (!said.contains(later.row)) {
                shared(later.row, entry(later.row) +
                                      QStringLiteral("和第%1行的档重叠：超额累进的每一%2只能属于一档。请把两行的界限分开。")
                                          .arg(earlier.row + 1)
                                          .arg(unitWord()));
                said << later.row;
            }
        }
        if (!widest || t.hi > widest->hi)
            widest = &t;
    }
}

void Analysis::neverApplies(const Tier& tier, std::span<const Tier> earlier)
{
    QStringList rows;
    for (const Tier& e : earlier)
        if (e.hi >= tier.lo && e.lo <= tier.hi)
            rows << QString::number(e.row + 1);
    if (m_progressive) {
        shared(tier.row, entry(tier.row) +
                             QStringLiteral("的档整个落在第%1行的档里：超额累进的每一%2只能属于一档。请把两行的界限分开。")
                                 .arg(rows.join(u'、'), unitWord()));
        return;
    }
    warn(tier.row, entry(tier.row) +
                       QStringLiteral("永远用不上：满足它的%1都已满足前面第%2行，而脚本只用第一条成立的规则。"
                                      "请调整规则的顺序或界限。")
                           .arg(m_subject, rows.join(u'、')));
}

// Two tiers share values and neither holds the other: the earlier pays there. Said with the values, and
// with the two edits that separate the tiers: the lower tier's upper bound made to stop where the higher
// one starts, or the higher one's lower bound made to start where the lower one stops. Where they share
// one value only, the first edit is the mend: that value then goes to the tier above it, as a ladder of
// ">=" and "<" reads.
void Analysis::overlap(const Tier& later, const Tier& earlier)
{
    const bool laterAbove = earlier.lo < later.lo;
    const Tier& low = laterAbove ? earlier : later;
    const Tier& high = laterAbove ? later : earlier;
    if (low.upper < 0 || high.lower < 0)
        return; // can't be: each sticks out of the other on its own side
    const RuleLines::Line lowLine = lineOf(low.row), highLine = lineOf(high.row);
    const RuleLines::Comparison& lowUpper = lowLine.comparisons[low.upper];
    const RuleLines::Comparison& highLower = highLine.comparisons[high.lower];
    const Range both{high.lo, low.hi};

    QString where;
    if (m_progressive && !m_card) // bands of turns, by number
        where = both.lo == both.hi ? QStringLiteral("第 %1 钟").arg(both.lo)
                                   : QStringLiteral("第 %1–%2 钟").arg(both.lo).arg(both.hi);
    else if (both.lo == both.hi)
        where = m_subject + QStringLiteral("为") +
                (m_card ? Currency::fromRaw(both.lo).toString() : QString::number(both.lo));
    else if (!m_card)
        where = QStringLiteral("%1为%2到%3").arg(m_subject).arg(both.lo).arg(both.hi);
    else
        where = m_subject + (highLower.op == u">" ? QStringLiteral("大于") : QStringLiteral("大于或等于")) +
                RuleSentence::number(highLower.number) + u'且' +
                (lowUpper.op == u"<" ? QStringLiteral("小于") : QStringLiteral("小于或等于")) +
                RuleSentence::number(lowUpper.number);
    QString message =
        m_progressive
            ? entry(later.row) + QStringLiteral("和第%1行的档在%2%3重叠：超额累进的每一%4只能属于一档。")
                                     .arg(QString::number(earlier.row + 1), where,
                                          m_card ? QStringLiteral("时") : QString(), unitWord())
            : entry(later.row) +
                  QStringLiteral("和第%1行在%2时都成立，脚本只用前面的第%1行：第%3行的 %4 在这时用不上。")
                      .arg(QString::number(earlier.row + 1), where, QString::number(later.row + 1),
                           boundText(laterAbove ? highLower : lowUpper));

    const auto lowStops = complement(highLower.op), highStarts = complement(lowUpper.op);
    if (!lowStops || !highStarts) {
        shared(later.row, message + QStringLiteral("请调整两行的界限。"));
        return;
    }
    const RuleLines::Comparison newUpper{lowUpper.subject, *lowStops, highLower.number};
    message += QStringLiteral("要分开两行，请把第%1行的 %2 改为 %3，或把第%4行的 %5 改为 %6。")
                   .arg(QString::number(low.row + 1), boundText(lowUpper), boundText(newUpper),
                        QString::number(high.row + 1), boundText(highLower), *highStarts + lowUpper.number);
    ScriptChecks::Mend mend;
    QList<RuleLines::Comparison> mended = lowLine.comparisons;
    mended[low.upper] = newUpper;
    const Range after = rangeOf(mended, m_unit);
    if (both.lo == both.hi && !after.empty() && after.hi < high.lo)
        mend = mendOf(low, lowLine, mended);
    shared(later.row, message, mend);
}

// Values between tiers that no tier takes.
void Analysis::gaps(std::vector<Tier> tiers)
{
    std::stable_sort(tiers.begin(), tiers.end(),
                     [](const Tier& a, const Tier& b) { return a.lo < b.lo; });
    const auto valueText = [&](std::int64_t g) { return Currency::fromRaw(g * m_unit).toString(); };
    std::int64_t reach = kLowest;
    const Tier* reaching = nullptr;
    for (const Tier& t : tiers) {
        if (reaching && reach != kHighest && t.lo > reach + 1) {
            const std::int64_t from = reach + 1, to = t.lo - 1;
            const int reachRow = reaching->row;
            if (m_progressive) {
                // The stretch between the bands, as the bounds name it: the yuan between them, or the turns.
                QString stretch;
                if (m_card && reaching->upper >= 0 && t.lower >= 0) {
                    const QString up = lineOf(reachRow).comparisons[reaching->upper].number;
                    const QString down = lineOf(t.row).comparisons[t.lower].number;
                    // One value between "<N" and ">N" holds no yuan: nothing to say.
                    if (Currency::fromText(up) != Currency::fromText(down))
                        stretch = QStringLiteral("%1在 %2 元到 %3 元之间的部分")
                                      .arg(m_subject, RuleSentence::number(up), RuleSentence::number(down));
                } else if (m_card)
                    stretch = QStringLiteral("%1在 %2 元到 %3 元之间的部分").arg(m_subject, valueText(reach), valueText(t.lo));
                else if (from == to)
                    stretch = QStringLiteral("第 %1 钟").arg(from);
                else
                    stretch = QStringLiteral("第 %1–%2 钟").arg(from).arg(to);
                if (!stretch.isEmpty())
                warn(t.row, entry(t.row) + QStringLiteral("和第%1行之间有空档：%2没有提成（前面各档照付）。"
                                                          "要接上，请让一档的上限等于下一档的下限，例如一档用"
                                                          "“<100”，下一档用“>=100”。")
                                               .arg(reachRow + 1)
                                               .arg(stretch));
            } else {
                QString where;
                if (m_card)
                    where = QStringLiteral("%1大于%2且小于%3时").arg(m_subject, valueText(reach), valueText(t.lo));
                else if (from == to)
                    where = QStringLiteral("%1为%2时").arg(m_subject, valueText(from));
                else
                    where = QStringLiteral("%1为%2到%3时").arg(m_subject, valueText(from), valueText(to));
                warn(t.row, entry(t.row) + QStringLiteral("和第%1行之间有空档：%2没有提成。请把界限接上，例如一档用"
                                                          "“<20”，下一档用“>=20”。")
                                               .arg(reachRow + 1)
                                               .arg(where));
            }
        }
        if (!reaching || t.hi > reach) {
            reach = t.hi;
            reaching = &t;
        }
    }
}

// No tier reaches up without end: what lies above the highest tier pays nothing, though lower values do.
// Often meant ("不超过 60 钟"), so a warning that the operator may pass over.
void Analysis::closedTop(const std::vector<Tier>& tiers)
{
    const Tier* top = nullptr; // the tier that pays at the highest value any tier takes
    for (const Tier& t : tiers)
        if (!top || t.hi > top->hi)
            top = &t;
    if (!top || top->hi == kHighest || top->upper < 0)
        return;
    const RuleLines::Line topLine = lineOf(top->row);
    const QList<RuleLines::Comparison>& cs = topLine.comparisons;
    const RuleLines::Comparison& upper = cs[top->upper];
    QString above;
    if (m_progressive && !m_card)
        above = QStringLiteral("第 %1 钟起没有提成（前面各档照付）").arg(top->hi + 1);
    else if (m_progressive)
        above = QStringLiteral("%1超过 %2 元的部分没有提成（前面各档照付）")
                    .arg(m_subject, RuleSentence::number(upper.number));
    else if (!m_card)
        above = QStringLiteral("%1 %2 钟及以上没有提成").arg(m_subject).arg(top->hi + 1);
    else if (upper.op == u"<")
        above = QStringLiteral("%1 %2 元及以上没有提成").arg(m_subject, RuleSentence::number(upper.number));
    else
        above = QStringLiteral("%1超过 %2 元没有提成").arg(m_subject, RuleSentence::number(upper.number));
    const QString more = m_card ? QStringLiteral("更高的业绩") : QStringLiteral("更多的钟数");

    // The mend drops the upper bound, where a lower bound remains to make a condition.
    const int other = 1 - top->upper;
    const bool mendable = cs.size() == 2 && (upper.op == u"<" || upper.op == u"<=") &&
                          (cs[other].op == u">" || cs[other].op == u">=");
    const QString message = entry(top->row) + QStringLiteral("是最高的一档：") + above + u'。' +
                            (mendable ? QStringLiteral("要让%1也按这一档提成，请把第%2行的 %3 去掉")
                                            .arg(more, QString::number(top->row + 1), boundText(upper))
                                      : QStringLiteral("要让%1也有提成，请再加入一档").arg(more)) +
                            QStringLiteral("；本意如此就不用改。");
    warn(top->row, message, mendable ? mendOf(*top, topLine, {cs[other]}) : ScriptChecks::Mend{});
}

} // namespace

Tier tierOf(int row, const RuleLines::Line& line, InputPart part)
{
    return tierOf(row, line, part == InputPart::CardRules ? 1 : Currency::kScale);
}

std::int64_t lowest()
{
    return kLowest;
}

std::int64_t highest()
{
    return kHighest;
}

Ladder::Ladder(InputPart part, const QString& subject, const QStringList& lines, RuleLines::TierKind kind)
    : m_part(part), m_kind(kind), m_subject(subject), m_lines(lines)
{
    m_tiers.reserve(std::size_t(lines.size()));
}

void Ladder::add(const RuleLines::Line& line)
{
    m_tiers.push_back(tierOf(int(m_tiers.size()), line, m_part == InputPart::CardRules ? 1 : Currency::kScale));
}

QList<Problem> Ladder::check() const
{
    return Analysis(m_part, m_subject, m_lines, m_tiers, m_kind == RuleLines::TierKind::Progressive).run();
}

} // namespace TierChecks
