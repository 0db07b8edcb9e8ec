#pragma once

#include "rules/RuleLines.h"
#include "rules/ScriptChecks.h"
#include "rules/ScriptGenerator.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The rule sheet for the staff room: the current rules in plain Chinese, so that a technician can check
// their own pay. Plain data built from the window's inputs; RuleSheetPrinter puts it on paper or in a PDF.
struct RuleSheet {
    // One side of the count rules: the turn type it counts and the categories whose turns it adds up.
    struct Side {
        QString turnType;
        QStringList categories;
    };

    // A part of the page: a heading, paragraphs, the tiers as a numbered list, and closing notes.
    struct Section {
        QString heading;
        QStringList paragraphs;
        QStringList tiers;
        QStringList notes;
    };

    QString title;                         // "提成规则说明"
    QDate date;                            // the day the sheet speaks for
    bool counting = false;                 // whether there are count rules (else no count commission)
    Side judging;                          // the side whose turns pick the tier
    Side calculation;                      // the side whose turns the tier's amount multiplies
    QStringList countTiers;                // count tiers in words, in order of precedence
    QStringList cardTiers;                 // card-sale tiers in words, in order of precedence
    bool cardSaleApart = false;            // card-sale commission counted apart (the check box)
    RuleLines::TierKind countKind = RuleLines::TierKind::Reached; // how the count tiers pay
    RuleLines::TierKind cardKind = RuleLines::TierKind::Reached;  // how the card-sale tiers pay
    QString countExample; // the two kinds on a figure of these tiers: "例如 150 钟：现用“超额累进”：…"
    QString cardExample;  // the same for the card-sale tiers; either empty when there is none to show
    QList<ScriptChecks::Problem> problems; // what the checks raise for these rules
    bool notWritten = false;               // the rules differ from the script last written: not in force yet

    // The sheet of in on date. codePage is the deployment's, which the checks need. Throws platform::Error
    // for a code page the system can't convert.
    static RuleSheet of(const ScriptInputs& in, const QDate& date, int codePage);

    // The date as the sheet prints it: "2025年3月8日".
    QString dateText() const;
    // The parts of the page, in order, with their captions. Never throws.
    QList<Section> sections() const;
    // The whole sheet as plain text, one paragraph a line, tiers numbered "1. ". Never throws.
    QString text() const;
};
