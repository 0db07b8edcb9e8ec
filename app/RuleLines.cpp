#include "app/RuleLines.h"

#include <algorithm>

namespace RuleLines {

namespace {

const QString kAnd = QStringLiteral("and");

// One or two comparisons of the placeholder, or nullopt when the first bound or the value is missing.
std::optional<QString> fieldCondition(const QString& placeholder, const QString& s1, const QString& n1,
                                      const QString& s2, const QString& n2, const QString& value)
{
    if (s1.isEmpty() || n1.isEmpty() || value.isEmpty())
        return std::nullopt;
    QList<Comparison> c{{placeholder, s1, n1}};
    if (!s2.isEmpty() && !n2.isEmpty())
        c.append({placeholder, s2, n2});
    return condition(c);
}

bool isDigitOrPoint(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'０' && u <= u'９') || u == u'.' || u == u'．' || u == u'。';
}

// "S op N" with the subject taken from subjects (longest first) or, failing that, the letters in front.
std::optional<Comparison> comparison(QStringView text, const QStringList& subjects)
{
    Comparison c;
    bool found = false;
    for (const QString& s : subjects) {
        if (!s.isEmpty() && text.startsWith(s)) {
            c.subject = s;
            found = true;
            break;
        }
    }
    if (!found) {
        qsizetype n = 0;
        while (n < text.size() && (text[n].isLetter() || text[n] == u'_'))
            ++n;
        c.subject = text.left(n).toString();
    }
    const QStringView rest = text.mid(c.subject.size());
    qsizetype n = 0;
    while (n < rest.size() && !isDigitOrPoint(rest[n]))
        ++n;
    c.op = rest.left(n).toString();
    c.number = rest.mid(n).toString();
    return c;
}

} // namespace

const QList<TurnType>& turnTypes()
{
    static const QList<TurnType> types{
        {QStringLiteral("总钟"), QStringLiteral(" VarClock "), QStringLiteral("次数")},
        {QStringLiteral("点钟"), QStringLiteral(" VarNamedClock "), QStringLiteral("点钟|次数")},
        {QStringLiteral("加钟"), QStringLiteral(" VarAddClock "), QStringLiteral("加钟|次数")},
    };
    return types;
}

const QStringList& turnTypeNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const TurnType& t : turnTypes())
            n << t.name;
        return n;
    }();
    return names;
}

const TurnType* turnType(QStringView text)
{
    for (const TurnType& t : turnTypes())
        if (text == t.name)
            return &t;
    return nullptr;
}

const TurnType* turnTypeOfVariable(QStringView name)
{
    const QStringView bare = name.trimmed();
    for (const TurnType& t : turnTypes())
        if (bare.compare(QStringView(t.variable).trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const QStringList& operators()
{
    static const QStringList ops{QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"),
                                 QStringLiteral("<="), QStringLiteral("=")};
    return ops;
}

const QString& cardSalePlaceholder()
{
    static const QString s = QStringLiteral("售卡业绩");
    return s;
}

const QString& rateLabel()
{
    static const QString s = QStringLiteral("提成比例");
    return s;
}

const QString& cardSaleVariable()
{
    static const QString s = QStringLiteral(" VarMoney ");
    return s;
}

const QString& cardSaleField()
{
    static const QString s = QStringLiteral("售卡|业绩");
    return s;
}

std::optional<QString> countRuleLine(const CountFields& f)
{
    const auto c = fieldCondition(f.type, f.symbol1, f.num1, f.symbol2, f.num2, f.money);
    if (!c)
        return std::nullopt;
    return line(*c, f.typeCal, f.money);
}

std::optional<QString> cardRuleLine(const CardFields& f)
{
    const auto c = fieldCondition(cardSalePlaceholder(), f.symbol1, f.sale1, f.symbol2, f.sale2, f.rebate);
    if (!c)
        return std::nullopt;
    return line(*c, rateLabel(), f.rebate);
}

QString condition(const QList<Comparison>& comparisons)
{
    QString c;
    for (const Comparison& x : comparisons) {
        if (!c.isEmpty())
            c += kAnd;
        c += u'(' + x.subject + x.op + x.number + u')';
    }
    return c;
}

QString line(const QString& condition, const QString& label, const QString& value)
{
    return condition + u'\\' + label + u'\\' + value;
}

std::optional<Line> parse(QStringView text, const QStringList& subjects)
{
    QString bare = text.toString();
    bare.remove(u' ');
    const QStringList segments = bare.split(u'\\');
    if (segments.size() != 3)
        return std::nullopt;
    const QString& cond = segments[0];
    if (!cond.startsWith(u'(') || !cond.endsWith(u')') || cond.size() < 2)
        return std::nullopt;
    QStringList sorted = subjects;
    for (QString& s : sorted)
        s.remove(u' ');
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });

    const QStringView inner = QStringView(cond).mid(1, cond.size() - 2);
    const QString joint = u')' + kAnd + u'(';
    const qsizetype at = inner.indexOf(joint);
    QList<QStringView> parts{inner};
    if (at >= 0)
        parts = {inner.left(at), inner.mid(at + joint.size())};
    Line l;
    for (QStringView p : parts) {
        if (p.contains(u'(') || p.contains(u')'))
            return std::nullopt;
        l.comparisons.append(*comparison(p, sorted));
    }
    l.label = segments[1];
    l.value = segments[2];
    return l;
}

std::optional<Line> parseCountLine(QStringView line, QStringView judgingType)
{
    QStringList subjects = turnTypeNames();
    if (!judgingType.isEmpty())
        subjects.prepend(judgingType.toString());
    return parse(line, subjects);
}

std::optional<Line> parseCardLine(QStringView line)
{
    return parse(line, {cardSalePlaceholder()});
}

std::optional<ScriptParts> scriptParts(QStringView line, QStringView placeholder, QStringView variable)
{
    QString s = line.toString();
    if (!placeholder.isEmpty())
        s.replace(placeholder.toString(), variable.toString());
    s.remove(u' ');
    const QStringList parts = s.split(u'\\');
    if (parts.size() < 3)
        return std::nullopt;
    return ScriptParts{parts[0], parts[2]};
}

bool isNumber(QStringView text)
{
    const auto digits = [&](qsizetype from) {
        qsizetype i = from;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i;
    };
    const qsizetype whole = digits(0);
    if (whole == 0)
        return false;
    if (whole == text.size())
        return true;
    if (text[whole] != u'.')
        return false;
    const qsizetype end = digits(whole + 1);
    return end > whole + 1 && end == text.size();
}

} // namespace RuleLines
