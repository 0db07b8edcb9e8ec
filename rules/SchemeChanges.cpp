/*
 * Lists what differs between two sets of rule inputs, in the words of the rule sheet. between()
 * runs the comparisons in a fixed order (sides, then kind and tiers of the count rules, then those
 * of the card-sale rules and their check box), and each appends to one shared list. lines() later
 * splits that list into count and card-sale halves and renders the entries through Change::text().
 * Tiers are compared by their words, not their stored text, so a bound written "010" equals one
 * written "10".
 */
#include "rules/SchemeChanges.h"

#include "rules/RuleSentence.h"

#include <algorithm>
#include <vector>

namespace {

using Words = RuleSentence::TierWords;

// The tables above this many cells are compared tier by tier in place, not by their longest common run:
// a scheme of that size is a machine's, not an operator's.
constexpr qsizetype kMatchCells = 4'000'000;

const QString& arrow()
{
    static const QString s = QStringLiteral(" → ");
    return s;
}

// Answers for the two tier areas; any other area would come out as the card-sale list, so callers
// test isTier() first.
QString listName(SchemeChanges::Area area)
{
    return area == SchemeChanges::Area::CountTier ? QStringLiteral("钟数阶梯") : QStringLiteral("售卡阶梯");
}

QString apartWords(bool apart)
{
    return apart ? QStringLiteral("单独统计（记入“阶梯点钟提成”）")
                 : QStringLiteral("不单独统计（与钟数提成相加）");
}

// The tiers of old and now compared: equal tiers matched along their longest common run, the rest
// paired in place as changed, and what is left over added or removed.
void compareTiers(const QList<Words>& old, const QList<Words>& now, SchemeChanges::Area area,
                  QList<SchemeChanges::Change>& out)
{
    qsizetype head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    // The tail stops short of the head, so that no tier counts twice: with old [A] and new [A, A]
    // the head takes one A, the tail none, and the second A is left over as added.
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const qsizetype n = old.size() - head - tail, m = now.size() - head - tail;

    // The operations between the common head and tail: a tier kept, one of old removed, one of now added.
    enum class Op { Keep, Remove, Add };
    std::vector<Op> ops;
    // With nothing left on one side there is nothing to match, and the in-place branch gives the
    // plain removals or additions.
    if (n > 0 && m > 0 && n * m <= kMatchCells) {
        // One row and one column more than the tiers need: they stay 0 and serve as the end that
        // the fill below reads past the last tier.
        std::vector<int> run(size_t((n + 1) * (m + 1)),
                             0); // run[i][j]: longest common run of old[i..], now[j..]
        const auto at = [&](qsizetype i, qsizetype j) -> int& { return run[size_t(i * (m + 1) + j)]; };
        // Runs from the end back, because a cell is worked out from its neighbours at i + 1 and j
        // + 1.
        for (qsizetype i = n - 1; i >= 0; --i)
            for (qsizetype j = m - 1; j >= 0; --j)
                at(i, j) = old[head + i] == now[head + j] ? at(i + 1, j + 1) + 1
                                                          : std::max(at(i + 1, j), at(i, j + 1));
        qsizetype i = 0, j = 0;
        while (i < n || j < m) {
            // For old [A, B] and new [B, C] the walk gives Remove, Keep, Add: A goes, B stays
            // although it moved up, C is new. Comparing place by place would have called both
            // tiers changed.
            if (i < n && j < m && old[head + i] == now[head + j]) {
                ops.push_back(Op::Keep);
                ++i, ++j;
            } else if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
                ops.push_back(Op::Add);
                ++j;
            } else {
                ops.push_back(Op::Remove);
                ++i;
            }
        }
    } else {
        // Tier by tier in place.
        for (qsizetype k = 0; k < std::min(n, m); ++k) {
            if (old[head + k] == now[head + k]) {
                ops.push_back(Op::Keep);
            } else {
                // The two land in the same stretch, so the pairing below joins them again into one
                // changed tier.
                ops.push_back(Op::Remove);
                ops.push_back(Op::Add);
            }
        }
        // At most one of these two inserts adds anything; max turns the negative difference into
        // 0.
        ops.insert(ops.end(), size_t(std::max<qsizetype>(n - m, 0)), Op::Remove);
        ops.insert(ops.end(), size_t(std::max<qsizetype>(m - n, 0)), Op::Add);
    }

    // Each stretch of removals and additions between kept tiers: paired in place, the rest left over.
    qsizetype i = head, j = head;
    for (size_t k = 0; k < ops.size();) {
        if (ops[k] == Op::Keep) {
            ++i, ++j, ++k;
            continue;
        }
        QList<qsizetype> removed, added;
        for (; k < ops.size() && ops[k] != Op::Keep; ++k) {
            // i and j start at head and move on with each operation, kept tiers included, so the
            // positions gathered are those in the full lists.
            if (ops[k] == Op::Remove)
                removed << i++;
            else
                added << j++;
        }
        const qsizetype paired = std::min(removed.size(), added.size());
        for (qsizetype p = 0; p < paired; ++p) {
            const Words& a = old[removed[p]];
            const Words& b = now[added[p]];
            QString before = a.text(), after = b.text();
            // Shows just the half that differs: the same bounds with a new amount read "每钟 5 元 →
            // 每钟 6 元". An unreadable line has no pay, and the tests for empty pay keep it whole,
            // so that neither side of the arrow is blank.
            if (a.bounds == b.bounds && !a.pay.isEmpty() && !b.pay.isEmpty()) {
                before = a.pay;
                after = b.pay;
            } else if (a.pay == b.pay && !a.pay.isEmpty()) {
                before = a.bounds;
                after = b.bounds;
            }
            // Changed and added tiers carry their number in the new list, removed ones their
            // number in the old list; both count from 1.
            out.append({area, SchemeChanges::What::Changed, int(added[p]) + 1, before, after});
        }
        for (qsizetype p = paired; p < removed.size(); ++p)
            out.append({area, SchemeChanges::What::Removed, int(removed[p]) + 1, old[removed[p]].text(), {}});
        for (qsizetype p = paired; p < added.size(); ++p)
            out.append({area, SchemeChanges::What::Added, int(added[p]) + 1, {}, now[added[p]].text()});
    }
}

QList<Words> tierWords(const ScriptInputs& in, SchemeChanges::Area area)
{
    const bool count = area == SchemeChanges::Area::CountTier;
    QList<Words> words;
    const qsizetype size = count ? in.rules.size() : in.cardRules.size();
    words.reserve(size);
    // The words depend on more than the line: the calculation type is part of the pay, and the
    // kind decides between tier and band wording. A change of either can therefore show up at the
    // tiers as well as in its own entry.
    for (int row = 0; row < size; ++row)
        words << (count ? RuleSentence::countTierWords(in, row) : RuleSentence::cardTierWords(in, row));
    return words;
}

// Takes its list by value, so the inputs keep their order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A side of the count rules; the categories' order doesn't change the sum. Without count rules the sides
// aren't in the script at all.
void compareSide(const ScriptInputs& old, const ScriptInputs& now, SchemeChanges::Area area,
                 QList<SchemeChanges::Change>& out)
{
    if (now.rules.isEmpty())
        return; // the tiers removed say it
    const bool judging = area == SchemeChanges::Area::Judging;
    const QString& oldType = judging ? old.type : old.typeCal;
    const QString& newType = judging ? now.type : now.typeCal;
    const QStringList& oldGoods = judging ? old.goodsIF : old.goodsCal;
    const QStringList& newGoods = judging ? now.goodsIF : now.goodsCal;
    const QString after = RuleSentence::side(newType, newGoods);
    // Coming from no count rules, the side is reported as new even if its fields are unchanged,
    // because it takes effect only now. The 0 stands where tier entries have their number.
    if (old.rules.isEmpty()) {
        out.append({area, SchemeChanges::What::Added, 0, {}, after});
        return;
    }
    if (oldType == newType && sorted(oldGoods) == sorted(newGoods))
        return;
    out.append({area, SchemeChanges::What::Changed, 0, RuleSentence::side(oldType, oldGoods), after});
}

bool isTier(SchemeChanges::Area area)
{
    return area == SchemeChanges::Area::CountTier || area == SchemeChanges::Area::CardTier;
}

// How a list's tiers pay; said only where the list has tiers, and from none only when it isn't the
// default kind.
void compareKind(bool oldHas, RuleLines::TierKind oldKind, bool newHas, RuleLines::TierKind newKind,
                 SchemeChanges::Area area, QList<SchemeChanges::Change>& out)
{
    // For an emptied list the removed tiers tell the story; its kind no longer has anything to
    // pay.
    if (!newHas)
        return;
    if (oldHas && oldKind != newKind)
        out.append({area, SchemeChanges::What::Changed, 0, RuleLines::tierKindName(oldKind),
                    RuleLines::tierKindName(newKind)});
    else if (!oldHas && newKind != RuleLines::tierKinds().front())
        out.append({area, SchemeChanges::What::Added, 0, {}, RuleLines::tierKindName(newKind)});
}

} // namespace

QString SchemeChanges::Change::text() const
{
    // Stays empty for the two tier areas, which build their sentence from the list name and tier
    // number instead.
    QString label;
    switch (area) {
    case Area::Judging:
        label = QStringLiteral("判断档位");
        break;
    case Area::Calculation:
        label = QStringLiteral("计算提成");
        break;
    case Area::CountTier:
    case Area::CardTier:
        break;
    case Area::CountKind:
        label = QStringLiteral("钟数阶梯计算方式");
        break;
    case Area::CardKind:
        label = QStringLiteral("售卡阶梯计算方式");
        break;
    case Area::CardSaleApart:
        label = QStringLiteral("售卡单独统计");
        break;
    }
    if (isTier(area)) {
        switch (what) {
        case What::Added:
            // The tier's words go in last, as a later arg would search them for places to fill.
            // The changed case holds two such texts and appends them for the same reason.
            return QStringLiteral("%1新增第%2档：%3").arg(listName(area)).arg(tier).arg(after);
        case What::Removed:
            return QStringLiteral("%1删去第%2档：%3").arg(listName(area)).arg(tier).arg(before);
        case What::Changed:
            return QStringLiteral("%1第%2档：").arg(listName(area)).arg(tier) + before + arrow() + after;
        }
    }
    switch (what) {
    case What::Added:
        return label + u'：' + after;
    case What::Removed:
        return label + u'：' + before + arrow() + QStringLiteral("无");
    case What::Changed:
        break;
    }
    return label + u'：' + before + arrow() + after;
}

SchemeChanges SchemeChanges::between(const ScriptInputs& old, const ScriptInputs& now)
{
    SchemeChanges c;
    // This compares the inputs themselves, so it is stricter than an empty change list: categories
    // in another order make the inputs unequal but add no change.
    c.m_sameInputs = old == now;
    // Set only on the step from some tiers to none; a scheme that had none before doesn't raise
    // it.
    c.m_dropsEveryTier = tiers(old) > 0 && tiers(now) == 0;
    compareSide(old, now, Area::Judging, c.m_changes);
    compareSide(old, now, Area::Calculation, c.m_changes);
    compareKind(!old.rules.isEmpty(), old.countKind, !now.rules.isEmpty(), now.countKind, Area::CountKind,
                c.m_changes);
    compareTiers(tierWords(old, Area::CountTier), tierWords(now, Area::CountTier), Area::CountTier,
                 c.m_changes);
    compareKind(!old.cardRules.isEmpty(), old.cardKind, !now.cardRules.isEmpty(), now.cardKind,
                Area::CardKind, c.m_changes);
    compareTiers(tierWords(old, Area::CardTier), tierWords(now, Area::CardTier), Area::CardTier, c.m_changes);
    // The check box only says where card-sale tiers pay into.
    if (!now.cardRules.isEmpty()) {
        // When the first card-sale tiers arrive with the box unticked, nothing is said; ticked, it
        // is reported as added.
        if (!old.cardRules.isEmpty() && old.modelType != now.modelType)
            c.m_changes.append({Area::CardSaleApart, What::Changed, 0, apartWords(old.modelType),
                                apartWords(now.modelType)});
        else if (old.cardRules.isEmpty() && now.modelType)
            c.m_changes.append({Area::CardSaleApart, What::Added, 0, {}, apartWords(true)});
    }
    return c;
}

QStringList SchemeChanges::lines() const
{
    QStringList lines;
    if (m_sameInputs)
        lines << sameFile();
    else if (paysSame())
        lines << QStringLiteral("提成的算法不变（改动的只是小类的顺序之类，不影响提成）。");
    // The count rules' changes, then the card-sale rules', each list "不变" when it has none.
    const auto isCount = [](Area a) {
        return a == Area::Judging || a == Area::Calculation || a == Area::CountKind || a == Area::CountTier;
    };
    for (const bool count : {true, false}) {
        // Taken after the opening line, so the comparison below sees just what this half added.
        // Within a half the entries keep the order in which between() appended them.
        const qsizetype before = lines.size();
        for (const Change& c : m_changes)
            if (isCount(c.area) == count)
                lines << c.text();
        if (lines.size() == before)
            lines << (count ? QStringLiteral("钟数阶梯：不变") : QStringLiteral("售卡阶梯：不变"));
    }
    return lines;
}

QString SchemeChanges::tierCount(const ScriptInputs& in)
{
    // Without this case the join below would give an empty text. With both lists filled the result
    // reads like "钟数阶梯 3 档，售卡阶梯 2 档"; an empty list is left out.
    if (tiers(in) == 0)
        return QStringLiteral("没有阶梯");
    QStringList parts;
    if (!in.rules.isEmpty())
        parts << QStringLiteral("钟数阶梯 %1 档").arg(in.rules.size());
    if (!in.cardRules.isEmpty())
        parts << QStringLiteral("售卡阶梯 %1 档").arg(in.cardRules.size());
    return parts.join(u'，');
}

QString SchemeChanges::everyTierDropped()
{
    return QStringLiteral("这些规则一档阶梯也没有：生成后，所有员工的阶梯提成都会是 0。");
}

QString SchemeChanges::sameFile()
{
    return QStringLiteral("规则完全相同，生成的阶梯文件不会有任何变化。");
}
