#pragma once

#include <QString>

class QWidget;

namespace platform {

// The environment variable that asks a program to end at its first paint: "QUANDEL_EXIT_ON_FIRST_PAINT".
const char* firstPaintVariable();

// When firstPaintVariable() is set, ends the event loop with exit code 0 once window has painted for the
// first time, after printing report and a line break on standard output: a start benchmark or a test measures
// a whole start that way, up to what the operator sees. Does nothing otherwise. Never throws.
void exitOnFirstPaint(QWidget* window, const QString& report);

} // namespace platform
