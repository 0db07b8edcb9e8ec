#pragma once

#include "rules/ScriptGenerator.h"

#include <QList>
#include <QString>
#include <QStringList>

// What differs between two commission schemes (the window's inputs of two scripts), in the rule sheet's
// words: the one home of those words for the 生成阶梯 box, the history window and quandel-check --diff.
// Only what changes the pay counts: the order of a side's categories doesn't, a tier's order does (the
// first tier that holds applies). A plain value.
class SchemeChanges {
public:
    // What part of the scheme a change is in. A new part is a new value here and a case in the words of
    // Change::text().
    enum class Area {
        Judging,       // the judging side: its turn type and categories
        Calculation,   // the calculation side
        CountKind,     // how the count tiers pay: 按达到的档全额计算 or 超额累进
        CountTier,     // a tier of the count rules
        CardKind,      // how the card-sale tiers pay
        CardTier,      // a tier of the card-sale rules
        CardSaleApart, // the check box 售卡单独统计
    };
    enum class What { Added, Removed, Changed };

    struct Change {
        Area area;
        What what;
        int tier = 0;   // the tier's number, from 1: the new scheme's, the old one's for Removed; 0 elsewhere
        QString before; // the old words (empty for Added)
        QString after;  // the new words (empty for Removed)

        // The line: "钟数阶梯第2档：每钟 8 元 → 每钟 10 元", "售卡阶梯新增第3档：…". Never throws.
        QString text() const;
        bool operator==(const Change&) const = default;
    };

    // The changes from old to now. Never throws.
    static SchemeChanges between(const ScriptInputs& old, const ScriptInputs& now);

    // Every change, in the order of the rule sheet: the sides, the count kind and tiers, the card-sale kind
    // and tiers, the check box.
    const QList<Change>& changes() const { return m_changes; }
    // Whether both schemes pay every member the same: no change.
    bool paysSame() const { return m_changes.isEmpty(); }
    // Whether the inputs are the same: the script written would be the same file.
    bool sameInputs() const { return m_sameInputs; }
    // Whether old had tiers and now has none: every member's tier commission would be 0.
    bool dropsEveryTier() const { return m_dropsEveryTier; }

    // The changes one a line, and "钟数阶梯：不变" or "售卡阶梯：不变" for a part without any; for schemes
    // that pay the same, a line that says so first. Never throws.
    QStringList lines() const;

    // The tiers of in: "钟数阶梯 2 档，售卡阶梯 1 档", or "没有阶梯". Never throws.
    static QString tierCount(const ScriptInputs& in);
    // The number of tiers of in, both lists.
    static int tiers(const ScriptInputs& in) { return int(in.rules.size() + in.cardRules.size()); }
    // The words of a scheme that drops every tier: "…所有员工的阶梯提成都会是 0…".
    static QString everyTierDropped();
    // What the box says when the inputs are the same: the file would be the same.
    static QString sameFile();

private:
    QList<Change> m_changes;
    bool m_sameInputs = false;
    bool m_dropsEveryTier = false;
};
