#include "app/RuleLines.h"

namespace RuleLines {

namespace {

// One or two comparisons of the placeholder, or nullopt when the first bound or the value is missing.
std::optional<QString> condition(const QString& placeholder, const QString& s1, const QString& n1,
                                 const QString& s2, const QString& n2, const QString& value)
{
    if (s1.isEmpty() || n1.isEmpty() || value.isEmpty())
        return std::nullopt;
    QString c = u'(' + placeholder + s1 + n1 + u')';
    if (!s2.isEmpty() && !n2.isEmpty())
        c += QStringLiteral("and(") + placeholder + s2 + n2 + u')';
    return c;
}

} // namespace

std::optional<QString> countRuleLine(const CountFields& f)
{
    const auto c = condition(f.type, f.symbol1, f.num1, f.symbol2, f.num2, f.money);
    if (!c)
        return std::nullopt;
    return *c + u'\\' + f.typeCal + u'\\' + f.money;
}

std::optional<QString> cardRuleLine(const CardFields& f)
{
    const QString placeholder = QStringLiteral("售卡业绩");
    const auto c = condition(placeholder, f.symbol1, f.sale1, f.symbol2, f.sale2, f.rebate);
    if (!c)
        return std::nullopt;
    return *c + QStringLiteral("\\提成比例\\") + f.rebate;
}

} // namespace RuleLines
