#include "rules/TrialCalculation.h"

#include "rules/RuleSentence.h"

#include "platform/Error.h"
#include "rules/RuleLines.h"
#include "rules/StaffTable.h"
#include "rules/TierBands.h"
#include "rules/TierChecks.h"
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

// a × b to the nearest 1/10000, ties to even, as the host stores a product.
Currency times(Currency a, Currency b)
{
    __extension__ typedef __int128 Wide;
    const Wide n = Wide(a.raw()) * b.raw();
    Wide q = n / Currency::kScale;
    const Wide r = n % Currency::kScale, twice = 2 * (r < 0 ? -r : r);
    if (twice > Currency::kScale || (twice == Currency::kScale && q % 2 != 0))
        q += r < 0 ? -1 : 1;
    return Currency::fromRaw(std::int64_t(q));
}

Currency plus(Currency a, Currency b)
{
    return Currency::fromRaw(a.raw() + b.raw());
}

// " 钟" or " 元": the unit of a list's figures.
QString unitOf(InputPart part)
{
    return part == InputPart::CardRules ? QStringLiteral(" 元") : QStringLiteral(" 钟");
}

// What figure pays on the bands of l, band by band: "99 钟 × 6 + 51 钟 × 8 = 1002", "没有符合的档 = 0".
QString bandArithmetic(const TierBands::Ladder& l, Currency figure, const QString& unit)
{
    const QList<TierBands::Term> terms = TierBands::terms(l, figure);
    if (terms.isEmpty())
        return QStringLiteral("没有符合的档 = 0");
    // What the script pays: the full bands below as one constant, then its own part.
    Currency paid;
    const int band = TierBands::bandOf(l, figure);
    if (band >= 0)
        paid = plus(l.bands[band].below, times(terms.last().quantity, terms.last().value));
    else
        for (const TierBands::Beyond& y : l.beyond)
            if (figure.raw() >= y.lo && figure.raw() <= y.hi)
                paid = y.pay;
    QString words;
    for (const TierBands::Term& t : terms)
        words += (words.isEmpty() ? QString() : QStringLiteral(" + ")) + t.quantity.toString() + unit +
                 QStringLiteral(" × ") + t.value.toString();
    return words + QStringLiteral(" = ") + paid.toString();
}

} // namespace

QString TrialCalculation::arithmetic(const ScriptInputs& in, InputPart part, Currency figure,
                                     RuleLines::TierKind kind)
{
    const bool card = part == InputPart::CardRules;
    const QStringList& lines = card ? in.cardRules : in.rules;
    const QString unit = unitOf(part);
    try {
        if (kind == RuleLines::TierKind::Progressive)
            return bandArithmetic(TierBands::ladder(in, part), figure, unit);
        // The whole figure at the first tier whose condition holds for it.
        for (int row = 0; row < lines.size(); ++row) {
            const auto line = card ? RuleLines::parseCardLine(lines[row])
                                   : RuleLines::parseCountLine(lines[row], in.type);
            if (!line || !RuleLines::isNumber(line->value) || !Currency::fromText(line->value))
                return {};
            for (const RuleLines::Comparison& c : line->comparisons)
                if (!RuleLines::isNumber(c.number) || !Currency::fromText(c.number) ||
                    !RuleLines::operators().contains(c.op))
                    return {};
            // Tested on the figure itself, to 1/10000.
            const TierChecks::Tier t = TierChecks::tierOf(row, *line, InputPart::CardRules);
            if (figure.raw() >= t.lo && figure.raw() <= t.hi) {
                const Currency value = *Currency::fromText(line->value);
                return figure.toString() + unit + QStringLiteral(" × ") + value.toString() + QStringLiteral(" = ") +
                       times(figure, value).toString();
            }
        }
        return QStringLiteral("没有符合的档 = 0");
    } catch (const platform::Error&) {
        return {};
    }
}

QString TrialCalculation::kindsCompared(const ScriptInputs& in, InputPart part, Currency figure)
{
    const RuleLines::TierKind own = tierKindOf(in, part);
    const RuleLines::TierKind other =
        own == RuleLines::TierKind::Progressive ? RuleLines::TierKind::Reached : RuleLines::TierKind::Progressive;
    if ((part == InputPart::CardRules ? in.cardRules : in.rules).isEmpty())
        return {};
    // Count bands need the calculation side to be the judging side; while they differ, only the kind that
    // applies can pay, and figure is the judging side's alone.
    ScriptInputs bands = in;
    bands.countKind = RuleLines::TierKind::Progressive;
    if (part == InputPart::Rules && TierBands::sidesDiffer(bands))
        return {};
    const QString mine = arithmetic(in, part, figure, own), theirs = arithmetic(in, part, figure, other);
    if (mine.isEmpty() || theirs.isEmpty())
        return {};
    return QStringLiteral("现用“%1”：%2；换成“%3”：%4")
        .arg(RuleLines::tierKindName(own), mine, RuleLines::tierKindName(other), theirs);
}

std::optional<Currency> TrialCalculation::exampleFigure(const ScriptInputs& in, InputPart part)
{
    try {
        const TierBands::Ladder l = TierBands::ladder(in, part);
        if (l.ascending.isEmpty())
            return std::nullopt;
        const bool card = part == InputPart::CardRules;
        const TierBands::Band& top = l.bands[l.ascending.last()];
        const std::int64_t unit = card ? 1 : Currency::kScale;
        if (top.bounded)
            return Currency::fromRaw(top.to * unit);
        // Its first turn (its lower bound) and half as much again: 100 gives 150.
        const std::int64_t start = card ? top.from : top.from + 1;
        const std::int64_t whole = start * unit;
        return Currency::fromRaw(whole > 0 ? whole + whole / 2 : (card ? 10000 : 10) * Currency::kScale);
    } catch (const platform::Error&) {
        return std::nullopt;
    }
}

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
    m.judged = generator.typeIF().trimmed();
    for (const InputPart part : {InputPart::Rules, InputPart::CardRules}) {
        if (tierKindOf(in, part) != RuleLines::TierKind::Progressive)
            continue;
        try {
            (part == InputPart::Rules ? m.countBands : m.cardBands) = TierBands::ladder(in, part);
        } catch (const platform::Error&) {
            // No bands: none is worded, as arithmetic() words none.
        }
    }
    for (const QString& line : in.rules)
        m.count << valueOf(line, in.type, generator.typeIF());
    for (const QString& line : in.cardRules)
        m.card << valueOf(line, RuleLines::cardSalePlaceholder(), RuleLines::cardSaleVariable());
    return m;
}

QString TrialCalculation::arithmetic(const ScriptInputs& in, const Evaluation& e,
                                     const QList<InputPart>& parts, const ScriptGenerator& generator,
                                     const Multipliers* multipliers)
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
        QString term;
        if (tierKindOf(in, parts[i]) == RuleLines::TierKind::Progressive) {
            // Each band's part at its value (a stretch beyond the bands: the full bands below), the
            // script's own sum after " = ".
            if (c.applied < 0)
                continue;
            const Currency figure = e.variables.value(card ? money : values.judged);
            const std::optional<TierBands::Ladder>& bands = card ? values.cardBands : values.countBands;
            if (multipliers && !bands)
                continue;
            term = (multipliers ? bandArithmetic(*bands, figure, unitOf(parts[i]))
                                : arithmetic(in, parts[i], figure, RuleLines::TierKind::Progressive))
                       .section(QStringLiteral(" = "), 0, 0);
            if (term.isEmpty())
                continue;
        } else {
            const QStringList& value = card ? values.card : values.count;
            if (c.applied < 0 || c.applied >= value.size())
                continue;
            term = e.variables.value(card ? money : values.calculated).toString() +
                   (card ? QStringLiteral(" 元 × ") : QStringLiteral(" 钟 × ")) + value[c.applied];
        }
        if (card && in.modelType) {
            apart = term;
            continue;
        }
        if (!text.isEmpty())
            text += QStringLiteral(" + ");
        text += term;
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
            const InputPart part = parts[i];
            const QString text = (card ? QStringLiteral("售卡阶梯") : QStringLiteral("钟数阶梯")) +
                                 QStringLiteral("（%1 %2）：").arg(subject, tested);
            const bool progressive = tierKindOf(in, part) == RuleLines::TierKind::Progressive;
            const Currency figure = e.variables.value(card ? money : judged);
            if (const QString both = kindsCompared(in, part, figure); !both.isEmpty())
                r.kinds += (r.kinds.isEmpty() ? QString() : QStringLiteral("\n")) +
                           (card ? QStringLiteral("售卡阶梯") : QStringLiteral("钟数阶梯")) + both;
            if (progressive && c.applied >= lines.size()) {
                // A stretch beyond the bands: the full bands below it pay.
                r.tiers.append({part, -1, text + QStringLiteral("不在任何一档里，只付下面各档（已满）")});
                continue;
            }
            if (c.applied < 0 || c.applied >= lines.size()) {
                r.tiers.append({part, -1, text + QStringLiteral("没有符合的档")});
                continue;
            }
            // In the words of the rule sheet, so the page and the sheet name a tier alike.
            const QString sentence =
                card ? RuleSentence::cardTier(in, c.applied) : RuleSentence::countTier(in, c.applied);
            r.tiers.append(
                {part, c.applied, text + QStringLiteral("第%1行 %2").arg(c.applied + 1).arg(sentence)});
        }
        r.arithmetic = arithmetic(in, e, parts, g);
    } catch (const platform::Error& e) {
        r.calculated = false;
        r.failure = QStringLiteral("试算出错：") + e.message();
    }
    return r;
}
