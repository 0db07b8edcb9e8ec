#pragma once

#include "rules/RuleLines.h"

#include <functional>
#include <QList>
#include <QString>
#include <QStringList>

// What the window holds when the script is generated.
struct ScriptInputs {
    QString type;           // text of the judging type selector
    QString typeCal;        // text of the calculation type selector
    QStringList goodsIF;    // judging-side categories, in list order
    QStringList goodsCal;   // calculation-side categories
    QStringList rules;      // count rule lines
    QStringList cardRules;  // card-sale rule lines
    bool modelType = false; // card-sale commission counted apart, into VarDeductNamedClock
    RuleLines::TierKind countKind = RuleLines::TierKind::Reached; // how the count rules pay
    RuleLines::TierKind cardKind = RuleLines::TierKind::Reached;  // how the card-sale rules pay

    bool operator==(const ScriptInputs&) const = default;
};

// The parts of the window's inputs, to say where a statement or a problem comes from.
enum class InputPart { Type, TypeCal, GoodsIF, GoodsCal, Rules, CardRules, ModelType };

// The kind of the rule list part (Rules or CardRules) of in.
inline RuleLines::TierKind tierKindOf(const ScriptInputs& in, InputPart part)
{
    return part == InputPart::CardRules ? in.cardKind : in.countKind;
}

// The characters [begin, end) of a generated script that one entry of the inputs wrote.
struct ScriptSpan {
    InputPart part;
    int index; // row in its list
    qsizetype begin;
    qsizetype end;
};
using ScriptMap = QList<ScriptSpan>;

class ScriptOutput;

// Turns the operator's rules into the commission script. Keeps the type variables of the last
// generation: a selector text that names no turn type leaves its variable as it was.
class ScriptGenerator {
public:
    // The whole script: fixed head, generated statements, fixed foot, every line ended by CR LF.
    // Throws platform::Error naming a rule line that doesn't split into condition, label and value.
    QString Generate(const ScriptInputs& in);
    // Appends the whole script to out, growing it in place; when map is given, records there which entry
    // wrote which characters. Throws as Generate, leaving out with the part appended so far.
    void GenerateInto(const ScriptInputs& in, QString& out, ScriptMap* map = nullptr);
    // Generates the whole script in pieces of some ten thousand characters, handing each to sink as soon
    // as it is complete, so that the whole text never exists at once. Throws as Generate, or what sink
    // throws; sink has then received a part of the script.
    void GenerateTo(const ScriptInputs& in, const std::function<void(QStringView)>& sink);

    // Sets cTypeIF and cTypeCal from the two selector texts.
    void SetTypeVarNames(const QString& type, const QString& typeCal);
    // Runs SetTypeVarNames, then gives the judging-side sum statement (empty for no categories).
    QString GetIFSumScript(const ScriptInputs& in);
    // The calculation-side sum statement (empty for no categories).
    QString GetCalSumScript(const ScriptInputs& in) const;
    // The count rule chain with its leading blank lines and closing ";", or empty for no lines. Throws as
    // Generate.
    QString GetRuleScript(const ScriptInputs& in) const;
    // The card-sale load statement and chain with its closing ";", or empty for no lines. Throws as Generate.
    QString GetCardRuleScript(const ScriptInputs& in);

    // The fixed head, each line ended by CR LF.
    static const QString& HeadText();
    // The fixed foot, each line ended by CR LF.
    static const QString& FootText();

    // Variable of the judging type, as the last generation set it.
    const QString& typeIF() const { return cTypeIF; }
    // Variable of the calculation type.
    const QString& typeCal() const { return cTypeCal; }

private:
    void generate(const ScriptInputs& in, ScriptOutput& out);
    void appendSum(ScriptOutput& out, const QString& variable, const QString& selectorText,
                   const QStringList& goods, InputPart part) const;
    void appendRuleChain(ScriptOutput& out, const ScriptInputs& in) const;
    void appendCardRules(ScriptOutput& out, const ScriptInputs& in);

    QString cTypeIF;
    QString cTypeCal;
    QString cCardIF;
    QString cCardCal;
};
