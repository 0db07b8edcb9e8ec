#include "script/ScriptProgram.h"

namespace Script {

// Left operands and else branches are unlinked one by one: the default destructor would recurse once
// per link, and a builder's chain has as many links as categories or tiers.

Expr::~Expr()
{
    ExprPtr next = std::move(left);
    while (next) {
        ExprPtr after = std::move(next->left);
        next.reset();
        next = std::move(after);
    }
}

Stmt::~Stmt()
{
    StmtPtr next = std::move(else_);
    while (next) {
        StmtPtr after = std::move(next->else_);
        next.reset();
        next = std::move(after);
    }
}

} // namespace Script
