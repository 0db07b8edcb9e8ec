#pragma once

#include "rules/RuleLines.h"
#include "rules/ScriptGenerator.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <QStringView>

// Tiers in plain Chinese, as staff read them on the rule sheet and the trial page names the tier that
// applied. The words come from the rule model's parsed line, so they say what the script does with it.
namespace RuleSentence {

// The sentence of a count tier: the bounds on the turns of the line's judging type, then the amount per
// turn of calculationType (the calculation selector's text, which the script multiplies), e.g.
// "总钟 10 钟及以上、不足 20 钟：每钟 5 元" or "点钟 5 钟及以上：按总钟每钟 3 元". A part that isn't what
// the script reads (an operator, a number) stands as written, in quotes. Never throws.
QString countTier(const RuleLines::Line& line, QStringView calculationType);
// The sentence of a card-sale tier, the rate as an exact percentage: "售卡业绩 1000 元及以上：按 5% 提成".
// Never throws.
QString cardTier(const RuleLines::Line& line);

// The sentence of a 超额累进 count band: the turns it takes by number, then the amount per turn:
// "第 1–99 钟：每钟 6 元", "第 100 钟起：每钟 8 元", "点钟第 5 钟起：每个点钟 3 元". nullopt for a line
// that is no band (an "=", a bound that is no whole number). Never throws.
std::optional<QString> countBand(const RuleLines::Line& line, QStringView calculationType);
// The sentence of a 超额累进 card-sale band: the part of the turnover it takes, then the rate:
// "售卡业绩 5000 元到 10000 元之间的部分：按 3% 提成", "售卡业绩超过 10000 元的部分：按 5% 提成",
// "售卡业绩 5000 元以内的部分：按 1% 提成". nullopt for a line that is no band. Never throws.
std::optional<QString> cardBand(const RuleLines::Line& line);

// The sentence of count rule row of in (its calculation type the selector's; a band's words when the
// count rules are 超额累进); a line that doesn't read as a rule says so and quotes itself. Never throws.
QString countTier(const ScriptInputs& in, int row);
// The sentence of card-sale rule row of in, as countTier. Never throws.
QString cardTier(const ScriptInputs& in, int row);

// A tier's sentence in its two parts, as countTier and cardTier join them with "：": the bounds
// ("总钟 20 钟及以上", a band's "第 1–99 钟") and what it pays ("每钟 8 元"). A line that doesn't read as
// a rule is all bounds.
struct TierWords {
    QString bounds;
    QString pay;

    // The sentence: bounds "：" pay, or bounds alone when there is no pay.
    QString text() const { return pay.isEmpty() ? bounds : bounds + u'：' + pay; }
    bool operator==(const TierWords&) const = default;
};
// The words of count rule row of in, as countTier(in, row) says them. Never throws.
TierWords countTierWords(const ScriptInputs& in, int row);
// The words of card-sale rule row of in, as cardTier(in, row) says them. Never throws.
TierWords cardTierWords(const ScriptInputs& in, int row);

// One side of the count rules as the rule sheet says it: "足疗、按摩的总钟合计", or, without categories,
// "没有计入小类，总钟按 0 计". Never throws.
QString side(const QString& turnType, const QStringList& categories);

// How the card-sale commission is counted, as the check box "售卡阶梯单独统计" says: apart into
// "阶梯点钟提成", or added onto the count commission.
QString cardSaleTotal(bool apart);

// A number as the sheet writes it: leading and trailing zeros gone ("010" "10", "2.50" "2.5"); text that
// is no number of the script stands as written, in quotes.
QString number(QStringView text);
// A rate as an exact percentage without the sign: "0.05" "5", "0.125" "12.5", "1" "100"; text that is no
// number of the script stands as written, in quotes.
QString percent(QStringView rate);

} // namespace RuleSentence
