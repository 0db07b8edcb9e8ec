#pragma once

#include "rules/StaffFigures.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Staff figures from an Excel workbook (.xlsx), read as the CSV reader reads a file: a sheet's cells as
// Excel shows them, text as text ("0007" stays "0007"), numbers in their shortest form, formulas by the
// values Excel saved with them, blank rows skipped but counted.
namespace StaffWorkbook {

// Whether bytes start as a zip archive does, as every .xlsx does.
bool isWorkbook(const QByteArray& bytes);
// The figures of sheet (the first sheet when empty) of the workbook bytes. Throws platform::Error in
// Chinese: no workbook, a sheet not there (naming those that are), a workbook protected by a password,
// a cell beyond the header or a header without a name ("Sheet1!C1"); platform::LibraryMissing when the
// zip library can't be loaded.
StaffFigures read(const QByteArray& bytes, const QString& sheet = {});
// The names of the workbook bytes' sheets, in order. Throws as read.
QStringList sheetNames(const QByteArray& bytes);
// Throws platform::Error saying what to do when bytes are an old Excel file (.xls) or a workbook that a
// password protects (both are compound files of Office); returns for anything else.
void refuseOtherOffice(const QByteArray& bytes);

} // namespace StaffWorkbook
