#pragma once

#include "rules/StaffTable.h"

#include <QByteArray>
#include <QString>

// The staff table written out for Excel and for other programs: CSV in UTF-8 with its byte-order mark, or
// an Excel workbook. Headers in Chinese as the table names them, then the members, then "合计". order,
// when given, lists the members' row indexes in the order to write them (the order the window shows).
namespace StaffTableFile {

// The CSV text of table, CR LF line ends; with mark, the UTF-8 byte-order mark in front (Excel reads
// Chinese right only with it). Cells with a comma, quote or line break quoted, quotes doubled.
QByteArray csv(const StaffTable& table, bool mark = true, const QList<int>& order = {});
// The bytes of an Excel workbook of table: one sheet "员工提成", figures and commissions as numbers
// (commissions shown with four decimals), text columns as text, the totals as SUM formulas with their
// values. Throws platform::Error when the workbook can't be made.
QByteArray xlsx(const StaffTable& table, const QList<int>& order = {});
// Replaces the file at path whole with table: a workbook when path ends in ".xlsx" (any case), else CSV.
// A failure leaves the earlier file as it was. Throws platform::Error naming path and reason.
void write(const StaffTable& table, const QString& path, const QList<int>& order = {});

} // namespace StaffTableFile
