#pragma once

#include <memory>

class QPagedPaintDevice;
class QPageLayout;
class QString;
class QWidget;

// The system's printers, reached through Qt Print Support. On Linux that lives in a module of the program's
// own (libquandel-print.so), loaded when the operator first prints rather than with the window; Windows
// links it in.
namespace PrintModule {

// The printer that the operator chooses in the system's print dialog, captioned caption, its job named
// docName and its page set to layout; null when the dialog is cancelled. Throws platform::Error when the
// module can't be loaded.
std::unique_ptr<QPagedPaintDevice> choosePrinter(QWidget* parent, const QString& caption,
                                                 const QString& docName, const QPageLayout& layout);

// Whether printer, a printer that choosePrinter() gave and that has been painted and ended, reported an
// error.
bool failed(const QPagedPaintDevice& printer);

} // namespace PrintModule
