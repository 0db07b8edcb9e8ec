#include "rules/EntryMends.h"

#include "rules/ScriptChecks.h"
#include "script/Currency.h"

#include <algorithm>

namespace EntryMends {

namespace {

const QString kRuleNotAdded = QStringLiteral("这条规则没有加入。");

// Mends the fields of one rule line; the first field that stays unreadable names the refusal.
class Mender {
public:
    QString op(Field field, const QString& what, const QString& text)
    {
        if (const auto mended = ScriptChecks::mendOperator(text))
            return *mended;
        refuse(field, QStringLiteral("%1“%2”不是 > >= < <= = 之一：请从下拉列表里选一个。").arg(what, text));
        return text;
    }

    QString number(Field field, const QString& what, const QString& text, bool percent = false)
    {
        auto mended = ScriptChecks::mendNumber(text);
        if (!mended && percent)
            mended = percentAsFraction(text);
        if (!mended) {
            refuse(field, QStringLiteral("%1“%2”不是数：只能填数字，可带小数点和小数，例如 0.05%3。")
                              .arg(what, text, percent ? QStringLiteral(" 或 5%") : QString()));
            return text;
        }
        if (!Currency::fromText(*mended))
            refuse(field, QStringLiteral("%1“%2”太大，超出脚本能算的范围（最大 922337203685477.5807）。")
                              .arg(what, text));
        return *mended;
    }

    // The second bound goes into the line when both of its fields are given. An operator alone leaves a
    // one-bound line: the fields are never emptied by adding, so an open top after a closed tier is entered
    // by emptying the second number. A number alone is refused, for it would be lost without a word.
    // True when both are given.
    bool second(const QString& rule, const QString& symbol, const QString& number)
    {
        if (symbol.isEmpty() && !number.isEmpty())
            refuse(Field::Symbol2,
                   QStringLiteral("%1的第二个数“%2”没有运算符：请在第二个运算符的下拉列表里选一个；"
                                  "不要第二个界限，就清空第二个数。")
                       .arg(rule, number));
        return !symbol.isEmpty() && !number.isEmpty();
    }

    void turnType(Field field, const QString& what, const QString& text)
    {
        if (!RuleLines::turnType(text))
            refuse(field, QStringLiteral("%1“%2”不是“%3”之一：请在下拉列表里选一个。")
                              .arg(what, text, RuleLines::turnTypeNames().join(QStringLiteral("”“"))));
    }

    Outcome outcome(std::optional<QString> line) const
    {
        if (!m_refusal.isEmpty())
            return {std::nullopt, m_refusal + kRuleNotAdded, m_field};
        return {std::move(line), QString(), Field::None};
    }

private:
    void refuse(Field field, const QString& why)
    {
        if (m_refusal.isEmpty()) {
            m_refusal = why;
            m_field = field;
        }
    }

    QString m_refusal;
    Field m_field = Field::None;
};

// Whether the fields hold a rule: its first operator, first bound and value given.
bool complete(const QString& symbol1, const QString& num1, const QString& value)
{
    return !symbol1.isEmpty() && !num1.isEmpty() && !value.isEmpty();
}

} // namespace

Outcome countLine(const RuleLines::CountFields& f)
{
    if (!complete(f.symbol1, f.num1, f.money))
        return {};
    Mender m;
    m.turnType(Field::Type, QStringLiteral("判断参数的钟类"), f.type);
    m.turnType(Field::TypeCal, QStringLiteral("计算参数的钟类"), f.typeCal);
    RuleLines::CountFields mended = f;
    mended.symbol1 = m.op(Field::Symbol1, QStringLiteral("判断规则的第一个运算符"), f.symbol1);
    mended.num1 = m.number(Field::Number1, QStringLiteral("判断规则的第一个数"), f.num1);
    if (m.second(QStringLiteral("判断规则"), f.symbol2, f.num2)) {
        mended.symbol2 = m.op(Field::Symbol2, QStringLiteral("判断规则的第二个运算符"), f.symbol2);
        mended.num2 = m.number(Field::Number2, QStringLiteral("判断规则的第二个数"), f.num2);
    } else {
        mended.symbol2.clear();
        mended.num2.clear();
    }
    mended.money = m.number(Field::Value, QStringLiteral("增加的金额"), f.money);
    return m.outcome(RuleLines::countRuleLine(mended));
}

Outcome cardLine(const RuleLines::CardFields& f)
{
    if (!complete(f.symbol1, f.sale1, f.rebate))
        return {};
    Mender m;
    RuleLines::CardFields mended = f;
    mended.symbol1 = m.op(Field::Symbol1, QStringLiteral("业绩规则的第一个运算符"), f.symbol1);
    mended.sale1 = m.number(Field::Number1, QStringLiteral("业绩规则的第一个数"), f.sale1);
    if (m.second(QStringLiteral("业绩规则"), f.symbol2, f.sale2)) {
        mended.symbol2 = m.op(Field::Symbol2, QStringLiteral("业绩规则的第二个运算符"), f.symbol2);
        mended.sale2 = m.number(Field::Number2, QStringLiteral("业绩规则的第二个数"), f.sale2);
    } else {
        mended.symbol2.clear();
        mended.sale2.clear();
    }
    mended.rebate = m.number(Field::Value, RuleLines::rateLabel(), f.rebate, true);
    return m.outcome(RuleLines::cardRuleLine(mended));
}

std::optional<QString> percentAsFraction(QStringView text)
{
    QString s = text.trimmed().toString();
    if (!s.endsWith(u'%') && !s.endsWith(u'％'))
        return std::nullopt;
    s.chop(1);
    const auto number = ScriptChecks::mendNumber(s);
    if (!number)
        return std::nullopt;
    // Two places to the left, in the digits themselves: no rounding.
    const qsizetype point = number->indexOf(u'.');
    QString digits = QString(*number).remove(u'.');
    qsizetype at = (point < 0 ? number->size() : point) - 2;
    if (at < 1) {
        digits.prepend(QString(1 - at, u'0'));
        at = 1;
    }
    QString whole = digits.left(at), fraction = digits.mid(at);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    return fraction.isEmpty() ? whole : whole + u'.' + fraction;
}

Outcome category(QStringView text, int codePage)
{
    const QString name = ScriptChecks::mendCategory(text);
    const QString notAdded = QStringLiteral("这个小类没有加入。");
    if (std::any_of(name.begin(), name.end(),
                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return {std::nullopt, QStringLiteral("小类“%1”含有控制字符：请重新输入。").arg(name) + notAdded};
    if (const QString lost = ScriptChecks::lostInCodePage(name, codePage); !lost.isEmpty())
        return {std::nullopt,
                QStringLiteral(
                    "小类“%1”含有代码页%2写不下的字符“%3”，脚本里它会变成“?”，找不到字段：请改用别的名字。")
                        .arg(name)
                        .arg(codePage)
                        .arg(lost) +
                    notAdded};
    return {name, QString()};
}

} // namespace EntryMends
