/*
 * Runs the system's print dialog on a new printer, and tells whether such a printer is in error.
 */
#include "app/PrintModuleEntries.h"

#include <memory>
#include <QPrintDialog>
#include <QPrinter>

QPagedPaintDevice* quandel_choose_printer(QWidget* parent, const QString& caption, const QString& docName,
                                          const QPageLayout& layout)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(layout);
    printer->setDocName(docName);
    QPrintDialog dialog(printer.get(), parent);
    dialog.setWindowTitle(caption);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // Ownership passes to the caller; on cancel, the unique_ptr frees the printer.
    return printer.release();
}

bool quandel_printer_failed(const QPagedPaintDevice& printer)
{
    // Unchecked cast: printer must really be a QPrinter.
    return static_cast<const QPrinter&>(printer).printerState() == QPrinter::Error;
}
