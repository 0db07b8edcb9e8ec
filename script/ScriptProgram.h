#pragma once

#include "script/Extended.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <QString>
#include <vector>

// A commission script read into a tree: typed, with its constants folded and converted as the host's
// compiler does, so that running it needs no further decisions (ScriptReader builds it, ScriptEvaluator
// runs it).
namespace Script {

// Where a token starts: 1-based line and column (in characters).
struct Position {
    int line = 0;
    int column = 0;
};

// The types of the language. Real occurs only in constants: the compiler converts them where they meet a
// Currency.
enum class Type : std::uint8_t { Integer, Real, Currency, Boolean, String };

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    Expr() = default;
    // Frees a chain "a + b + c + …" (each operation the left operand of the next) without recursion.
    ~Expr();
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;

    enum class Kind : std::uint8_t {
        Constant,          // of any type; a Currency constant holds its count of 1/10000 in real
        Variable,          // variable: a declared variable
        Field,             // cdsMainData.FieldByName(left).AsCurrency
        GetCurrency,       // GetCurrency(left, variable, variable2): Integer
        IntegerToCurrency, // left, a run-time Integer, as Currency
        Negate,
        Not,
        Add,
        Subtract,
        Multiply,          // Currency * Currency: the product is scaled back by 10000
        MultiplyByInteger, // left * integer: a Currency times an Integer constant, not scaled
        Divide,            // Currency / Currency: the quotient is scaled up by 10000
        IntegerDivide,
        Modulo,
        And,
        Or,
        Xor,
        Equal,
        NotEqual,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
    };

    Kind kind = Kind::Constant;
    Type type = Type::Integer;
    Position pos;
    ExprPtr left;
    ExprPtr right;
    int variable = -1;
    int variable2 = -1;

    // Constant values, by type.
    std::int64_t integer = 0;                    // Integer; the factor of MultiplyByInteger
    Extended real;                               // Real; Currency (count of 1/10000)
    bool single = false;                         // a Real constant of the single type
    std::optional<std::int64_t> literalCurrency; // a Real constant straight from a literal: its count
    bool boolean = false;                        // Boolean
    QString text;                                // String
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;

struct Stmt {
    Stmt() = default;
    // Frees an else-if chain without recursion.
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    enum class Kind : std::uint8_t {
        Empty,
        Assign,      // variable := value
        If,          // if value then then_ else else_
        Block,       // begin body end
        Evaluate,    // a function called for its effect: value
        SetCurrency, // SetCurrency(name, value)
    };

    Kind kind = Kind::Empty;
    Position pos;
    int variable = -1;
    ExprPtr name;
    ExprPtr value;
    StmtPtr then_;
    StmtPtr else_;
    std::vector<StmtPtr> body;
};

struct Variable {
    QString name;
    Type type;
    Position pos;
};

// A chain "if … else if … else if …" at the top of the main block that sets a result: its tiers.
struct Chain {
    const Stmt* first;
    int tiers;
};

struct Program {
    std::vector<Variable> variables;
    // The main block. Its statements are shared and never changed: the builder's head is read once and
    // its statements serve every script that starts with it.
    std::vector<std::shared_ptr<const Stmt>> body;
    std::vector<Chain> chains;
};

} // namespace Script
