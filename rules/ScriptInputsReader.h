#pragma once

#include "rules/ScriptGenerator.h"

#include <QByteArray>
#include <QString>

// Reads a script that the builder wrote back into the window's inputs: both selectors, both category
// lists, both rule lists and the check box, such that generating them again gives the same script.
namespace ScriptInputsReader {

// The inputs that text was generated from. A selector or list the script doesn't show (no count rules:
// neither selectors nor categories are written) comes back as a fresh window has it. Throws
// platform::Error naming the first line that differs from what the builder writes.
ScriptInputs fromText(const QString& text);
// The same from a script file's bytes in codePage, with or without the UTF-8 byte-order mark. Throws as
// fromText, or platform::Error naming the line of bytes invalid in that code page (never read as "?"), or
// for a code page the system can't convert.
ScriptInputs fromBytes(const QByteArray& bytes, int codePage);
// The same from the file at path. Throws as fromBytes, or platform::Error naming path when it can't be
// read.
ScriptInputs fromFile(const QString& path, int codePage);

} // namespace ScriptInputsReader
