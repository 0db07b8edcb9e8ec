#include "script/ScriptReader.h"

#include "platform/Error.h"
#include "script/ScriptStatements.h"

// The reader in parts: ScriptTokens scans, ScriptExpressions and ScriptStatements parse, type and fold,
// ScriptHead knows the builder's fixed head.

QString ScriptError::text() const
{
    return QStringLiteral("第%1行第%2列：%3").arg(line).arg(column).arg(message);
}

namespace ScriptReader {

std::optional<Script::Program> read(QStringView text, ScriptError* error)
{
    Script::ScriptStatements reader(text);
    try {
        return reader.program();
    } catch (const platform::Error&) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
}

bool readable(QStringView text, ScriptError* error)
{
    Script::ScriptStatements reader(text, true, false);
    try {
        reader.program();
        return true;
    } catch (const platform::Error&) {
        if (error)
            *error = reader.error();
        return false;
    }
}

} // namespace ScriptReader
