#include "rules/TrialCalculation.h"

#include "rules/RuleSentence.h"

#include "rules/RuleLines.h"
#include "script/ScriptEvaluator.h"
#include "platform/Error.h"

#include <optional>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A typed figure: blanks, full-width digits and a lone point mended as in the entry fields, an optional
// minus in front (turnover can be negative after refunds); empty counts 0. nullopt for no number.
std::optional<Currency> figureValue(const QString& text)
{
    QString t = ScriptChecks::mendCategory(text);
    if (t.isEmpty())
        return Currency();
    const bool negative = t.startsWith(u'-') || t.startsWith(u'－');
    if (negative)
        t.remove(0, 1);
    const auto number = ScriptChecks::mendNumber(t);
    if (!number)
        return std::nullopt;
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

TrialCalculation::Multipliers TrialCalculation::multipliersOf(const ScriptInputs& in,
                                                              const ScriptGenerator& generator)
{
    Multipliers m;
    m.calculated = generator.typeCal().trimmed();
    for (const QString& line : in.rules)
        m.count << valueOf(line, in.type, generator.typeIF());
    for (const QString& line : in.cardRules)
        m.card << valueOf(line, RuleLines::cardSalePlaceholder(), RuleLines::cardSaleVariable());
    return m;
}

QString TrialCalculation::arithmetic(const ScriptInputs& in, const Evaluation& e, const QList<InputPart>& parts,
                                     const ScriptGenerator& generator, const Multipliers* multipliers)
{
    const Multipliers own = multipliers ? Multipliers() : multipliersOf(in, generator);
    const Multipliers& values = multipliers ? *multipliers : own;
    static const QString money = RuleLines::cardSaleVariable().trimmed();
    // Written in one text: a payday words thousands of these.
    QString text;
    text.reserve(64);
    QString apart; // the card-sale term of VarDeductNamedClock
    for (qsizetype i = 0; i < e.chains.size() && i < parts.size(); ++i) {
        const TierChoice& c = e.chains[i];
        const bool card = parts[i] == InputPart::CardRules;
        if (!card && parts[i] != InputPart::Rules)
            continue;
        const QStringList& value = card ? values.card : values.count;
        if (c.applied < 0 || c.applied >= value.size())
            continue;
        if (card && in.modelType) {
            apart = e.variables.value(money).toString() + QStringLiteral(" 元 × ") + value[c.applied];
            continue;
        }
        if (!text.isEmpty())
            text += QStringLiteral(" + ");
        text += e.variables.value(card ? money : values.calculated).toString() +
                (card ? QStringLiteral(" 元 × ") : QStringLiteral(" 钟 × ")) + value[c.applied];
    }
    if (!text.isEmpty())
        text += QStringLiteral(" = ") + e.sumDeduct.toString();
    if (!apart.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("；")) + QStringLiteral("点钟提成 ") + apart +
                QStringLiteral(" = ") + e.deductNamedClock.toString();
    if (!text.isEmpty())
        return text;
    if (in.rules.isEmpty() && in.cardRules.isEmpty())
        return QStringLiteral("还没有规则，提成为 0");
    return QStringLiteral("没有符合的档，提成为 0");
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
                r.failure =
                    QStringLiteral("试算数字“%1”填的“%2”不是数：请填数字，可带小数点。").arg(field, typed);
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
        const QString judged = g.typeIF().trimmed();
        const QString money = RuleLines::cardSaleVariable().trimmed();
        QList<InputPart> parts; // which list wrote each chain; another part for a chain of neither
        for (const TierChoice& c : e.chains)
            parts << (c.line == cardLine    ? InputPart::CardRules
                      : c.line == countLine ? InputPart::Rules
                                            : InputPart::Type);
        for (qsizetype i = 0; i < e.chains.size(); ++i) {
            const TierChoice& c = e.chains[i];
            const bool card = parts[i] == InputPart::CardRules;
            if (!card && parts[i] != InputPart::Rules)
                continue;
            const QStringList& lines = card ? in.cardRules : in.rules;
            const QString subject = card ? RuleLines::cardSalePlaceholder() : in.type;
            const QString tested = e.variables.value(card ? money : judged).toString();
            const QString text = (card ? QStringLiteral("售卡阶梯") : QStringLiteral("钟数阶梯")) +
                                 QStringLiteral("（%1 %2）：").arg(subject, tested);
            if (c.applied < 0 || c.applied >= lines.size()) {
                r.tiers.append({parts[i], -1, text + QStringLiteral("没有符合的档")});
                continue;
            }
            // In the words of the rule sheet, so the page and the sheet name a tier alike.
            const QString sentence =
                card ? RuleSentence::cardTier(in, c.applied) : RuleSentence::countTier(in, c.applied);
            r.tiers.append(
                {parts[i], c.applied, text + QStringLiteral("第%1行 %2").arg(c.applied + 1).arg(sentence)});
        }
        r.arithmetic = arithmetic(in, e, parts, g);
    } catch (const platform::Error& e) {
        r.calculated = false;
        r.failure = QStringLiteral("试算出错：") + e.message();
    }
    return r;
}
