#pragma once

#include "script/ScriptProgram.h"
#include "script/ScriptTokens.h"

#include <memory>
#include <QString>
#include <vector>

// The builder's fixed head (ScriptFrame::head()) as the reader knows it: read once, and its two
// functions as their tokens, against which a script's own head is matched. A part of ScriptReader.
namespace Script {

struct ScriptHead {
    std::vector<Variable> variables;
    // The main block's statements up to the generated ones.
    std::vector<std::shared_ptr<const Stmt>> statements;
    Position end; // where the generated statements start

    // The builder's head, read on first use.
    static const ScriptHead& builder();
    // The tokens of the head's function whose name is lowerName in lower case ("getcurrency"), from
    // "function" to the ";" after its "end"; empty for a name the head doesn't define.
    static std::vector<Token> function(const QString& lowerName);
};

} // namespace Script
