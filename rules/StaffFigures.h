#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The staff figures that the host or Excel exported as CSV, or an Excel workbook's sheet: a header row
// naming the columns (an
// identifying column such as 工号 or 姓名, and fields as the script names them, "足疗|次数"), then one row
// per staff member. Cells stay text here; StaffTable reads the numbers it needs.
struct StaffFigures {
    QStringList headers;     // the named columns, in file order (a trailing column without a name dropped)
    QList<QStringList> rows; // one per member, as many cells as headers (a missing cell is empty)
    QList<int> rowNumbers;   // each row as Excel shows it: the header is row 1, blank rows count
    QString
        encoding; // "UTF-8" or the code page's name ("GBK"), or the sheet ("工作表“员工”"), for the summary
    QString sheet; // the workbook's sheet the figures came from; empty for CSV

    // The figures of a CSV file's bytes: UTF-8 with or without its byte-order mark when the bytes are
    // valid UTF-8, else code page codePage, strictly. Quoted fields may hold commas, doubled quotes and line
    // breaks; blank rows are skipped. Throws platform::Error in Chinese naming the row (as Excel numbers it)
    // and column of a broken quote or a cell beyond the header, or saying the bytes are no CSV text.
    static StaffFigures fromBytes(const QByteArray& bytes, int codePage);
    // The figures of the file at path: an Excel workbook (.xlsx, by its content, whatever its name) read
    // from sheet, or its first sheet when sheet is empty (StaffWorkbook::read); else CSV as fromBytes. Throws
    // as those, or platform::Error naming path when it can't be read, or saying what to do with an old .xls,
    // a workbook protected by a password, or a sheet given for a CSV file.
    static StaffFigures fromFile(const QString& path, int codePage, const QString& sheet = {});

    // The sheets of the workbook at path, in order; empty for a CSV file, or for a file that can't be read
    // or isn't a sound workbook (fromFile then says why). Never throws.
    static QStringList sheetsOf(const QString& path);

    // Where a cell is, as the operator finds it: "第5行C列" in a CSV file, "Sheet1!C5" in a workbook.
    // row as Excel numbers it, column 0-based.
    QString cellName(int row, int column) const;
    // Takes the next row read, row as Excel numbers it: the first that isn't blank is the header (trailing
    // unnamed columns dropped), the others members (blank rows skipped). Returns the problem in Chinese, a
    // header without a name or named twice, a cell beyond the header; empty when none.
    QString appendRow(QStringList cells, int row);

    // text as a CSV cell holds it so that a spreadsheet shows it as text, not as a formula: an apostrophe in
    // front when it begins with "=", "+", "-", "@", a tab or a carriage return, or with apostrophes before
    // one of those (so that such a text comes back whole too).
    static QString guardedText(const QString& text);
    // The text of a CSV cell that guardedText wrote: the one apostrophe taken off again.
    static QString unguardedText(const QString& cell);

    // The name of column index (0-based) as Excel heads it: "A", …, "Z", "AA", ….
    static QString columnLetter(int index);
};
