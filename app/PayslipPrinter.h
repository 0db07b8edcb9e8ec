#pragma once

#include "rules/Payslip.h"

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// Puts payslips on A4 paper or in PDFs, in the CJK font that the PDFs embed: as many slips to a page as
// fit, a dashed cut line between two, never one slip split across pages. The one layout of a slip, for the
// window's printer and PDFs and for quandel-check alike; Qt Gui only (a QGuiApplication must exist).
namespace PayslipPrinter {

// The page the slips are set on: A4 portrait with margins of 12 mm.
QPageLayout pageLayout();

// Paints slips within the page layout of device, from its first page on, starting a new page where the
// next slip doesn't fit whole; a slip taller than a whole page is set smaller to fit it. Throws
// platform::Error when device can't be painted on.
void render(const QList<Payslip>& slips, QPagedPaintDevice& device);

// The bytes of an A4 PDF of slips, titled title. Throws as render.
QByteArray pdf(const QList<Payslip>& slips, const QString& title);

// Writes slips as one A4 PDF to path, replacing the file whole: on failure the earlier file stays as it
// was. Throws platform::Error "无法写入文件 <path>：<reason>".
void exportPdf(const QList<Payslip>& slips, const QString& path);

// Writes each slip as a PDF of its own into folder (made when missing), named by Payslip::fileNames, each
// file replaced whole; returns the paths written, in slip order. Throws platform::Error naming the folder or
// the file that can't be written (the files before it stay written).
QStringList exportFolder(const QList<Payslip>& slips, const QString& folder);

} // namespace PayslipPrinter
