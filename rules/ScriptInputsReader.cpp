#include "rules/ScriptInputsReader.h"

#include "rules/RuleLines.h"
#include "rules/ScriptFile.h"
#include "rules/TierBands.h"
#include "platform/Error.h"

#include <algorithm>
#include <QFile>
#include <QRegularExpression>
#include <QStringBuilder>

namespace ScriptInputsReader {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The line (1-based) that holds position at.
int lineAt(const QString& text, qsizetype at)
{
    return int(QStringView(text).left(at).count(u'\n')) + 1;
}

QString lineText(const QString& text, int line)
{
    const QStringList lines = text.split(u'\n');
    QString l = lines.value(line - 1);
    l.remove(u'\r');
    return l.size() > 80 ? l.left(80) + QStringLiteral("…") : l;
}

[[noreturn]] void differs(const QString& text, int line, const QString& expected = QString())
{
    QString message = QStringLiteral("这不是阶梯生成器写出的脚本，没有读入：第%1行“%2”与生成器写的不同")
                          .arg(line)
                          .arg(lineText(text, line));
    if (!expected.isNull())
        message += QStringLiteral("（生成器写的是“%1”）").arg(expected);
    throw platform::Error(message + u'。');
}

// The first line where text and builder differ, named in the error.
[[noreturn]] void firstDifference(const QString& text, const QString& builder)
{
    const QStringList a = text.split(u'\n'), b = builder.split(u'\n');
    int line = 0;
    while (line < a.size() && line < b.size() && a[line] == b[line])
        ++line;
    QString expected = b.value(line);
    if (line < a.size() && line < b.size() &&
        QString(a[line]).remove(u'\r') == QString(expected).remove(u'\r'))
        expected = QStringLiteral("同样的文字，但行尾应是 CR LF");
    differs(text, line + 1, line < b.size() ? expected.remove(u'\r') : QStringLiteral("（文件结尾）"));
}

// A cursor over the generated statements between head and foot.
class Body {
public:
    Body(const QString& text, qsizetype begin, qsizetype end) : m_text(text), m_at(begin), m_end(end) {}

    bool atEnd() const { return m_at == m_end; }
    bool at(const QString& s) const
    {
        return m_at + s.size() <= m_end && QStringView(m_text).mid(m_at, s.size()) == s;
    }
    void expect(const QString& s)
    {
        if (!at(s)) {
            // Name the line of the first character that differs.
            qsizetype k = 0;
            while (k < s.size() && m_at + k < m_end && m_text[m_at + k] == s[k])
                ++k;
            m_at += k;
            fail();
        }
        m_at += s.size();
    }
    // The text up to (not including) the next terminator within the same line.
    QString until(const QString& terminator)
    {
        const qsizetype found = m_text.indexOf(terminator, m_at);
        const qsizetype lineEnd = m_text.indexOf(u'\n', m_at);
        if (found < 0 || found + terminator.size() > m_end ||
            (lineEnd >= 0 && lineEnd < found && !terminator.contains(u'\n')))
            fail();
        const QString s = m_text.mid(m_at, found - m_at);
        m_at = found;
        return s;
    }
    // A string literal of the script.
    QString literal()
    {
        expect(QStringLiteral("'"));
        QString s;
        while (m_at < m_end) {
            const QChar c = m_text[m_at];
            if (c == u'\r' || c == u'\n')
                break;
            ++m_at;
            if (c != u'\'') {
                s += c;
                continue;
            }
            if (m_at < m_end && m_text[m_at] == u'\'') {
                s += c;
                ++m_at;
                continue;
            }
            return s;
        }
        fail();
    }
    [[noreturn]] void fail() const { differs(m_text, lineAt(m_text, m_at)); }
    qsizetype position() const { return m_at; }

private:
    const QString& m_text;
    qsizetype m_at;
    const qsizetype m_end;
};

struct Sum {
    bool present = false;
    QString variable;
    QStringList fields;
    qsizetype at = 0;
};

// "variable := cdsMainData.FieldByName('…').AsCurrency {CR LF + …};", or nothing.
Sum readSum(Body& b)
{
    Sum s;
    s.at = b.position();
    if (b.at(CRLF))
        return s;
    s.present = true;
    s.variable = b.until(QStringLiteral(" := "));
    b.expect(QStringLiteral(" := "));
    const QString open = QStringLiteral(" cdsMainData.FieldByName(");
    const QString close = QStringLiteral(").AsCurrency");
    b.expect(open);
    s.fields << b.literal();
    b.expect(close);
    while (b.at(CRLF % u'+')) {
        b.expect(CRLF % u'+' % open);
        s.fields << b.literal();
        b.expect(close);
    }
    b.expect(QStringLiteral(";"));
    return s;
}

// The categories of a sum's field names, which end in "|" and the suffix of type.
QStringList categories(const Body& b, const Sum& s, const QString& type)
{
    const RuleLines::TurnType* t = RuleLines::turnType(type);
    const QString tail = u'|' + (t ? t->suffix : QString());
    QStringList goods;
    for (const QString& f : s.fields) {
        if (!f.endsWith(tail))
            b.fail();
        goods << f.chopped(tail.size());
    }
    return goods;
}

// The selector text that a variable of the script stands for; "" for one that names no turn type.
QString typeOf(const QString& variable)
{
    const RuleLines::TurnType* t = RuleLines::turnTypeOfVariable(variable);
    return t ? t->name : QString();
}

struct Statement {
    QString condition;
    QString amount; // the calculation variable, or the card-sale target
    QString value;
    bool beyond = false; // a stretch of a progressive ladder that no band takes: no rule line of its own
};

// What a progressive branch assigns after "... := ": the full bands below, the part from where the band
// starts, at its value ("594 + ( VarClock - 99) * (8)"); or, beyond the bands, the full bands alone
// ("1394"). tail: what follows the value (");" for counts, ") + target;" for card sales).
struct Progressive {
    bool band = false;
    bool beyond = false;
    QString variable;
    QString value;
};
Progressive progressive(const QString& assigned, const QString& tail, const QString& beyondTail)
{
    static const QRegularExpression band(QStringLiteral(R"(^[0-9.]+ \+ \((.*)- [0-9.]+\) \* \((.*)$)"));
    static const QRegularExpression constant(QStringLiteral(R"(^[0-9.]+)"));
    Progressive p;
    if (const auto m = band.match(assigned); m.hasMatch() && m.captured(2).endsWith(tail)) {
        p.band = true;
        p.variable = m.captured(1);
        p.value = m.captured(2).chopped(tail.size());
    } else if (const auto c = constant.match(assigned); c.hasMatch() && assigned.mid(c.capturedEnd()) == beyondTail) {
        p.beyond = true;
    }
    return p;
}

// The rest of the current line.
QString restOfLine(Body& b)
{
    return b.until(CRLF);
}

void readCountBlock(Body& b, ScriptInputs& in)
{
    const Sum judging = readSum(b);
    b.expect(CRLF % CRLF);
    const Sum calculating = readSum(b);
    b.expect(CRLF % CRLF);
    QList<Statement> chain;
    while (true) {
        Statement s;
        b.expect(QStringLiteral("if "));
        s.condition = b.until(QStringLiteral(" then"));
        b.expect(QStringLiteral(" then") % CRLF % QStringLiteral("begin") % CRLF %
                 QStringLiteral("  VarSumDeduct := "));
        const QString assigned = restOfLine(b);
        // A progressive branch starts with the pay of the bands below, a number; the other kind with the
        // calculation variable.
        const Progressive p = progressive(assigned, QStringLiteral(");"), QStringLiteral(";"));
        if (p.band || p.beyond) {
            if (chain.isEmpty())
                in.countKind = RuleLines::TierKind::Progressive;
            else if (in.countKind != RuleLines::TierKind::Progressive)
                b.fail();
            s.amount = p.variable;
            s.value = p.value;
            s.beyond = p.beyond;
            s.condition = TierBands::ruleCondition(s.condition);
        } else {
            if (in.countKind == RuleLines::TierKind::Progressive || !assigned.endsWith(QStringLiteral(");")))
                b.fail();
            const qsizetype times = assigned.indexOf(QStringLiteral("* ("));
            if (times < 0)
                b.fail();
            s.amount = assigned.left(times);
            s.value = assigned.mid(times + 3).chopped(2);
        }
        b.expect(CRLF % QStringLiteral("end"));
        chain << s;
        if (!b.at(CRLF % QStringLiteral("else ")))
            break;
        b.expect(CRLF % QStringLiteral("else "));
    }
    b.expect(QStringLiteral(";"));
    // The stretches beyond the bands follow from the bands: no rule lines of their own.
    while (!chain.isEmpty() && chain.last().beyond)
        chain.removeLast();
    if (chain.isEmpty() || std::any_of(chain.begin(), chain.end(), [](const Statement& s) { return s.beyond; }))
        b.fail();

    // The judging type shows in its sum's variable, else in the conditions.
    in.type = RuleLines::turnTypeNames().first();
    if (judging.present) {
        in.type = typeOf(judging.variable);
    } else {
        bool found = false;
        for (const Statement& s : chain) {
            for (const RuleLines::TurnType& t : RuleLines::turnTypes()) {
                if (!found && s.condition.contains(QStringView(t.variable).trimmed())) {
                    in.type = t.name;
                    found = true;
                }
            }
        }
    }
    in.typeCal = typeOf(calculating.present ? calculating.variable : chain.first().amount);
    in.goodsIF = judging.present ? categories(b, judging, in.type) : QStringList();
    in.goodsCal = calculating.present ? categories(b, calculating, in.typeCal) : QStringList();
    const RuleLines::TurnType* t = RuleLines::turnType(in.type);
    for (const Statement& s : chain) {
        QString condition = s.condition;
        if (t)
            condition.replace(QStringView(t->variable).trimmed().toString(), t->name);
        in.rules << RuleLines::line(condition, in.typeCal, s.value);
    }
}

void readCardBlock(Body& b, ScriptInputs& in)
{
    const QString variable = RuleLines::cardSaleVariable();
    b.expect(variable % QStringLiteral(":= cdsMainData.FieldByName('") % RuleLines::cardSaleField() %
             QStringLiteral("').AsCurrency;") % CRLF % CRLF);
    const QString apart = QStringLiteral(" VarDeductNamedClock "),
                  together = QStringLiteral(" VarSumDeduct ");
    bool first = true;
    bool beyond = false; // past the bands of a progressive ladder
    while (true) {
        b.expect(QStringLiteral("if "));
        QString condition = b.until(QStringLiteral(" then"));
        b.expect(QStringLiteral(" then") % CRLF % QStringLiteral("begin") % CRLF % QStringLiteral("  "));
        // The target tells the check box; every statement must agree.
        const bool isApart = b.at(apart % QStringLiteral(" := "));
        if (!first && isApart != in.modelType)
            b.fail();
        in.modelType = isApart;
        const QString& target = isApart ? apart : together;
        b.expect(target % QStringLiteral(" := "));
        const QString assigned = restOfLine(b);
        const Progressive p =
            progressive(assigned, QStringLiteral(") + ") % target % u';', QStringLiteral(" + ") % target % u';');
        const bool progressiveKind = p.band || p.beyond;
        if (first)
            in.cardKind = progressiveKind ? RuleLines::TierKind::Progressive : RuleLines::TierKind::Reached;
        else if (progressiveKind != (in.cardKind == RuleLines::TierKind::Progressive) || (beyond && p.band))
            b.fail();
        first = false;
        QString value;
        if (progressiveKind) {
            beyond = p.beyond;
            value = p.value;
        } else {
            const QString start = variable % QStringLiteral("* ("), end = QStringLiteral(") + ") % target % u';';
            if (!assigned.startsWith(start) || !assigned.endsWith(end))
                b.fail();
            value = assigned.mid(start.size(), assigned.size() - start.size() - end.size());
        }
        b.expect(CRLF % QStringLiteral("end"));
        condition.replace(QStringView(variable).trimmed().toString(), RuleLines::cardSalePlaceholder());
        if (!beyond)
            in.cardRules << RuleLines::line(condition, RuleLines::rateLabel(), value);
        if (!b.at(CRLF % QStringLiteral("else ")))
            break;
        b.expect(CRLF % QStringLiteral("else "));
    }
    b.expect(QStringLiteral(";") % CRLF % CRLF);
}

} // namespace

ScriptInputs fromText(const QString& text)
{
    const QString head = ScriptGenerator::HeadText() % CRLF;
    const QString tail = CRLF % CRLF % CRLF % ScriptGenerator::FootText();
    if (!text.startsWith(head))
        firstDifference(text, head);
    const qsizetype foot = text.indexOf(tail, head.size() - 2);
    if (foot >= 0 && foot + tail.size() < text.size())
        differs(text, lineAt(text, foot + tail.size()), QStringLiteral("（文件结尾）"));
    if (text.size() < head.size() + tail.size() || !text.endsWith(tail)) {
        // Name the line from the end on that breaks the foot.
        const QStringList a = text.split(u'\n'), b = tail.split(u'\n');
        qsizetype i = 0;
        while (i < a.size() && i < b.size() && a[a.size() - 1 - i] == b[b.size() - 1 - i])
            ++i;
        differs(text, int(a.size() - i), QString(b.value(b.size() - 1 - i)).remove(u'\r'));
    }

    ScriptInputs in;
    in.type = in.typeCal = RuleLines::turnTypeNames().first();
    Body b(text, head.size(), text.size() - tail.size());
    const QString cardStart = CRLF % CRLF % RuleLines::cardSaleVariable() % QStringLiteral(":=");
    if (!b.atEnd() && !b.at(cardStart)) {
        readCountBlock(b, in);
    }
    if (!b.atEnd()) {
        b.expect(CRLF % CRLF);
        readCardBlock(b, in);
    }
    if (!b.atEnd())
        b.fail();

    // What was read must give the script again, character for character.
    ScriptGenerator g;
    const QString again = g.Generate(in);
    if (again != text)
        firstDifference(text, again);
    return in;
}

ScriptInputs fromBytes(const QByteArray& bytes, int codePage)
{
    return fromText(ScriptFile::decode(bytes, codePage));
}

ScriptInputs fromFile(const QString& path, int codePage)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("无法读取文件“%1”：%2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFile::NoError)
        throw platform::Error(QStringLiteral("无法读取文件“%1”：%2").arg(path, f.errorString()));
    return fromBytes(bytes, codePage);
}

} // namespace ScriptInputsReader
