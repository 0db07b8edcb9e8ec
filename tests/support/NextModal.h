#pragma once

#include <chrono>
#include <functional>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace testsupport {

// Runs act on the next modal dialog that opens (a real message box, say) once the event loop shows it, to
// read and press its buttons. Gives up after five seconds without one.
void onNextModal(std::function<void(QWidget*)> act);

// What answerNextPrintDialog saw of the print dialog once it opened.
struct PrintDialogSeen {
    QString title;
    bool fileChosen = false; // the file printer and its file name were found and set
};

// Answers the next modal dialog as an operator printing into a file would, on Qt's own print dialog: the
// last printer ("Print to File (PDF)") with path as its file, then Print (accept) or Cancel. Fills seen.
void answerNextPrintDialog(const QString& path, bool accept, PrintDialogSeen& seen);

// Turns a dialog that nobody answers into a failure instead of a hang: once the deadline has passed, every
// modal dialog still open is rejected and its title kept in stuck. Watches while it lives.
class ModalDeadline {
public:
    explicit ModalDeadline(std::chrono::milliseconds deadline = std::chrono::seconds(30));
    ModalDeadline(const ModalDeadline&) = delete;
    ModalDeadline& operator=(const ModalDeadline&) = delete;

    // The titles of the dialogs rejected, innermost first; empty when none was left open.
    QStringList stuck;

private:
    QTimer m_timer;
};

} // namespace testsupport
