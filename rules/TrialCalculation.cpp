#include "rules/TrialCalculation.h"

#include "rules/RuleSentence.h"

#include "platform/Error.h"
#include "rules/RuleLines.h"
#include "rules/StaffTable.h"
#include "script/ScriptEvaluator.h"

#include <optional>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A typed figure: blanks, full-width digits and a lone point mended as in the entry fields, an optional
// minus in front (turnover can be negative after refunds), thousands separators as in the staff files;
// empty counts 0. nullopt for no number.
std::optional<Currency> figureValue(const QString& text)
{
    QString t = ScriptChecks::mendCategory(text);
    if (t.isEmpty())
        return Currency();
    const bool negative = t.startsWith(u'-') || t.startsWith(u'－');
    if (negative)
        t.remove(0, 1);
    const auto number = ScriptChecks::mendNumber(t);
    if (!number) // "12,000" and "1,200.50", read as the staff files are
        return StaffTable::parseFigure(negative ? u'-' + t : t);
    return Currency::fromText(negative ? u'-' + *number : *number);
}

// The generated statements between the fixed head and foot, with "\n" line ends and no blank lines around.
QString statementsOf(const QString& script)
{
    const qsizetype from = ScriptGenerator::HeadText().size();
    const qsizetype to = script.size() - ScriptGenerator::FootText().size();
    QString s = script.mid(from, to - from);
    s.replace(CRLF, QStringLiteral("\n"));
    qsizetype begin = 0, end = s.size();
    while (begin < end && s[begin] == u'\n')
        ++begin;
    while (end > begin && s[end - 1] == u'\n')
        --end;
    return s.mid(begin, end - begin);
}

// The line (1-based) of the first statement that part's row 0 wrote; 0 when it wrote none.
int firstLineOf(const QString& script, const ScriptMap& map, InputPart part)
{
    for (const ScriptSpan& s : map)
        if (s.part == part && s.index == 0)
            return 1 + int(QStringView(script).left(s.begin).count(u'\n'));
    return 0;
}

// The value a rule line multiplies by, as the script holds it.
QString valueOf(const QString& line, const QString& placeholder, const QString& variable)
{
    const auto parts = RuleLines::scriptParts(line, placeholder, variable);
    return parts ? parts->value : line;
}

} // namespace

QStringList TrialCalculation::fields(const ScriptInputs& in)
{
    QStringList names;
    const auto add = [&](const QStringList& goods, const QString& type) {
        const RuleLines::TurnType* t = RuleLines::turnType(type);
        if (!t)
            return;
        for (const QString& g : goods) {
            const QString name = g + u'|' + t->suffix;
            if (!names.contains(name))
                names.append(name);
        }
    };
    add(in.goodsIF, in.type);
    add(in.goodsCal, in.typeCal);
    names.append(RuleLines::cardSaleField());
    return names;
}

TrialCalculation::Result TrialCalculation::calculate(const ScriptInputs& in,
                                                     const ScriptGenerator& generator) const
{
    Result r;
    try {
        std::optional<Script::Program> program;
        r.problems = ScriptChecks::check(in, m_codePage, &program);

        // The statements as "生成阶梯" would write them now.
        ScriptGenerator g = generator;
        QString script;
        ScriptMap map;
        try {
            g.GenerateInto(in, script, &map);
            r.statements = statementsOf(script);
        } catch (const platform::Error&) {
            script.clear(); // a line the generator can't split: the checks name it
        }
        // Without an error the checks read the very script that g wrote: sums and chains don't depend on
        // the generator's earlier type variables once both selectors name a turn type.
        if (!program) {
            r.failure = QStringLiteral("输入有错误，阶梯文件不会生成，无法试算：请先改正下面列出的错误。");
            return r;
        }

        QHash<QString, Currency> figures;
        for (const QString& field : fields(in)) {
            const QString typed = m_figures.value(field);
            const auto value = figureValue(typed);
            if (!value) {
                r.failure = QStringLiteral("试算数字“%1”填的“%2”不是数：请填数字，如 15 或 1,200.50。")
                                .arg(field, typed);
                return r;
            }
            figures.insert(field, *value);
        }

        const Evaluation e = ScriptEvaluator::run(*program, figures);
        r.calculated = true;
        r.sumDeduct = e.sumDeduct;
        r.deductNamedClock = e.deductNamedClock;

        const int countLine = firstLineOf(script, map, InputPart::Rules);
        const int cardLine = firstLineOf(script, map, InputPart::CardRules);
        const QString judged = g.typeIF().trimmed(), calculated = g.typeCal().trimmed();
        const QString money = RuleLines::cardSaleVariable().trimmed();
        QStringList sum; // terms of VarSumDeduct
        QString apart;   // the card-sale term of VarDeductNamedClock
        for (const TierChoice& c : e.chains) {
            const bool card = c.line == cardLine;
            if (!card && c.line != countLine)
                continue;
            const InputPart part = card ? InputPart::CardRules : InputPart::Rules;
            const QStringList& lines = card ? in.cardRules : in.rules;
            const QString subject = card ? RuleLines::cardSalePlaceholder() : in.type;
            const QString tested = e.variables.value(card ? money : judged).toString();
            QString text = (card ? QStringLiteral("售卡阶梯") : QStringLiteral("钟数阶梯")) +
                           QStringLiteral("（%1 %2）：").arg(subject, tested);
            if (c.applied < 0 || c.applied >= lines.size()) {
                r.tiers.append({part, -1, text + QStringLiteral("没有符合的档")});
                continue;
            }
            const QString& line = lines[c.applied];
            // In the words of the rule sheet, so the page and the sheet name a tier alike.
            const QString sentence =
                card ? RuleSentence::cardTier(in, c.applied) : RuleSentence::countTier(in, c.applied);
            r.tiers.append(
                {part, c.applied, text + QStringLiteral("第%1行 %2").arg(c.applied + 1).arg(sentence)});
            if (card) {
                const QString term =
                    QStringLiteral("%1 元 × %2")
                        .arg(e.variables.value(money).toString(),
                             valueOf(line, RuleLines::cardSalePlaceholder(), RuleLines::cardSaleVariable()));
                if (in.modelType)
                    apart = term;
                else
                    sum.append(term);
            } else {
                sum.append(
                    QStringLiteral("%1 钟 × %2")
                        .arg(e.variables.value(calculated).toString(), valueOf(line, in.type, g.typeIF())));
            }
        }

        QStringList parts;
        if (!sum.isEmpty())
            parts << sum.join(QStringLiteral(" + ")) + QStringLiteral(" = ") + e.sumDeduct.toString();
        if (!apart.isEmpty())
            parts << QStringLiteral("点钟提成 ") + apart + QStringLiteral(" = ") +
                         e.deductNamedClock.toString();
        if (!parts.isEmpty())
            r.arithmetic = parts.join(QStringLiteral("；"));
        else if (in.rules.isEmpty() && in.cardRules.isEmpty())
            r.arithmetic = QStringLiteral("还没有规则，提成为 0");
        else
            r.arithmetic = QStringLiteral("没有符合的档，提成为 0");
    } catch (const platform::Error& e) {
        r.calculated = false;
        r.failure = QStringLiteral("试算出错：") + e.message();
    }
    return r;
}
