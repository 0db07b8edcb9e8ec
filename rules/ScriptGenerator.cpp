#include "rules/ScriptGenerator.h"

#include "platform/Error.h"
#include "rules/RuleLines.h"
#include "rules/TierBands.h"
#include "script/ScriptFrame.h"

#include <algorithm>
#include <optional>
#include <QStringBuilder>
#include <span>

namespace {

const QString CRLF = QStringLiteral("\r\n");

} // namespace

// The script as it is being generated: the text not yet handed on, and where it stands in the whole.
class ScriptOutput {
public:
    ScriptOutput(QString& text, ScriptMap* map, const std::function<void(QStringView)>* sink = nullptr)
        : text(text), m_map(map), m_sink(sink)
    {
    }

    QString& text;

    // Where the next character goes, counted from the start of the script.
    qsizetype position() const { return m_handedOn + text.size(); }
    // Records that the entry row of part wrote the characters from begin up to here.
    void wrote(InputPart part, qsizetype row, qsizetype begin)
    {
        if (m_map)
            m_map->append({part, int(row), begin, position()});
    }
    // Hands the text on once it holds a piece's worth (or at the end, all of it); the buffer keeps its
    // room for the next piece.
    void spill(bool all = false)
    {
        if (!m_sink || text.isEmpty() || (!all && text.size() < kPiece))
            return;
        (*m_sink)(text);
        m_handedOn += text.size();
        text.truncate(0);
    }

    static constexpr qsizetype kPiece = 16 * 1024;

private:
    ScriptMap* m_map;
    const std::function<void(QStringView)>* m_sink;
    qsizetype m_handedOn = 0;
};

namespace {

// Appends the concatenation b to s in s's room. QString's own += of a concatenation reallocates to twice
// the capacity as soon as the text passes half of it, even with room to spare, which would double the
// memory the whole script takes.
template <typename A, typename B> void add(QString& s, const QStringBuilder<A, B>& b)
{
    using Concatenation = QConcatenable<QStringBuilder<A, B>>;
    const qsizetype size = s.size();
    const qsizetype length = Concatenation::size(b);
    if (s.capacity() - size < length)
        s.reserve(std::max(size + length, 2 * s.capacity()));
    s.resize(size + length);
    QChar* at = s.data() + size;
    Concatenation::appendTo(b, at);
}

// The field name of a category, name "|" suffix, as a string literal of the script: in single quotes,
// each quote inside doubled.
void appendLiteral(QString& out, QStringView name, QStringView suffix)
{
    out += u'\'';
    for (const QStringView part : {name, QStringView(u"|"), suffix})
        for (const QChar c : part) {
            if (c == u'\'')
                out += u'\'';
            out += c;
        }
    out += u'\'';
}

// One "if ... then begin ... end" per line, joined by "else ", closed by ";". A progressive ladder's
// conditions are exclusive bands: each branch pays the full bands below as a constant and its own part,
// and the stretches that no band takes follow, paying the full bands below them.
template <typename Statement, typename Beyond>
void appendChain(ScriptOutput& out, const QStringList& lines, const QString& placeholder,
                 const QString& variable, InputPart part, const TierBands::Ladder* bands, Statement body,
                 Beyond beyond)
{
    RuleLines::ScriptParts r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!RuleLines::scriptParts(lines[i], placeholder, variable, r))
            throw platform::Error(
                QStringLiteral("规则行格式错误，应为\"条件\\标签\\数值\"三段：%1").arg(lines[i]));
        if (i > 0)
            add(out.text, CRLF % QStringLiteral("else "));
        const qsizetype begin = out.position();
        // Count bands are tested on the count as turn numbers: ">=100" holds from a count of 99 on.
        const QString shifted = bands && part == InputPart::Rules ? TierBands::scriptCondition(r.condition) : QString();
        const QString& condition = bands && part == InputPart::Rules ? shifted : r.condition;
        add(out.text, QStringLiteral("if ") % condition % QStringLiteral(" then") % CRLF %
                          QStringLiteral("begin") % CRLF);
        body(out.text, r.value, bands ? &bands->bands[i] : nullptr);
        add(out.text, CRLF % QStringLiteral("end"));
        out.wrote(part, i, begin);
        out.spill();
    }
    if (bands)
        for (const TierBands::Beyond& y : bands->beyond) {
            add(out.text, CRLF % QStringLiteral("else if ") % y.condition % QStringLiteral(" then") % CRLF %
                              QStringLiteral("begin") % CRLF);
            beyond(out.text, y.pay.toString());
            add(out.text, CRLF % QStringLiteral("end"));
            out.spill();
        }
    out.text += u';';
}

} // namespace

const QString& ScriptGenerator::HeadText()
{
    return ScriptFrame::head();
}

const QString& ScriptGenerator::FootText()
{
    return ScriptFrame::foot();
}

void ScriptGenerator::SetTypeVarNames(const QString& type, const QString& typeCal)
{
    if (const RuleLines::TurnType* t = RuleLines::turnType(type))
        cTypeIF = t->variable;
    if (const RuleLines::TurnType* t = RuleLines::turnType(typeCal))
        cTypeCal = t->variable;
}

void ScriptGenerator::appendSum(ScriptOutput& out, const QString& variable, const QString& selectorText,
                                const QStringList& goods, InputPart part) const
{
    if (goods.isEmpty())
        return;
    const RuleLines::TurnType* t = RuleLines::turnType(selectorText);
    const QString suffix = t ? t->suffix : QString();
    add(out.text, variable % QStringLiteral(" := "));
    for (qsizetype i = 0; i < goods.size(); ++i) {
        if (i > 0)
            add(out.text, CRLF % u'+');
        const qsizetype begin = out.position();
        if (goods[i].contains(u'\'') || suffix.contains(u'\'')) {
            out.text += QStringLiteral(" cdsMainData.FieldByName(");
            appendLiteral(out.text, goods[i], suffix);
            out.text += QStringLiteral(").AsCurrency");
        } else { // the usual name, in one append
            add(out.text, QStringLiteral(" cdsMainData.FieldByName('") % goods[i] % u'|' % suffix %
                              QStringLiteral("').AsCurrency"));
        }
        out.wrote(part, i, begin);
        out.spill();
    }
    out.text += u';';
}

void ScriptGenerator::appendRuleChain(ScriptOutput& out, const ScriptInputs& in) const
{
    if (in.rules.isEmpty())
        return;
    std::optional<TierBands::Ladder> bands;
    if (in.countKind == RuleLines::TierKind::Progressive)
        bands = TierBands::ladder(in.rules, InputPart::Rules, in.type, cTypeIF);
    add(out.text, CRLF % CRLF);
    appendChain(
        out, in.rules, in.type, cTypeIF, InputPart::Rules, bands ? &*bands : nullptr,
        [&](QString& o, const QString& value, const TierBands::Band* b) {
            if (b) // the full bands below, then this band's turns from its first on
                add(o, QStringLiteral("  VarSumDeduct := ") % b->below.toString() % QStringLiteral(" + (") %
                           cTypeCal % QStringLiteral("- ") % b->fromText % QStringLiteral(") * (") % value %
                           QStringLiteral(");"));
            else
                add(o, QStringLiteral("  VarSumDeduct := ") % cTypeCal % QStringLiteral("* (") % value %
                           QStringLiteral(");"));
        },
        [&](QString& o, const QString& pay) { add(o, QStringLiteral("  VarSumDeduct := ") % pay % u';'); });
}

void ScriptGenerator::appendCardRules(ScriptOutput& out, const ScriptInputs& in)
{
    cCardIF = RuleLines::cardSaleVariable();
    cCardCal = cCardIF % QStringLiteral(":= cdsMainData.FieldByName('") % RuleLines::cardSaleField() %
               QStringLiteral("').AsCurrency;");
    if (in.cardRules.isEmpty())
        return;
    const QString target =
        in.modelType ? QStringLiteral(" VarDeductNamedClock ") : QStringLiteral(" VarSumDeduct ");
    std::optional<TierBands::Ladder> bands;
    if (in.cardKind == RuleLines::TierKind::Progressive)
        bands = TierBands::ladder(in.cardRules, InputPart::CardRules, RuleLines::cardSalePlaceholder(), cCardIF);
    add(out.text, cCardCal % CRLF % CRLF);
    appendChain(
        out, in.cardRules, RuleLines::cardSalePlaceholder(), cCardIF, InputPart::CardRules,
        bands ? &*bands : nullptr,
        [&](QString& o, const QString& value, const TierBands::Band* b) {
            if (b)
                add(o, QStringLiteral("  ") % target % QStringLiteral(" := ") % b->below.toString() %
                           QStringLiteral(" + (") % cCardIF % QStringLiteral("- ") % b->fromText %
                           QStringLiteral(") * (") % value % QStringLiteral(") + ") % target % u';');
            else
                add(o, QStringLiteral("  ") % target % QStringLiteral(" := ") % cCardIF % QStringLiteral("* (") %
                           value % QStringLiteral(") + ") % target % u';');
        },
        [&](QString& o, const QString& pay) {
            add(o, QStringLiteral("  ") % target % QStringLiteral(" := ") % pay % QStringLiteral(" + ") %
                       target % u';');
        });
}

QString ScriptGenerator::GetIFSumScript(const ScriptInputs& in)
{
    SetTypeVarNames(in.type, in.typeCal);
    QString s;
    ScriptOutput out(s, nullptr);
    appendSum(out, cTypeIF, in.type, in.goodsIF, InputPart::GoodsIF);
    return s;
}

QString ScriptGenerator::GetCalSumScript(const ScriptInputs& in) const
{
    QString s;
    ScriptOutput out(s, nullptr);
    appendSum(out, cTypeCal, in.typeCal, in.goodsCal, InputPart::GoodsCal);
    return s;
}

QString ScriptGenerator::GetRuleScript(const ScriptInputs& in) const
{
    QString s;
    ScriptOutput out(s, nullptr);
    appendRuleChain(out, in);
    return s;
}

QString ScriptGenerator::GetCardRuleScript(const ScriptInputs& in)
{
    QString s;
    ScriptOutput out(s, nullptr);
    appendCardRules(out, in);
    return s;
}

QString ScriptGenerator::Generate(const ScriptInputs& in)
{
    QString script;
    GenerateInto(in, script);
    return script;
}

void ScriptGenerator::GenerateInto(const ScriptInputs& in, QString& out, ScriptMap* map)
{
    // A rule statement takes about a hundred characters: one allocation for the usual script.
    out.reserve(out.size() + HeadText().size() + FootText().size() +
                128 * (in.rules.size() + in.cardRules.size()) +
                64 * (in.goodsIF.size() + in.goodsCal.size()) + 256);
    ScriptOutput output(out, map);
    generate(in, output);
}

void ScriptGenerator::GenerateTo(const ScriptInputs& in, const std::function<void(QStringView)>& sink)
{
    QString piece;
    piece.reserve(ScriptOutput::kPiece + HeadText().size() + 1024);
    ScriptOutput output(piece, nullptr, &sink);
    generate(in, output);
    output.spill(true);
}

void ScriptGenerator::generate(const ScriptInputs& in, ScriptOutput& out)
{
    add(out.text, HeadText() % CRLF);
    if (!in.rules.isEmpty()) {
        SetTypeVarNames(in.type, in.typeCal);
        appendSum(out, cTypeIF, in.type, in.goodsIF, InputPart::GoodsIF);
        add(out.text, CRLF % CRLF);
        appendSum(out, cTypeCal, in.typeCal, in.goodsCal, InputPart::GoodsCal);
        appendRuleChain(out, in);
    }
    if (!in.cardRules.isEmpty()) {
        add(out.text, CRLF % CRLF);
        appendCardRules(out, in);
        add(out.text, CRLF % CRLF);
    } else {
        appendCardRules(out, in); // sets the card-sale fields, writes nothing
    }
    add(out.text, CRLF % CRLF % CRLF % FootText());
}
