#include "app/ScriptGenerator.h"

#include "app/RuleLines.h"
#include "platform/Error.h"

#include <QStringBuilder>
#include <span>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The fixed head of every commission script; each line is written with CR LF.
const char16_t* const kHeadLines[] = {
    u"//************************************************",
    u"//*******************阶梯提成脚本******************",
    u"//************************************************",
    u"//注意: 1.任何条件都不符合 阶梯提成为零",
    u"//      2.非技术人员请不要手工修改脚本",
    u"",
    u"Program CalFunction;",
    u"Var",
    u"  VarSex:string;",
    u"  "
    u"VarNamedClock,VarAddClock,VarClock,VarNamedMoney,VarNamedDeduct,VarMaxDeduct,VarSumDeduct,"
    u"VarDeductNamedClock,VarMoney,VarDeduct,VarAddMoney,VarAddDeduct,VarMonth:Currency;",
    u"  aNumber:Currency;",
    u"  aChar:string;",
    u"  function GetCurrency(aFieldName:string;out str:string;out cur:Currency):integer;",
    u"  Begin",
    u"    if cds.Locate('F_FIELDVARNAME',aFieldName,[]) then",
    u"    begin",
    u"      if cds.FieldByName('F_VARTYPE').AsString = '文字' then",
    u"      begin",
    u"        str := cds.FieldByName('F_VALUECHAR').AsString;",
    u"        Result := 1;",
    u"      end;",
    u"      if cds.FieldByName('F_VARTYPE').AsString = '数值' then",
    u"      begin",
    u"        cur := cds.FieldByName('F_VALUEDEC').AsCurrency;",
    u"        Result := 2;",
    u"      end;",
    u"    end",
    u"    else",
    u"      result := 0;",
    u"  end;",
    u"  function SetCurrency(aFieldName:string;aValue:Currency):boolean;",
    u"  Begin",
    u"    if cds.Locate('F_FIELDVARNAME',aFieldName,[]) then",
    u"    begin",
    u"      cds.edit;",
    u"      cds.FieldByName('F_VALUEDEC').AsCurrency := aValue;",
    u"      cds.post;",
    u"    end;",
    u"  end;",
    u"begin",
    u"  //取各字段的值",
    u"  if GetCurrency('VarNamedClock',aChar,aNumber) = 2 then ",
    u"    VarNamedClock := aNumber;",
    u"  if GetCurrency('VarAddClock',aChar,aNumber) = 2 then ",
    u"    VarAddClock := aNumber;",
    u"  if GetCurrency('VarClock',aChar,aNumber) = 2 then ",
    u"    VarClock := aNumber;",
    u"  if GetCurrency('VarNamedMoney',aChar,aNumber) = 2 then ",
    u"    VarNamedMoney := aNumber;",
    u"  if GetCurrency('VarNamedDeduct',aChar,aNumber) = 2 then ",
    u"    VarNamedDeduct := aNumber;",
    u"  if GetCurrency('VarMaxDeduct',aChar,aNumber) = 2 then ",
    u"    VarMaxDeduct := aNumber;",
    u"  if GetCurrency('VarSex',aChar,aNumber) = 1 then ",
    u"    VarSex := aChar;",
    u"  if GetCurrency('VarMoney',aChar,aNumber) = 2 then ",
    u"    VarMoney := aNumber;",
    u"  if GetCurrency('VarDeduct',aChar,aNumber) = 2 then ",
    u"    VarDeduct := aNumber;",
    u"  if GetCurrency('VarAddMoney',aChar,aNumber) = 2 then ",
    u"    VarAddMoney := aNumber;",
    u"  if GetCurrency('VarAddDeduct',aChar,aNumber) = 2 then ",
    u"    VarAddDeduct := aNumber;",
    u"  if GetCurrency('VarMonth',aChar,aNumber) = 2 then ",
    u"    VarMonth := aNumber;",
    u"",
    u"  VarSumDeduct := 0;",
    u"  VarDeductNamedClock := 0;",
    u"",
    u"  VarNamedClock := 0; ",
    u"  VarClock := 0; ",
    u"  VarAddClock := 0;",
    u"",
    u"  //计算开始",
    u"",
};

// The fixed foot: hands the two results back to the host.
const char16_t* const kFootLines[] = {
    u"",
    u"  SetCurrency('VarSumDeduct',VarSumDeduct);",
    u"  SetCurrency('VarDeductNamedClock',VarDeductNamedClock);",
    u"End.",
};

QString joinLines(std::span<const char16_t* const> lines)
{
    QString text;
    for (const char16_t* line : lines)
        text += QString::fromUtf16(line) + CRLF;
    return text;
}

// text as a string literal of the script: in single quotes, each quote inside doubled.
void appendLiteral(QString& out, const QString& text)
{
    out += u'\'';
    for (const QChar c : text) {
        if (c == u'\'')
            out += u'\'';
        out += c;
    }
    out += u'\'';
}

// Condition and value of a rule line as the generator writes them; throws for a line of fewer segments.
RuleLines::ScriptParts ruleParts(const QString& line, const QString& placeholder, const QString& variable)
{
    auto parts = RuleLines::scriptParts(line, placeholder, variable);
    if (!parts)
        throw platform::Error(QStringLiteral("规则行格式错误，应为\"条件\\标签\\数值\"三段：%1").arg(line));
    return *std::move(parts);
}

// One "if ... then begin ... end" per line, joined by "else ", closed by ";".
template <typename Statement>
void appendChain(QString& out, const QStringList& lines, const QString& placeholder, const QString& variable,
                 InputPart part, ScriptMap* map, Statement body)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const RuleLines::ScriptParts r = ruleParts(lines[i], placeholder, variable);
        if (i > 0)
            out += CRLF % QStringLiteral("else ");
        const qsizetype begin = out.size();
        out += QStringLiteral("if ") % r.condition % QStringLiteral(" then") % CRLF %
               QStringLiteral("begin") % CRLF;
        body(out, r.value);
        out += CRLF % QStringLiteral("end");
        if (map)
            map->append({part, int(i), begin, out.size()});
    }
    out += u';';
}

} // namespace

const QString& ScriptGenerator::HeadText()
{
    static const QString text = joinLines(kHeadLines);
    return text;
}

const QString& ScriptGenerator::FootText()
{
    static const QString text = joinLines(kFootLines);
    return text;
}

void ScriptGenerator::SetTypeVarNames(const QString& type, const QString& typeCal)
{
    if (const RuleLines::TurnType* t = RuleLines::turnType(type))
        cTypeIF = t->variable;
    if (const RuleLines::TurnType* t = RuleLines::turnType(typeCal))
        cTypeCal = t->variable;
}

void ScriptGenerator::appendSum(QString& out, const QString& variable, const QString& selectorText,
                                const QStringList& goods, InputPart part, ScriptMap* map) const
{
    if (goods.isEmpty())
        return;
    const RuleLines::TurnType* t = RuleLines::turnType(selectorText);
    const QString suffix = t ? t->suffix : QString();
    out += variable % QStringLiteral(" := ");
    for (qsizetype i = 0; i < goods.size(); ++i) {
        if (i > 0)
            out += CRLF % u'+';
        const qsizetype begin = out.size();
        out += QStringLiteral(" cdsMainData.FieldByName(");
        appendLiteral(out, goods[i] % u'|' % suffix);
        out += QStringLiteral(").AsCurrency");
        if (map)
            map->append({part, int(i), begin, out.size()});
    }
    out += u';';
}

void ScriptGenerator::appendRuleChain(QString& out, const ScriptInputs& in, ScriptMap* map) const
{
    if (in.rules.isEmpty())
        return;
    out += CRLF % CRLF;
    appendChain(out, in.rules, in.type, cTypeIF, InputPart::Rules, map,
                [&](QString& o, const QString& value) {
                    o += QStringLiteral("  VarSumDeduct := ") % cTypeCal % QStringLiteral("* (") % value %
                         QStringLiteral(");");
                });
}

void ScriptGenerator::appendCardRules(QString& out, const ScriptInputs& in, ScriptMap* map)
{
    cCardIF = RuleLines::cardSaleVariable();
    cCardCal = cCardIF % QStringLiteral(":= cdsMainData.FieldByName('") % RuleLines::cardSaleField() %
               QStringLiteral("').AsCurrency;");
    if (in.cardRules.isEmpty())
        return;
    const QString target =
        in.modelType ? QStringLiteral(" VarDeductNamedClock ") : QStringLiteral(" VarSumDeduct ");
    out += cCardCal % CRLF % CRLF;
    appendChain(out, in.cardRules, RuleLines::cardSalePlaceholder(), cCardIF, InputPart::CardRules, map,
                [&](QString& o, const QString& value) {
                    o += QStringLiteral("  ") % target % QStringLiteral(" := ") % cCardIF %
                         QStringLiteral("* (") % value % QStringLiteral(") + ") % target % u';';
                });
}

QString ScriptGenerator::GetIFSumScript(const ScriptInputs& in)
{
    SetTypeVarNames(in.type, in.typeCal);
    QString s;
    appendSum(s, cTypeIF, in.type, in.goodsIF, InputPart::GoodsIF, nullptr);
    return s;
}

QString ScriptGenerator::GetCalSumScript(const ScriptInputs& in) const
{
    QString s;
    appendSum(s, cTypeCal, in.typeCal, in.goodsCal, InputPart::GoodsCal, nullptr);
    return s;
}

QString ScriptGenerator::GetRuleScript(const ScriptInputs& in) const
{
    QString s;
    appendRuleChain(s, in, nullptr);
    return s;
}

QString ScriptGenerator::GetCardRuleScript(const ScriptInputs& in)
{
    QString s;
    appendCardRules(s, in, nullptr);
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
    out += HeadText() % CRLF;
    if (!in.rules.isEmpty()) {
        SetTypeVarNames(in.type, in.typeCal);
        appendSum(out, cTypeIF, in.type, in.goodsIF, InputPart::GoodsIF, map);
        out += CRLF % CRLF;
        appendSum(out, cTypeCal, in.typeCal, in.goodsCal, InputPart::GoodsCal, map);
        appendRuleChain(out, in, map);
    }
    if (!in.cardRules.isEmpty()) {
        out += CRLF % CRLF;
        appendCardRules(out, in, map);
        out += CRLF % CRLF;
    } else {
        appendCardRules(out, in, map); // sets the card-sale fields, writes nothing
    }
    out += CRLF % CRLF % CRLF % FootText();
}
