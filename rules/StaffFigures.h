#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The staff figures that the host or Excel exported as CSV: a header row naming the columns (an
// identifying column such as 工号 or 姓名, and fields as the script names them, "足疗|次数"), then one row
// per staff member. Cells stay text here; StaffTable reads the numbers it needs.
struct StaffFigures {
    QStringList headers;     // the named columns, in file order (a trailing column without a name dropped)
    QList<QStringList> rows; // one per member, as many cells as headers (a missing cell is empty)
    QList<int> rowNumbers;   // each row as Excel shows it: the header is row 1, blank rows count
    QString encoding;        // "UTF-8" or the code page's name ("GBK"), for the summary

    // The figures of a CSV file's bytes: UTF-8 with or without its byte-order mark when the bytes are
    // valid UTF-8, else code page codePage, strictly. Quoted fields may hold commas, doubled quotes and line
    // breaks; blank rows are skipped. Throws platform::Error in Chinese naming the row (as Excel numbers it)
    // and column of a broken quote or a cell beyond the header, or saying the bytes are no CSV text.
    static StaffFigures fromBytes(const QByteArray& bytes, int codePage);
    // The same from the file at path. Throws as fromBytes, or platform::Error naming path when it can't be
    // read.
    static StaffFigures fromFile(const QString& path, int codePage);

    // The name of column index (0-based) as Excel heads it: "A", …, "Z", "AA", ….
    static QString columnLetter(int index);
};
