#pragma once

#include <functional>

class QWidget;

namespace testsupport {

// Runs act on the next modal dialog that opens (a real message box, say) once the event loop shows it, to
// read and press its buttons. Gives up after five seconds without one.
void onNextModal(std::function<void(QWidget*)> act);

} // namespace testsupport
