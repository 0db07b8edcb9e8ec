#include "rules/RuleLines.h"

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

// "S op N" with the subject the longest of subjects (blanks removed) that text starts with or, failing
// that, the letters in front.
Comparison comparison(QStringView text, const QStringList& subjects)
{
    Comparison c;
    qsizetype length = -1;
    for (const QString& s : subjects) {
        const QString bare = s.contains(u' ') ? QString(s).remove(u' ') : s;
        if (!bare.isEmpty() && bare.size() > length && text.startsWith(bare)) {
            c.subject = bare;
            length = bare.size();
        }
    }
    if (length < 0) {
        qsizetype n = 0;
        while (n < text.size() && (text[n].isLetter() || text[n] == u'_'))
            ++n;
        c.subject = text.left(n).toString();
    }
    const QStringView rest = text.mid(c.subject.size());
    qsizetype n = 0;
    while (n < rest.size() && !isDigitOrPoint(rest[n]))
        ++n;
    // One of the operators, as it usually is, shares that text instead of holding a copy.
    const QStringView op = rest.left(n);
    const QStringList& known = operators();
    const auto shared = std::find(known.begin(), known.end(), op);
    c.op = shared != known.end() ? *shared : op.toString();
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
    const qsizetype first = bare.indexOf(u'\\');
    const qsizetype second = first < 0 ? -1 : bare.indexOf(u'\\', first + 1);
    if (second < 0 || bare.indexOf(u'\\', second + 1) >= 0)
        return std::nullopt; // not three segments
    const QStringView cond = QStringView(bare).left(first);
    if (cond.size() < 2 || !cond.startsWith(u'(') || !cond.endsWith(u')'))
        return std::nullopt;

    const QStringView inner = cond.mid(1, cond.size() - 2);
    static const QString joint = u')' + kAnd + u'(';
    const qsizetype at = inner.indexOf(joint);
    const QStringView parts[] = {at >= 0 ? inner.left(at) : inner,
                                 at >= 0 ? inner.mid(at + joint.size()) : QStringView()};
    Line l;
    l.comparisons.reserve(at >= 0 ? 2 : 1);
    for (int k = 0; k < (at >= 0 ? 2 : 1); ++k) {
        if (parts[k].contains(u'(') || parts[k].contains(u')'))
            return std::nullopt;
        l.comparisons.append(comparison(parts[k], subjects));
    }
    const QStringView label = QStringView(bare).mid(first + 1, second - first - 1);
    const QStringList& types = turnTypeNames();
    const auto type = std::find(types.begin(), types.end(), label);
    l.label = type != types.end() ? *type : label == rateLabel() ? rateLabel() : label.toString();
    l.value = bare.mid(second + 1);
    return l;
}

std::optional<Line> parseCountLine(QStringView line, QStringView judgingType)
{
    // A judging type among the names is matched as that name: the list, and the subjects read, are
    // shared rather than copied per line.
    const QStringList& names = turnTypeNames();
    if (judgingType.isEmpty() || names.contains(judgingType))
        return parse(line, names);
    QStringList subjects = names;
    subjects.prepend(judgingType.toString());
    return parse(line, subjects);
}

std::optional<Line> parseCardLine(QStringView line)
{
    return parse(line, {cardSalePlaceholder()});
}

std::optional<ScriptParts> scriptParts(QStringView line, QStringView placeholder, QStringView variable)
{
    ScriptParts parts;
    if (!scriptParts(line, placeholder, variable, parts))
        return std::nullopt;
    return parts;
}

bool scriptParts(QStringView line, QStringView placeholder, QStringView variable, ScriptParts& parts)
{
    // One pass over the line, as replacing, removing the blanks and splitting would do one after another:
    // only the first and third segment are kept, copied in runs. The generator runs this for every rule
    // line; resizing to nothing keeps the texts' room, so a caller that passes the same parts allocates
    // once.
    parts.condition.resize(0);
    parts.value.resize(0);
    qsizetype segment = 0;
    const auto put = [&](QStringView text) {
        qsizetype run = 0;
        for (qsizetype k = 0; k <= text.size(); ++k) {
            if (k < text.size() && text[k] != u' ' && text[k] != u'\\')
                continue;
            if (k > run) {
                if (segment == 0)
                    parts.condition.append(text.sliced(run, k - run));
                else if (segment == 2)
                    parts.value.append(text.sliced(run, k - run));
            }
            if (k < text.size() && text[k] == u'\\')
                ++segment;
            run = k + 1;
        }
    };
    // Rule lines are short: a plain scan beats the general search's set-up.
    const auto find = [&](qsizetype from) -> qsizetype {
        if (placeholder.isEmpty())
            return -1;
        for (qsizetype i = from; i + placeholder.size() <= line.size(); ++i)
            if (line[i] == placeholder.front() && line.sliced(i, placeholder.size()) == placeholder)
                return i;
        return -1;
    };
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype next = find(i);
        put(line.sliced(i, (next < 0 ? line.size() : next) - i));
        if (next < 0)
            break;
        put(variable);
        i = next + placeholder.size();
    }
    return segment >= 2;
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

const QList<TierKind>& tierKinds()
{
    static const QList<TierKind> kinds{TierKind::Reached, TierKind::Progressive};
    return kinds;
}

const QString& tierKindName(TierKind kind)
{
    static const QString reached = QStringLiteral("按达到的档全额计算");
    static const QString progressive = QStringLiteral("超额累进");
    return kind == TierKind::Progressive ? progressive : reached;
}

} // namespace RuleLines
