/*
 * Supplies the fixed text that goes before and after the calculation of a script. Two tables of
 * lines are joined into strings on first use, and head and foot then hand out the same strings on
 * each call. The texts depend on each other: the head declares the variables and SetCurrency, and
 * opens the main block that the foot closes with "End.".
 */
#include "script/ScriptFrame.h"

#include <span>

namespace ScriptFrame {

namespace {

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
    // Each entry is read up to its terminating null, and the line break follows the last line too,
    // so text appended afterwards starts on a line of its own. The entries "" and "End." give an
    // empty line and then "End.", both ended by CR LF.
    QString text;
    for (const char16_t* line : lines)
        text += QString::fromUtf16(line) + QStringLiteral("\r\n");
    return text;
}

} // namespace

const QString& head()
{
    // Built once, on the first call, and C++ makes that safe across threads; the reference stays
    // valid until the program ends. In the text, an input is assigned only when GetCurrency
    // reports the matching kind, 2 for a number or 1 for a text. VarNamedClock, VarClock and
    // VarAddClock are then set back to 0, so the calculation never sees the host's values for
    // them.
    static const QString text = joinLines(kHeadLines);
    return text;
}

const QString& foot()
{
    // Shared in the same way as the head. The first entry is empty, so a blank line separates the
    // calculation from the two SetCurrency calls, provided the calculation ends with a line break.
    static const QString text = joinLines(kFootLines);
    return text;
}

} // namespace ScriptFrame
