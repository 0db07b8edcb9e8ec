#include "rules/RuleSentence.h"

#include "rules/TierChecks.h"
#include "script/Currency.h"

#include <utility>

namespace RuleSentence {

namespace {

QString quoted(QStringView text)
{
    return u'“' + text.toString() + u'”';
}

// The words of a bound, by operator: %1 the number, %2 the unit. The script compares with exactly these
// operators (RuleLines::operators()).
struct BoundWords {
    QStringView op;
    QStringView words;
    bool upper; // a bound from above, read after a bound from below
};

constexpr BoundWords kBounds[] = {
    {u">", u"超过 %1 %2", false},  {u">=", u"%1 %2及以上", false}, {u"<", u"不足 %1 %2", true},
    {u"<=", u"%1 %2及以下", true}, {u"=", u"恰好 %1 %2", false},
};

const BoundWords* boundWords(QStringView op)
{
    for (const BoundWords& b : kBounds)
        if (b.op == op)
            return &b;
    return nullptr;
}

bool isUpper(const RuleLines::Comparison& c)
{
    const BoundWords* b = boundWords(c.op);
    return b && b->upper;
}

bool isLower(const RuleLines::Comparison& c)
{
    const BoundWords* b = boundWords(c.op);
    return b && !b->upper && c.op != u"=";
}

// "总钟 10 钟及以上、不足 20 钟": the subject once for comparisons in a row on the same subject, a blank
// between Chinese and what isn't.
QString condition(const QList<RuleLines::Comparison>& comparisons, QStringView unit)
{
    QList<RuleLines::Comparison> cs = comparisons;
    // "and" doesn't mind the order; a range reads from its lower bound up.
    if (cs.size() == 2 && isUpper(cs[0]) && isLower(cs[1]))
        std::swap(cs[0], cs[1]);
    QString text;
    const QString* subject = nullptr;
    for (const RuleLines::Comparison& c : cs) {
        if (!text.isEmpty())
            text += u'、';
        const BoundWords* b = boundWords(c.op);
        if (!b) {
            text += quoted(QString(c.subject + c.op + c.number));
            subject = nullptr;
            continue;
        }
        const QString words = b->words.toString().arg(number(c.number), unit);
        if (!subject || *subject != c.subject) {
            text += c.subject;
            if (!c.subject.isEmpty() && words.front().unicode() < 0x2E80)
                text += u' ';
        }
        text += words;
        subject = &c.subject;
    }
    return text;
}

QString unreadable(const QString& line)
{
    return QStringLiteral("读不懂的规则") + quoted(line);
}

} // namespace

namespace {

// The amount per turn of calculationType, as a count tier says it: "每钟 5 元", "按总钟每钟 5 元".
QString payPerTurn(const RuleLines::Line& line, QStringView calculationType);

// Whether line is a band of 超额累进: bounds of > >= < <= that are numbers (for counts, whole ones).
bool isBand(const RuleLines::Line& line, bool card)
{
    for (const RuleLines::Comparison& c : line.comparisons) {
        if ((c.op != u">" && c.op != u">=" && c.op != u"<" && c.op != u"<=") || !RuleLines::isNumber(c.number))
            return false;
        const auto n = Currency::fromText(c.number);
        if (!n || (!card && n->raw() % Currency::kScale != 0))
            return false;
    }
    return !line.comparisons.isEmpty();
}

// The turns a count band takes: "第 1–99 钟", "点钟第 5 钟起".
QString bandTurns(const RuleLines::Line& line)
{
    const TierChecks::Tier t = TierChecks::tierOf(0, line, InputPart::Rules);
    const std::int64_t first = std::max<std::int64_t>(t.lo, 1);
    const QString& every = RuleLines::turnTypes().front().name;
    const QString subject = line.comparisons.front().subject;
    const QString prefix = subject == every ? QString() : subject;
    QString turns;
    if (t.hi < first)
        turns = prefix + QStringLiteral("没有哪一钟");
    else if (t.hi == TierChecks::highest())
        turns = prefix + QStringLiteral("第 %1 钟起").arg(first);
    else if (t.hi == first)
        turns = prefix + QStringLiteral("第 %1 钟").arg(first);
    else
        turns = prefix + QStringLiteral("第 %1–%2 钟").arg(first).arg(t.hi);
    return turns;
}

// The part of the turnover a card-sale band takes: "售卡业绩超过 10000 元的部分".
QString bandPart(const RuleLines::Line& line)
{
    const TierChecks::Tier t = TierChecks::tierOf(0, line, InputPart::CardRules);
    const QString subject = line.comparisons.front().subject;
    QString part;
    if (t.lo > t.hi)
        part = subject + QStringLiteral("没有哪一部分");
    else if (t.lower >= 0 && t.upper >= 0)
        part = QStringLiteral("%1 %2 元到 %3 元之间的部分")
                   .arg(subject, number(line.comparisons[t.lower].number), number(line.comparisons[t.upper].number));
    else if (t.lower >= 0)
        part = QStringLiteral("%1超过 %2 元的部分").arg(subject, number(line.comparisons[t.lower].number));
    else
        part = QStringLiteral("%1 %2 元以内的部分").arg(subject, number(line.comparisons[t.upper].number));
    return part;
}

// What a card-sale tier or band pays: "按 5% 提成".
QString ratePay(const RuleLines::Line& line)
{
    const QString rate = RuleLines::isNumber(line.value) ? percent(line.value) + u'%' : quoted(line.value);
    return QStringLiteral("按 %1 提成").arg(rate);
}

} // namespace

std::optional<QString> countBand(const RuleLines::Line& line, QStringView calculationType)
{
    if (!isBand(line, false))
        return std::nullopt;
    return bandTurns(line) + u'：' + payPerTurn(line, calculationType);
}

std::optional<QString> cardBand(const RuleLines::Line& line)
{
    if (!isBand(line, true))
        return std::nullopt;
    return bandPart(line) + u'：' + ratePay(line);
}

namespace {

QString payPerTurn(const RuleLines::Line& line, QStringView calculationType)
{
    const QString amount = number(line.value);
    const QString& every = RuleLines::turnTypes().front().name; // the first turn type counts every turn
    QString pay;
    if (calculationType == every && line.comparisons.value(0).subject == every)
        pay = QStringLiteral("每钟 %1 元").arg(amount);
    else if (calculationType == every)
        pay = QStringLiteral("按%1每钟 %2 元").arg(every, amount);
    else if (RuleLines::turnType(calculationType))
        pay = QStringLiteral("每个%1 %2 元").arg(calculationType, amount);
    else
        pay = QStringLiteral("按%1每钟 %2 元").arg(quoted(calculationType), amount);
    return pay;
}

} // namespace

QString countTier(const RuleLines::Line& line, QStringView calculationType)
{
    return condition(line.comparisons, u"钟") + u'：' + payPerTurn(line, calculationType);
}

QString cardTier(const RuleLines::Line& line)
{
    return condition(line.comparisons, u"元") + u'：' + ratePay(line);
}

QString countTier(const ScriptInputs& in, int row)
{
    const QString text = in.rules.value(row);
    const auto line = RuleLines::parseCountLine(text, in.type);
    if (!line)
        return unreadable(text);
    if (in.countKind == RuleLines::TierKind::Progressive)
        if (const auto band = countBand(*line, in.typeCal))
            return *band;
    return countTier(*line, in.typeCal);
}

QString cardTier(const ScriptInputs& in, int row)
{
    const QString text = in.cardRules.value(row);
    const auto line = RuleLines::parseCardLine(text);
    if (!line)
        return unreadable(text);
    if (in.cardKind == RuleLines::TierKind::Progressive)
        if (const auto band = cardBand(*line))
            return *band;
    return cardTier(*line);
}

TierWords countTierWords(const ScriptInputs& in, int row)
{
    const QString text = in.rules.value(row);
    const auto line = RuleLines::parseCountLine(text, in.type);
    if (!line)
        return {unreadable(text), {}};
    if (in.countKind == RuleLines::TierKind::Progressive && isBand(*line, false))
        return {bandTurns(*line), payPerTurn(*line, in.typeCal)};
    return {condition(line->comparisons, u"钟"), payPerTurn(*line, in.typeCal)};
}

TierWords cardTierWords(const ScriptInputs& in, int row)
{
    const QString text = in.cardRules.value(row);
    const auto line = RuleLines::parseCardLine(text);
    if (!line)
        return {unreadable(text), {}};
    if (in.cardKind == RuleLines::TierKind::Progressive && isBand(*line, true))
        return {bandPart(*line), ratePay(*line)};
    return {condition(line->comparisons, u"元"), ratePay(*line)};
}

QString side(const QString& turnType, const QStringList& categories)
{
    if (categories.isEmpty())
        return QStringLiteral("没有计入小类，%1按 0 计").arg(turnType);
    return QStringLiteral("%1的%2合计").arg(categories.join(u'、'), turnType);
}

QString cardSaleTotal(bool apart)
{
    return apart ? QStringLiteral("售卡提成单独统计，记入“阶梯点钟提成”，不与钟数提成相加。")
                 : QStringLiteral("售卡提成不单独统计，与钟数提成相加，合计为阶梯提成。");
}

QString number(QStringView text)
{
    if (!RuleLines::isNumber(text))
        return quoted(text);
    const qsizetype point = text.indexOf(u'.');
    QStringView whole = point < 0 ? text : text.left(point);
    QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    while (whole.size() > 1 && whole.front() == u'0')
        whole = whole.mid(1);
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    return fraction.isEmpty() ? whole.toString() : whole + u'.' + fraction;
}

QString percent(QStringView rate)
{
    if (!RuleLines::isNumber(rate))
        return quoted(rate);
    // Times 100 is the point moved two places right: exact, however many decimals the rate has.
    const qsizetype point = rate.indexOf(u'.');
    QString digits = point < 0 ? rate.toString() : rate.left(point) + rate.mid(point + 1);
    const qsizetype moved = (point < 0 ? rate.size() : point) + 2;
    while (digits.size() < moved)
        digits += u'0';
    const QString fraction = digits.mid(moved);
    return number(fraction.isEmpty() ? digits : digits.left(moved) + u'.' + fraction);
}

} // namespace RuleSentence
