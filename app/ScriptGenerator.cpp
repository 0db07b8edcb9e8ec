#include "app/ScriptGenerator.h"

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

struct TurnType {
    QString variable; // with one blank on each side, as it goes into the script
    QString suffix;   // what follows the category name in a field name
};

// The script names of a turn type, or nullptr for a text that names none.
const TurnType* turnType(const QString& text)
{
    static const TurnType total{QStringLiteral(" VarClock "), QStringLiteral("次数")};
    static const TurnType named{QStringLiteral(" VarNamedClock "), QStringLiteral("点钟|次数")};
    static const TurnType added{QStringLiteral(" VarAddClock "), QStringLiteral("加钟|次数")};
    if (text == u"总钟")
        return &total;
    if (text == u"点钟")
        return &named;
    if (text == u"加钟")
        return &added;
    return nullptr;
}

// text as a string literal of the script: in single quotes, each quote inside doubled.
QString scriptLiteral(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// variable := the sum of the categories' fields; empty for no categories.
QString sumScript(const QString& variable, const QString& selectorText, const QStringList& goods)
{
    if (goods.isEmpty())
        return {};
    const TurnType* t = turnType(selectorText);
    const QString suffix = t ? t->suffix : QString();
    QString s = variable + QStringLiteral(" := ");
    for (qsizetype i = 0; i < goods.size(); ++i) {
        const QString field = scriptLiteral(goods[i] + u'|' + suffix);
        if (i == 0)
            s += QStringLiteral(" cdsMainData.FieldByName(") + field + QStringLiteral(").AsCurrency");
        else
            s += CRLF + QStringLiteral("+ cdsMainData.FieldByName(") + field + QStringLiteral(").AsCurrency");
    }
    return s + u';';
}

struct Rule {
    QString condition;
    QString value;
};

// Condition and value of a rule line: the placeholder becomes the variable, blanks go, then the
// line splits at "\" into condition, label and value.
Rule parseRule(const QString& line, const QString& placeholder, const QString& variable)
{
    QString s = line;
    if (!placeholder.isEmpty())
        s.replace(placeholder, variable);
    s.remove(u' ');
    const QStringList parts = s.split(u'\\');
    if (parts.size() < 3)
        throw platform::Error(QStringLiteral("规则行格式错误，应为\"条件\\标签\\数值\"三段：%1").arg(line));
    return {parts[0], parts[2]};
}

// One "if ... then begin ... end" per line, joined by "else ", closed by ";".
template <typename Statement>
QString chain(const QStringList& lines, const QString& placeholder, const QString& variable, Statement body)
{
    QString s;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Rule r = parseRule(lines[i], placeholder, variable);
        if (i > 0)
            s += CRLF + QStringLiteral("else ");
        s += QStringLiteral("if ") + r.condition + QStringLiteral(" then") + CRLF + QStringLiteral("begin") +
             CRLF + body(r.value) + CRLF + QStringLiteral("end");
    }
    return s + u';';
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
    if (const TurnType* t = turnType(type))
        cTypeIF = t->variable;
    if (const TurnType* t = turnType(typeCal))
        cTypeCal = t->variable;
}

QString ScriptGenerator::GetIFSumScript(const ScriptInputs& in)
{
    SetTypeVarNames(in.type, in.typeCal);
    return sumScript(cTypeIF, in.type, in.goodsIF);
}

QString ScriptGenerator::GetCalSumScript(const ScriptInputs& in) const
{
    return sumScript(cTypeCal, in.typeCal, in.goodsCal);
}

QString ScriptGenerator::GetRuleScript(const ScriptInputs& in) const
{
    if (in.rules.isEmpty())
        return {};
    const QString amount = QStringLiteral("  VarSumDeduct := ") + cTypeCal + QStringLiteral("* (");
    return CRLF + CRLF + chain(in.rules, in.type, cTypeIF, [&](const QString& value) -> QString {
               return amount + value + QStringLiteral(");");
           });
}

QString ScriptGenerator::GetCardRuleScript(const ScriptInputs& in)
{
    cCardIF = QStringLiteral(" VarMoney ");
    cCardCal = QStringLiteral(" VarMoney := cdsMainData.FieldByName('售卡|业绩').AsCurrency;");
    if (in.cardRules.isEmpty())
        return {};
    const QString target =
        in.modelType ? QStringLiteral(" VarDeductNamedClock ") : QStringLiteral(" VarSumDeduct ");
    // arg() rather than a "+" chain, on which GCC 12 gives a false -Wstringop-overflow.
    const QString amount = QStringLiteral("  %1 := %2* (").arg(target, cCardIF);
    return cCardCal + CRLF + CRLF +
           chain(in.cardRules, QStringLiteral("售卡业绩"), cCardIF, [&](const QString& value) -> QString {
               return amount + value + QStringLiteral(") + ") + target + u';';
           });
}

QString ScriptGenerator::Generate(const ScriptInputs& in)
{
    QString body;
    if (!in.rules.isEmpty()) {
        SetTypeVarNames(in.type, in.typeCal);
        body = GetIFSumScript(in) + CRLF + CRLF + GetCalSumScript(in) + GetRuleScript(in);
    }
    const QString card = GetCardRuleScript(in);
    if (!card.isEmpty())
        body += CRLF + CRLF + card + CRLF + CRLF;
    return HeadText() + CRLF + body + CRLF + CRLF + CRLF + FootText();
}
