#pragma once

#include <QtGlobal>

class QPagedPaintDevice;
class QPageLayout;
class QString;
class QWidget;

// The two functions of the print module, by unmangled names that the program looks up.
#if defined(QUANDEL_PRINT_MODULE)
#define QUANDEL_PRINT_ENTRY extern "C" Q_DECL_EXPORT
#else
#define QUANDEL_PRINT_ENTRY extern "C"
#endif

// A new printer set to layout and docName, once the operator has accepted the print dialog (captioned
// caption) for it; null when cancelled. The caller owns it.
QUANDEL_PRINT_ENTRY QPagedPaintDevice* quandel_choose_printer(QWidget* parent, const QString& caption,
                                                              const QString& docName,
                                                              const QPageLayout& layout);

// Whether printer (from quandel_choose_printer) is in its error state.
QUANDEL_PRINT_ENTRY bool quandel_printer_failed(const QPagedPaintDevice& printer);
