#include "rules/RuleSheet.h"

#include "rules/RuleSentence.h"
#include "rules/TrialCalculation.h"

namespace {

QString sideText(const RuleSheet::Side& side)
{
    return RuleSentence::side(side.turnType, side.categories);
}

// The tiers as the page lists them: a tier the checks speak of points there, so that nobody takes it at
// its word alone.
QStringList marked(const QStringList& tiers, const QList<ScriptChecks::Problem>& problems, InputPart part)
{
    QStringList lines = tiers;
    QList<bool> done(lines.size(), false);
    for (const ScriptChecks::Problem& p : problems) {
        if (p.part != part || p.index < 0 || p.index >= lines.size() || done[p.index])
            continue;
        lines[p.index] += QStringLiteral("（见规则检查）");
        done[p.index] = true;
    }
    return lines;
}

const QString& firstMatchApplies()
{
    static const QString s = QStringLiteral("各档从上往下比较，只用第一条符合的一档：");
    return s;
}

// Which kind applies, as the sheet says it.
QString kindText(RuleLines::TierKind kind)
{
    return QStringLiteral("计算方式：“%1”。").arg(RuleLines::tierKindName(kind));
}

// "例如 150 钟：现用…；换成…", or nothing.
QString example(const ScriptInputs& in, InputPart part)
{
    const auto figure = TrialCalculation::exampleFigure(in, part);
    if (!figure)
        return {};
    const QString both = TrialCalculation::kindsCompared(in, part, *figure);
    if (both.isEmpty())
        return {};
    return QStringLiteral("例如 %1%2：").arg(figure->toString(), part == InputPart::CardRules ? QStringLiteral(" 元")
                                                                                             : QStringLiteral(" 钟")) +
           both;
}

} // namespace

RuleSheet RuleSheet::of(const ScriptInputs& in, const QDate& date, int codePage)
{
    RuleSheet s;
    s.title = QStringLiteral("提成规则说明");
    s.date = date;
    s.counting = !in.rules.isEmpty();
    s.judging = {in.type, in.goodsIF};
    s.calculation = {in.typeCal, in.goodsCal};
    for (int i = 0; i < in.rules.size(); ++i)
        s.countTiers << RuleSentence::countTier(in, i);
    for (int i = 0; i < in.cardRules.size(); ++i)
        s.cardTiers << RuleSentence::cardTier(in, i);
    s.cardSaleApart = in.modelType;
    s.countKind = in.countKind;
    s.cardKind = in.cardKind;
    if (s.counting)
        s.countExample = example(in, InputPart::Rules);
    if (!in.cardRules.isEmpty())
        s.cardExample = example(in, InputPart::CardRules);
    s.problems = ScriptChecks::check(in, codePage);
    return s;
}

QString RuleSheet::dateText() const
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QList<RuleSheet::Section> RuleSheet::sections() const
{
    Section count{QStringLiteral("一、钟数提成"), {}, {}, {}};
    if (counting) {
        const bool progressive = countKind == RuleLines::TierKind::Progressive;
        count.paragraphs << QStringLiteral("判断档位：") + sideText(judging) + u'。'
                         << QStringLiteral("计算提成：") + sideText(calculation) + u'。' << kindText(countKind)
                         << (progressive ? QStringLiteral("钟按第几钟分档，每一钟按它所在的一档计：")
                                         : firstMatchApplies());
        count.tiers = marked(countTiers, problems, InputPart::Rules);
        count.notes << (progressive ? QStringLiteral("钟数提成 = 各档里的钟数 × 这一档的金额，各档相加（超额累进）；"
                                                     "最后不满一钟的部分按它所在的那一钟的档计；不在任何一档里的钟没有提成。")
                                    : QStringLiteral("钟数提成 = 计算提成的钟数 × 所用一档的金额（全部钟数按同一档计，"
                                                     "不分段累计）；没有一档符合时，钟数提成为零。"));
        if (!countExample.isEmpty())
            count.notes << countExample;
    } else {
        count.paragraphs << QStringLiteral("没有钟数阶梯规则，钟数提成为零。");
    }

    Section card{QStringLiteral("二、售卡提成"), {}, {}, {}};
    if (!cardTiers.isEmpty()) {
        const bool progressive = cardKind == RuleLines::TierKind::Progressive;
        card.paragraphs << kindText(cardKind)
                        << (progressive ? QStringLiteral("业绩分段，每一段按它所在的一档计：") : firstMatchApplies());
        card.tiers = marked(cardTiers, problems, InputPart::CardRules);
        card.notes << (progressive ? QStringLiteral("售卡提成 = 各档里的那部分业绩 × 这一档的比例，各档相加（超额累进）；"
                                                    "不在任何一档里的业绩没有提成。")
                                   : QStringLiteral("售卡提成 = 售卡业绩 × 所用一档的比例（全部业绩按同一档计，不分段累计）；"
                                                    "没有一档符合时，售卡提成为零。"));
        if (!cardExample.isEmpty())
            card.notes << cardExample;
        card.notes << RuleSentence::cardSaleTotal(cardSaleApart);
    } else {
        card.paragraphs << QStringLiteral("没有售卡阶梯规则，售卡提成为零。");
    }

    Section checks{QStringLiteral("三、规则检查"), {}, {}, {}};
    const bool errors = ScriptChecks::hasErrors(problems);
    if (notWritten)
        checks.paragraphs << QStringLiteral(
            "提醒：这些规则和最近生成的阶梯文件不同，还没有生效：请先按“生成阶梯”。");
    if (errors)
        checks.paragraphs << QStringLiteral("这些规则有错误，还不能生成阶梯文件。请先改正：");
    else if (!problems.isEmpty())
        checks.paragraphs << QStringLiteral("脚本能运行，但以下几处的提成可能和本意不同：");
    else if (!notWritten)
        checks.paragraphs << QStringLiteral("没有发现问题。");
    // Errors first, then warnings, each in the checks' order.
    for (const ScriptChecks::Severity severity :
         {ScriptChecks::Severity::Error, ScriptChecks::Severity::Warning})
        for (const ScriptChecks::Problem& p : problems)
            if (p.severity == severity)
                checks.paragraphs << (severity == ScriptChecks::Severity::Error ? QStringLiteral("错误：")
                                                                                : QStringLiteral("提醒：")) +
                                         p.message;
    return {count, card, checks};
}

QString RuleSheet::text() const
{
    QStringList lines{title, QStringLiteral("日期：") + dateText()};
    for (const Section& s : sections()) {
        lines << QString() << s.heading << s.paragraphs;
        for (int i = 0; i < s.tiers.size(); ++i)
            lines << QStringLiteral("%1. ").arg(i + 1) + s.tiers[i];
        lines << s.notes;
    }
    return lines.join(u'\n');
}
