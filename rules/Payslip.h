#pragma once

#include "rules/StaffTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// One member's payslip (提成明细单): who they are, the figures the script read, the tier in the rule
// sheet's words, the arithmetic and what they are paid; in compare mode the rules in force beside the new.
// Built from one row of a StaffTable, so a slip holds nobody else's figures. A plain value; PayslipPrinter
// puts it on paper.
struct Payslip {
    struct Line {
        QString label;
        QString value;       // under the new rules (the only ones outside compare mode)
        QString oldValue;    // under the rules in force; compare mode only
        bool number = false; // a figure or an amount: set to the right
        bool total = false;  // what the member is paid: set in bold
    };

    QString title;   // as the operator typed it: "2027年1月 提成明细"
    QList<Line> who; // the identifying columns: 工号, 姓名 …
    QList<Line> lines; // figures, 适用的档, 算式, 阶梯提成, 阶梯点钟提成, 提成合计 (and 差额)
    bool compares = false;
    int rowNumber = 0; // the member's row in the staff file

    // The slips of table's members, one each, in table order or, when order is given, in that order of
    // row indexes (the order the window shows). Throws platform::Error when a member's total is beyond
    // the Currency's range.
    static QList<Payslip> of(const StaffTable& table, const QString& title, const QList<int>& order = {});

    // A file name for each slip ("0001_张三.pdf"), from its identifying columns, safe on Windows and Linux
    // alike (no \ / : * ? " < > | or control characters, no reserved device name, no trailing dot or
    // blank, at most 80 characters), "第5行.pdf" when it has none; each name once, a second one numbered
    // ("张三（2）.pdf"), without regard to case as Windows compares names.
    static QStringList fileNames(const QList<Payslip>& slips);
    // text made safe as one file name's stem as fileNames does it; empty when nothing is left.
    static QString safeStem(const QString& text);

    // The heading of the two value columns in compare mode: "现行", "新".
    static const QString& oldHeading();
    static const QString& newHeading();
};
