#pragma once

#include <QString>
#include <QStringList>

// What quandel-check does with its arguments, apart from the process: tests and main() share it.
namespace CheckCommand {

// Exit statuses, settled for other programs.
enum Status { Clean = 0, Warnings = 1, Errors = 2, Unreadable = 3 };
// --diff: 0 when both scripts pay the same way, 1 when they differ; 2 and 3 as above.
enum DiffStatus { SamePay = 0, PayDiffers = 1 };

// What a run wrote and returned.
struct Outcome {
    int status = Clean;
    QByteArray out; // standard output, UTF-8
    QByteArray err; // standard error, UTF-8
};

// Runs the command line args (without the program name) for a deployment whose scripts and staff files
// are in code page codePage. Never throws.
Outcome run(const QStringList& args, int codePage);

// The usage text, Chinese then English.
QString usage();

} // namespace CheckCommand
