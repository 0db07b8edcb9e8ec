#include "script/ScriptReader.h"

#include "script/Currency.h"
#include "script/ScriptFrame.h"
#include "platform/Error.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <QHash>
#include <QStringBuilder>
#include <string_view>

using namespace Script;

QString ScriptError::text() const
{
    return QStringLiteral("第%1行第%2列：%3").arg(line).arg(column).arg(message);
}

namespace {

// ---------------------------------------------------------------------------------------------------
// Tokens

enum class Tok : std::uint8_t { End, Identifier, Keyword, Integer, Real, String, Symbol };

struct Token {
    Tok kind = Tok::End;
    QStringView text;       // into the source: identifier, symbol, number literal; a keyword in lower case
    QString value;          // a string literal's value
    std::uint64_t code = 0; // a symbol's or keyword's code (codeOf), else 0
    Position pos;
    std::int64_t integer = 0; // Integer: value; Real: unused
    bool tooLarge = false;    // an Integer literal beyond int64: the compiler takes it as a real
};

// A symbol or reserved word as one number, to tell tokens apart without comparing texts: its length and
// first four characters, which tell every symbol and reserved word from every other.
constexpr std::uint64_t codeOf(const char16_t* s)
{
    std::uint64_t code = 0;
    int length = 0;
    for (; s[length]; ++length)
        if (length < 4)
            code |= std::uint64_t(s[length]) << (16 * length);
    return code ^ (std::uint64_t(length) << 58);
}

std::uint64_t codeOf(QStringView s)
{
    std::uint64_t code = 0;
    for (qsizetype i = 0; i < s.size() && i < 4; ++i)
        code |= std::uint64_t(s[i].unicode()) << (16 * i);
    return code ^ (std::uint64_t(s.size()) << 58);
}

// The reserved words of the compiler's Delphi mode: none of them names a variable.
constexpr std::u16string_view kReserved[] = {
    u"and",
    u"array",
    u"as",
    u"asm",
    u"begin",
    u"case",
    u"class",
    u"const",
    u"constructor",
    u"destructor",
    u"dispinterface",
    u"div",
    u"do",
    u"downto",
    u"else",
    u"end",
    u"except",
    u"exports",
    u"file",
    u"finalization",
    u"finally",
    u"for",
    u"function",
    u"goto",
    u"if",
    u"implementation",
    u"in",
    u"inherited",
    u"initialization",
    u"inline",
    u"interface",
    u"is",
    u"label",
    u"library",
    u"mod",
    u"nil",
    u"not",
    u"object",
    u"of",
    u"on",
    u"operator",
    u"or",
    u"packed",
    u"procedure",
    u"program",
    u"property",
    u"raise",
    u"record",
    u"repeat",
    u"resourcestring",
    u"set",
    u"shl",
    u"shr",
    u"string",
    u"then",
    u"threadvar",
    u"to",
    u"try",
    u"type",
    u"unit",
    u"until",
    u"uses",
    u"var",
    u"while",
    u"with",
    u"xor",
};

// The reserved word that name spells in any case, in lower case; empty when it is none.
QStringView reserved(QStringView name)
{
    // By first letter: a name is compared with a handful of words at most.
    static const std::array<std::vector<std::u16string_view>, 26> byLetter = [] {
        std::array<std::vector<std::u16string_view>, 26> table;
        for (std::u16string_view w : kReserved)
            table[std::size_t(w[0] - u'a')].push_back(w);
        return table;
    }();
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    const char16_t first = lower(name.isEmpty() ? u' ' : name[0].unicode());
    if (first < u'a' || first > u'z')
        return {};
    for (std::u16string_view w : byLetter[std::size_t(first - u'a')]) {
        if (qsizetype(w.size()) != name.size())
            continue;
        qsizetype i = 1;
        while (i < name.size() && lower(name[i].unicode()) == w[std::size_t(i)])
            ++i;
        if (i == name.size())
            return QStringView(w.data(), qsizetype(w.size()));
    }
    return {};
}

// Whether two names are the same name: case doesn't matter.
bool same(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        const char16_t lx = x | 0x20, ly = y | 0x20; // names are ASCII
        if (lx != ly || lx < u'a' || lx > u'z')
            return false;
    }
    return true;
}

bool isLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// How a token shows in a message.
QString shown(const Token& t)
{
    switch (t.kind) {
    case Tok::End:
        return QStringLiteral("文件结尾");
    case Tok::String:
        return u'\'' + t.value + u'\'';
    default:
        return u'“' + t.text.toString() + u'”';
    }
}

// ---------------------------------------------------------------------------------------------------
// The reader: a scanner that makes tokens on demand, and a parser that types and folds as it goes.

class Reader {
public:
    // useHead: take the builder's head as read once when text starts with it.
    explicit Reader(QStringView text, bool useHead = true) : m_text(text), m_useHead(useHead) {}

    Program program();
    const ScriptError& error() const { return m_error; }
    // The next token, for reading the builder's own head. Throws platform::Error as program().
    Token next() { return take(); }

private:
    // Scanner
    [[noreturn]] void fail(Position at, const QString& message);
    Position here() const { return {m_line, int(m_at - m_lineStart) + 1}; }
    QChar peekChar(qsizetype ahead = 0) const
    {
        return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : QChar();
    }
    void advanceChar();
    void skipBlanksAndComments();
    Token scan();
    Token scanNumber();
    Token scanString();

    // Token stream
    const Token& current();
    Token take();
    bool isSymbol(const char16_t* s) { return current().kind == Tok::Symbol && current().code == codeOf(s); }
    bool isKeyword(const char16_t* s)
    {
        return current().kind == Tok::Keyword && current().code == codeOf(s);
    }
    void expectSymbol(const char16_t* s);
    void expectKeyword(const char16_t* s);
    [[noreturn]] void expected(const QString& what);
    QString identifier();

    // Declarations
    void varSection(Program& p);
    void fixedFunction(const Token& function);
    int findVariable(QStringView name) const;

    // Statements
    StmtPtr statement();
    void statementList(std::vector<StmtPtr>& into);
    void mainBlock(Program& p, bool first);
    StmtPtr assignmentOrCall();

    // Expressions
    ExprPtr expression();
    ExprPtr simpleExpression();
    ExprPtr term();
    ExprPtr factor();
    ExprPtr identifierFactor();
    ExprPtr binary(const Token& op, ExprPtr l, ExprPtr r);
    ExprPtr arithmetic(Expr::Kind kind, const Token& op, ExprPtr l, ExprPtr r);
    ExprPtr comparison(Expr::Kind kind, const Token& op, ExprPtr l, ExprPtr r);
    ExprPtr logical(Expr::Kind kind, const Token& op, ExprPtr l, ExprPtr r);
    ExprPtr toCurrency(ExprPtr e);
    ExprPtr toType(ExprPtr e, Type want, const QString& what);
    [[noreturn]] void incompatible(Position at, const QString& message);
    std::int64_t currencyCount(const Expr& realConstant) const;

    QStringView m_text;
    qsizetype m_at = 0;
    qsizetype m_lineStart = 0;
    int m_line = 1;
    Token m_token; // the current token, once scanned
    bool m_scanned = false;
    ScriptError m_error;
    std::vector<Variable>* m_variables = nullptr;
    bool m_hasGetCurrency = false;
    bool m_hasSetCurrency = false;
    const bool m_useHead;
};

[[noreturn]] void Reader::fail(Position at, const QString& message)
{
    m_error = {at.line, at.column, message};
    throw platform::Error(m_error.text());
}

void Reader::advanceChar()
{
    const QChar c = m_text[m_at++];
    if (c == u'\n' || (c == u'\r' && peekChar() != u'\n')) {
        ++m_line;
        m_lineStart = m_at;
    }
}

void Reader::skipBlanksAndComments()
{
    while (m_at < m_text.size()) {
        const QChar c = peekChar();
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f') {
            advanceChar();
        } else if (c == u'/' && peekChar(1) == u'/') {
            while (m_at < m_text.size() && peekChar() != u'\r' && peekChar() != u'\n')
                ++m_at;
        } else if (c == u'{') {
            const Position start = here();
            if (peekChar(1) == u'$')
                fail(start, QStringLiteral("这里不读编译指令“{$…}”"));
            while (m_at < m_text.size() && peekChar() != u'}')
                advanceChar();
            if (m_at >= m_text.size())
                fail(start, QStringLiteral("注释“{”没有结束"));
            advanceChar();
        } else if (c == u'(' && peekChar(1) == u'*') {
            const Position start = here();
            advanceChar();
            advanceChar();
            while (m_at < m_text.size() && !(peekChar() == u'*' && peekChar(1) == u')'))
                advanceChar();
            if (m_at >= m_text.size())
                fail(start, QStringLiteral("注释“(*”没有结束"));
            advanceChar();
            advanceChar();
        } else {
            return;
        }
    }
}

Token Reader::scanNumber()
{
    Token t;
    t.pos = here();
    const qsizetype start = m_at;
    bool real = false;
    while (isDigit(peekChar()))
        ++m_at;
    // "5." is a number, but "5.." and "5.)" are 5 followed by ".." and "]".
    if (peekChar() == u'.' && peekChar(1) != u'.' && peekChar(1) != u')') {
        real = true;
        ++m_at;
        while (isDigit(peekChar()))
            ++m_at;
    }
    if (peekChar() == u'e' || peekChar() == u'E') {
        real = true;
        ++m_at;
        if (peekChar() == u'+' || peekChar() == u'-')
            ++m_at;
        if (!isDigit(peekChar()))
            fail(here(), QStringLiteral("数字“%1”的指数缺少数字").arg(m_text.mid(start, m_at - start)));
        while (isDigit(peekChar()))
            ++m_at;
    }
    t.text = m_text.mid(start, m_at - start);
    if (real) {
        t.kind = Tok::Real;
        return t;
    }
    t.kind = Tok::Integer;
    bool ok = false;
    t.integer = t.text.toLongLong(&ok);
    t.tooLarge = !ok;
    return t;
}

Token Reader::scanString()
{
    Token t;
    t.kind = Tok::String;
    t.pos = here();
    while (true) {
        if (peekChar() == u'\'') {
            const Position start = here();
            ++m_at;
            while (true) {
                if (m_at >= m_text.size() || peekChar() == u'\r' || peekChar() == u'\n')
                    fail(start, QStringLiteral("字符串超出行尾：缺少结束的单引号"));
                if (peekChar() == u'\'') {
                    if (peekChar(1) == u'\'') {
                        t.value += u'\'';
                        m_at += 2;
                        continue;
                    }
                    ++m_at;
                    break;
                }
                t.value += peekChar();
                ++m_at;
            }
        } else if (peekChar() == u'#') {
            const Position start = here();
            ++m_at;
            const qsizetype from = m_at;
            while (isDigit(peekChar()))
                ++m_at;
            const int code = m_text.mid(from, m_at - from).toInt();
            if (m_at == from || code > 127)
                fail(start, QStringLiteral("这里只读 #0 到 #127 的字符常量"));
            t.value += QChar(code);
        } else {
            return t;
        }
    }
}

Token Reader::scan()
{
    skipBlanksAndComments();
    Token t;
    t.pos = here();
    if (m_at >= m_text.size())
        return t;
    const QChar c = peekChar();
    if (isLetter(c) || (c == u'&' && isLetter(peekChar(1)))) {
        if (c == u'&')
            ++m_at; // "&name": a name even where it spells a reserved word
        const qsizetype start = m_at;
        while (isLetter(peekChar()) || isDigit(peekChar()))
            ++m_at;
        t.text = m_text.mid(start, m_at - start);
        const QStringView word = c != u'&' ? reserved(t.text) : QStringView();
        t.kind = word.isEmpty() ? Tok::Identifier : Tok::Keyword;
        if (!word.isEmpty())
            t.text = word;
        return t;
    }
    if (isDigit(c))
        return scanNumber();
    if (c == u'\'' || c == u'#')
        return scanString();
    if (c == u'$' || c == u'&') {
        // Hexadecimal and octal integers.
        const int base = c == u'$' ? 16 : 8;
        ++m_at;
        const qsizetype start = m_at;
        while (m_at < m_text.size()) {
            const QChar d = peekChar();
            const bool ok = base == 16 ? isDigit(d) || (d.toLower() >= u'a' && d.toLower() <= u'f')
                                       : d >= u'0' && d <= u'7';
            if (!ok)
                break;
            ++m_at;
        }
        if (m_at == start)
            fail(t.pos, QStringLiteral("“%1”后缺少数字").arg(c));
        bool ok = false;
        t.kind = Tok::Integer;
        t.text = m_text.mid(start - 1, m_at - start + 1);
        t.integer = m_text.mid(start, m_at - start).toLongLong(&ok, base);
        t.tooLarge = !ok;
        return t;
    }
    static const char16_t* const twoCharSymbols[] = {u":=", u"<=", u">=", u"<>", u"><", u"..", u"**"};
    for (const char16_t* s : twoCharSymbols) {
        if (c == s[0] && peekChar(1) == s[1]) {
            t.kind = Tok::Symbol;
            t.text = m_text.mid(m_at, 2);
            m_at += 2;
            return t;
        }
    }
    if (c == u'(' && peekChar(1) == u'.') {
        t.kind = Tok::Symbol;
        t.text = u"[";
        m_at += 2;
        return t;
    }
    if (c == u'.' && peekChar(1) == u')') {
        t.kind = Tok::Symbol;
        t.text = u"]";
        m_at += 2;
        return t;
    }
    switch (c.unicode()) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u',':
    case u';':
    case u':':
    case u'.':
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'=':
    case u'<':
    case u'>':
    case u'^':
    case u'@':
        t.kind = Tok::Symbol;
        t.text = m_text.mid(m_at, 1);
        ++m_at;
        return t;
    default:
        break;
    }
    QString shownChar = c;
    if (c.isHighSurrogate() && peekChar(1).isLowSurrogate())
        shownChar += peekChar(1);
    fail(t.pos, QStringLiteral("非法字符“%1”（U+%2）")
                    .arg(shownChar)
                    .arg(QString::number(shownChar.toUcs4().value(0), 16).toUpper().rightJustified(4, u'0')));
}

const Token& Reader::current()
{
    if (!m_scanned) {
        m_token = scan();
        if (m_token.kind == Tok::Symbol || m_token.kind == Tok::Keyword)
            m_token.code = codeOf(m_token.text);
        m_scanned = true;
    }
    return m_token;
}

Token Reader::take()
{
    current();
    Token t = std::move(m_token);
    m_scanned = false;
    return t;
}

[[noreturn]] void Reader::expected(const QString& what)
{
    fail(current().pos, QStringLiteral("应为%1，却是%2").arg(what, shown(current())));
}

void Reader::expectSymbol(const char16_t* s)
{
    if (!isSymbol(s))
        expected(u'“' + QString::fromUtf16(s) + u'”');
    take();
}

void Reader::expectKeyword(const char16_t* s)
{
    if (!isKeyword(s))
        expected(u'“' + QString::fromUtf16(s) + u'”');
    take();
}

QString Reader::identifier()
{
    if (current().kind != Tok::Identifier)
        expected(QStringLiteral("标识符"));
    return take().text.toString();
}

// ---------------------------------------------------------------------------------------------------
// Declarations

int Reader::findVariable(QStringView name) const
{
    for (std::size_t i = 0; i < m_variables->size(); ++i)
        if (same(name, (*m_variables)[i].name))
            return int(i);
    return -1;
}

void Reader::varSection(Program& p)
{
    take(); // var
    if (current().kind != Tok::Identifier)
        expected(QStringLiteral("标识符"));
    while (current().kind == Tok::Identifier) {
        std::vector<Token> names;
        while (true) {
            if (current().kind != Tok::Identifier)
                expected(QStringLiteral("标识符"));
            const Token& name = current();
            bool taken = findVariable(name.text) >= 0;
            for (const Token& n : names)
                taken = taken || n.text.compare(name.text, Qt::CaseInsensitive) == 0;
            if (taken || same(name.text, u"GetCurrency") || same(name.text, u"SetCurrency"))
                fail(name.pos, QStringLiteral("重复的标识符“%1”").arg(name.text));
            names.push_back(take());
            if (!isSymbol(u","))
                break;
            take();
        }
        expectSymbol(u":");
        const Token typeName = take();
        const QStringView lower = typeName.text;
        Type type;
        if (typeName.kind == Tok::Keyword && lower == u"string")
            type = Type::String;
        else if (typeName.kind == Tok::Identifier && same(lower, u"currency"))
            type = Type::Currency;
        else if (typeName.kind == Tok::Identifier && (same(lower, u"integer") || same(lower, u"longint")))
            type = Type::Integer;
        else if (typeName.kind == Tok::Identifier && same(lower, u"boolean"))
            type = Type::Boolean;
        else if (typeName.kind == Tok::Identifier)
            fail(typeName.pos, QStringLiteral("这里只读 string、Currency、integer 和 boolean 类型，不读“%1”")
                                   .arg(typeName.text));
        else
            fail(typeName.pos, QStringLiteral("应为类型名，却是%1").arg(shown(typeName)));
        expectSymbol(u";");
        for (const Token& n : names)
            p.variables.push_back({n.text.toString(), type, n.pos});
    }
}

} // namespace

// The head's functions are matched token for token against the head the builder writes; this scanner
// reads them out of that head once.
namespace {

std::vector<Token> headFunctionTokens(const QString& lowerName);

} // namespace

namespace {

void Reader::fixedFunction(const Token& function)
{
    const Token name = current();
    const QString lower = name.text.toString().toLower();
    const std::vector<Token> want = headFunctionTokens(lower);
    if (name.kind != Tok::Identifier || want.empty())
        fail(name.pos,
             QStringLiteral("这里只读头部的函数 GetCurrency 和 SetCurrency，不读%1").arg(shown(name)));
    if ((lower == u"getcurrency" && m_hasGetCurrency) || (lower == u"setcurrency" && m_hasSetCurrency) ||
        findVariable(name.text) >= 0)
        fail(name.pos, QStringLiteral("重复的标识符“%1”").arg(name.text));
    (void)function;
    // want[0] is "function"; the rest must follow as written, names and keywords in any case.
    for (std::size_t i = 1; i < want.size(); ++i) {
        const Token& w = want[i];
        const Token& got = current();
        const bool same = got.kind == w.kind &&
                          (w.kind == Tok::Identifier ? got.text.compare(w.text, Qt::CaseInsensitive) == 0
                                                     : got.text == w.text);
        if (!same)
            fail(got.pos, QStringLiteral("应为%1，却是%2（头部的函数 %3 须与生成器写的一致）")
                              .arg(shown(w), shown(got), want[1].text));
        take();
    }
    (lower == u"getcurrency" ? m_hasGetCurrency : m_hasSetCurrency) = true;
}

// The builder's head read once: its variables, functions and the statements of the main block up to
// the generated ones.
struct Head {
    std::vector<Variable> variables;
    std::vector<std::shared_ptr<const Stmt>> statements;
    Position end; // where the generated statements start
};

const Head& builderHead();

Program Reader::program()
{
    Program p;
    m_variables = &p.variables;
    if (m_useHead && m_text.startsWith(ScriptFrame::head())) {
        // The usual case: skip reading the head again, and read on where the generated statements start.
        const Head& head = builderHead();
        p.variables = head.variables;
        p.body = head.statements;
        m_hasGetCurrency = m_hasSetCurrency = true;
        m_at = m_lineStart = ScriptFrame::head().size();
        m_line = head.end.line;
        mainBlock(p, false);
        return p;
    }
    if (isKeyword(u"program")) {
        take();
        identifier();
        expectSymbol(u";");
    }
    while (true) {
        if (isKeyword(u"var")) {
            varSection(p);
        } else if (isKeyword(u"function")) {
            const Token f = take();
            fixedFunction(f);
        } else if (isKeyword(u"begin")) {
            break;
        } else if (current().kind == Tok::Keyword &&
                   (current().code == codeOf(u"const") || current().code == codeOf(u"type") ||
                    current().code == codeOf(u"uses") || current().code == codeOf(u"procedure") ||
                    current().code == codeOf(u"label"))) {
            fail(current().pos, QStringLiteral("这里不读“%1”段").arg(current().text));
        } else {
            expected(QStringLiteral("“begin”"));
        }
    }
    take(); // begin
    mainBlock(p, true);
    return p;
}

void Reader::mainBlock(Program& p, bool first)
{
    // The main block's statements from here on; after the head, a statement follows its last ";".
    std::vector<StmtPtr> statements;
    if (first) {
        statementList(statements);
    } else {
        statements.push_back(statement());
        while (isSymbol(u";")) {
            take();
            statements.push_back(statement());
        }
        if (!isKeyword(u"end"))
            expected(QStringLiteral("“;”"));
    }
    for (StmtPtr& s : statements)
        p.body.push_back(std::move(s));
    expectKeyword(u"end");
    expectSymbol(u".");
    // The compiler scans one token past the final "end." and reads nothing after it.
    current();

    for (const auto& s : p.body) {
        if (s->kind != Stmt::Kind::If)
            continue;
        // A chain counts when one of its statements sets a result.
        bool setsResult = false;
        const std::function<void(const Stmt*)> scan = [&](const Stmt* x) {
            if (!x)
                return;
            if (x->kind == Stmt::Kind::Assign) {
                const QString& n = p.variables[std::size_t(x->variable)].name;
                setsResult = setsResult || n.compare(u"VarSumDeduct", Qt::CaseInsensitive) == 0 ||
                             n.compare(u"VarDeductNamedClock", Qt::CaseInsensitive) == 0;
            }
            scan(x->then_.get());
            scan(x->else_.get());
            for (const StmtPtr& b : x->body)
                scan(b.get());
        };
        scan(s.get());
        if (!setsResult)
            continue;
        int tiers = 0;
        for (const Stmt* x = s.get(); x && x->kind == Stmt::Kind::If; x = x->else_.get())
            ++tiers;
        p.chains.push_back({s.get(), tiers});
    }
}

const Head& builderHead()
{
    static const Head head = [] {
        // The head is complete once the main block is closed.
        const QString text = ScriptFrame::head() + QStringLiteral("end.");
        Reader reader(text, false);
        Program p = reader.program();
        Head h;
        h.variables = std::move(p.variables);
        h.statements = std::move(p.body);
        h.statements.pop_back(); // the empty statement between the last ";" and "end"
        h.end = {int(ScriptFrame::head().count(u'\n')) + 1, 1};
        return h;
    }();
    return head;
}

// ---------------------------------------------------------------------------------------------------
// Statements

void Reader::statementList(std::vector<StmtPtr>& into)
{
    into.push_back(statement());
    while (isSymbol(u";")) {
        take();
        into.push_back(statement());
    }
    if (!isKeyword(u"end"))
        expected(QStringLiteral("“;”"));
}

StmtPtr Reader::statement()
{
    auto s = std::make_unique<Stmt>();
    s->pos = current().pos;
    const Token& t = current();
    if (t.kind == Tok::Keyword && t.code == codeOf(u"begin")) {
        take();
        s->kind = Stmt::Kind::Block;
        statementList(s->body);
        expectKeyword(u"end");
        return s;
    }
    if (t.kind == Tok::Keyword && t.code == codeOf(u"if")) {
        take();
        s->kind = Stmt::Kind::If;
        s->value = toType(expression(), Type::Boolean, QStringLiteral("条件"));
        expectKeyword(u"then");
        s->then_ = statement();
        if (isKeyword(u"else")) {
            take();
            s->else_ = statement();
        }
        return s;
    }
    if (t.kind == Tok::Identifier)
        return assignmentOrCall();
    if ((t.kind == Tok::Symbol && t.code == codeOf(u";")) ||
        (t.kind == Tok::Keyword && (t.code == codeOf(u"end") || t.code == codeOf(u"else"))))
        return s; // the empty statement
    if (t.kind == Tok::Keyword &&
        (t.code == codeOf(u"while") || t.code == codeOf(u"for") || t.code == codeOf(u"repeat") ||
         t.code == codeOf(u"case") || t.code == codeOf(u"with") || t.code == codeOf(u"try")))
        fail(t.pos, QStringLiteral("这里不读“%1”语句").arg(t.text));
    if (t.kind == Tok::End)
        expected(QStringLiteral("“end”"));
    fail(t.pos, QStringLiteral("非法的表达式：应为语句，却是%1").arg(shown(t)));
}

StmtPtr Reader::assignmentOrCall()
{
    auto s = std::make_unique<Stmt>();
    const Token name = current();
    s->pos = name.pos;
    const QString lower = name.text.toString().toLower();
    const int v = findVariable(name.text);
    if (v >= 0) {
        take();
        if (!isSymbol(u":="))
            expected(QStringLiteral("“:=”"));
        take();
        s->kind = Stmt::Kind::Assign;
        s->variable = v;
        const Variable& var = (*m_variables)[std::size_t(v)];
        s->value = toType(expression(), var.type, QStringLiteral("变量“%1”").arg(var.name));
        return s;
    }
    if (lower == u"setcurrency" && m_hasSetCurrency) {
        take();
        expectSymbol(u"(");
        s->kind = Stmt::Kind::SetCurrency;
        s->name = toType(expression(), Type::String, QStringLiteral("SetCurrency 的第一个参数"));
        expectSymbol(u",");
        s->value = toType(expression(), Type::Currency, QStringLiteral("SetCurrency 的第二个参数"));
        expectSymbol(u")");
        return s;
    }
    if (lower == u"getcurrency" && m_hasGetCurrency) {
        s->kind = Stmt::Kind::Evaluate;
        s->value = identifierFactor();
        return s;
    }
    if (lower == u"cdsmaindata" || lower == u"cds")
        fail(name.pos, QStringLiteral("这里不读对“%1”的直接操作").arg(name.text));
    if (lower == u"true" || lower == u"false")
        fail(name.pos, QStringLiteral("非法的表达式：“%1”不能作为语句").arg(name.text));
    fail(name.pos, QStringLiteral("找不到标识符“%1”").arg(name.text));
}

// ---------------------------------------------------------------------------------------------------
// Expressions

QString typeName(Type t)
{
    switch (t) {
    case Type::Integer:
        return QStringLiteral("整数");
    case Type::Real:
        return QStringLiteral("实数");
    case Type::Currency:
        return QStringLiteral("Currency");
    case Type::Boolean:
        return QStringLiteral("布尔值");
    case Type::String:
        return QStringLiteral("字符串");
    }
    return {};
}

// a + b, a - b or a * b; nullopt when it leaves int64.
std::optional<std::int64_t> foldIntegers(Expr::Kind kind, std::int64_t a, std::int64_t b)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    if (kind == Expr::Kind::Subtract) {
        if (b == min)
            return a < 0 ? std::optional<std::int64_t>(a - b) : std::nullopt;
        b = -b;
        kind = Expr::Kind::Add;
    }
    if (kind == Expr::Kind::Add) {
        if ((b > 0 && a > max - b) || (b < 0 && a < min - b))
            return std::nullopt;
        return a + b;
    }
    if (a == 0 || b == 0)
        return 0;
    const bool overflow = a > 0 ? (b > 0 ? a > max / b : b < min / a) : (b > 0 ? a < min / b : b < max / a);
    if (overflow)
        return std::nullopt;
    return a * b;
}

bool isConstant(const ExprPtr& e)
{
    return e->kind == Expr::Kind::Constant;
}

bool isNumeric(Type t)
{
    return t == Type::Integer || t == Type::Real || t == Type::Currency;
}

ExprPtr node(Expr::Kind kind, Type type, Position pos)
{
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->type = type;
    e->pos = pos;
    return e;
}

ExprPtr integerConstant(std::int64_t v, Position pos)
{
    auto e = node(Expr::Kind::Constant, Type::Integer, pos);
    e->integer = v;
    return e;
}

ExprPtr booleanConstant(bool v, Position pos)
{
    auto e = node(Expr::Kind::Constant, Type::Boolean, pos);
    e->boolean = v;
    return e;
}

// A real constant of the type that holds value exactly: single when it can, else extended.
ExprPtr realConstant(const Extended& value, bool single, Position pos)
{
    auto e = node(Expr::Kind::Constant, Type::Real, pos);
    e->real = single ? value.toSinglePrecision() : value;
    e->single = single;
    return e;
}

// The value of a numeric constant as an extended, unscaled.
Extended realValue(const Expr& e)
{
    return e.type == Type::Integer ? Extended::fromInt64(e.integer) : e.real;
}

[[noreturn]] void Reader::incompatible(Position at, const QString& message)
{
    fail(at, QStringLiteral("类型不符：%1").arg(message));
}

std::int64_t Reader::currencyCount(const Expr& e) const
{
    if (e.literalCurrency)
        return *e.literalCurrency;
    Extended scaled = e.real * Extended::fromInt64(Currency::kScale);
    if (e.single)
        scaled = scaled.toSinglePrecision();
    const auto count = scaled.toInt64();
    if (!count)
        const_cast<Reader*>(this)->fail(e.pos,
                                        QStringLiteral("常量超出 Currency 的范围（±922337203685477.5807）"));
    return *count;
}

ExprPtr Reader::toCurrency(ExprPtr e)
{
    if (e->type == Type::Currency)
        return e;
    if (isConstant(e) && e->type == Type::Integer) {
        const auto c = Currency::fromUnits(e->integer);
        if (!c)
            fail(e->pos, QStringLiteral("常量超出 Currency 的范围（±922337203685477.5807）"));
        e->type = Type::Currency;
        e->real = c->scaled();
        return e;
    }
    if (isConstant(e) && e->type == Type::Real) {
        e->real = Extended::fromInt64(currencyCount(*e));
        e->type = Type::Currency;
        return e;
    }
    if (e->type == Type::Integer) {
        auto r = node(Expr::Kind::IntegerToCurrency, Type::Currency, e->pos);
        r->left = std::move(e);
        return r;
    }
    incompatible(e->pos, QStringLiteral("%1不能当作 Currency").arg(typeName(e->type)));
}

ExprPtr Reader::toType(ExprPtr e, Type want, const QString& what)
{
    if (want == Type::Currency && isNumeric(e->type))
        return toCurrency(std::move(e));
    if (want == Type::Integer && e->type == Type::Integer) {
        if (isConstant(e) && (e->integer < std::numeric_limits<std::int32_t>::min() ||
                              e->integer > std::numeric_limits<std::int32_t>::max()))
            fail(e->pos, QStringLiteral("常量超出 integer 的范围"));
        return e;
    }
    if (want == e->type && want != Type::Integer)
        return e;
    incompatible(e->pos, QStringLiteral("%1应为%2，却是%3").arg(what, typeName(want), typeName(e->type)));
}

ExprPtr Reader::expression()
{
    ExprPtr l = simpleExpression();
    while (current().kind == Tok::Symbol &&
           (current().code == codeOf(u"=") || current().code == codeOf(u"<>") ||
            current().code == codeOf(u"<") || current().code == codeOf(u">") ||
            current().code == codeOf(u"<=") || current().code == codeOf(u">="))) {
        const Token op = take();
        l = binary(op, std::move(l), simpleExpression());
    }
    if (isKeyword(u"in") || isKeyword(u"is") || isKeyword(u"as"))
        fail(current().pos, QStringLiteral("这里不读运算符“%1”").arg(current().text));
    return l;
}

ExprPtr Reader::simpleExpression()
{
    ExprPtr l = term();
    while ((current().kind == Tok::Symbol &&
            (current().code == codeOf(u"+") || current().code == codeOf(u"-"))) ||
           isKeyword(u"or") || isKeyword(u"xor")) {
        const Token op = take();
        l = binary(op, std::move(l), term());
    }
    return l;
}

ExprPtr Reader::term()
{
    ExprPtr l = factor();
    while (true) {
        const Token& t = current();
        const bool mul = t.kind == Tok::Symbol && (t.code == codeOf(u"*") || t.code == codeOf(u"/"));
        const bool word = t.kind == Tok::Keyword &&
                          (t.code == codeOf(u"div") || t.code == codeOf(u"mod") || t.code == codeOf(u"and"));
        if (t.kind == Tok::Keyword &&
            (t.code == codeOf(u"shl") || t.code == codeOf(u"shr") || t.code == codeOf(u"as")))
            fail(t.pos, QStringLiteral("这里不读运算符“%1”").arg(t.text));
        if (!mul && !word)
            return l;
        const Token op = take();
        l = binary(op, std::move(l), factor());
    }
}

ExprPtr Reader::factor()
{
    const Token& t = current();
    switch (t.kind) {
    case Tok::Integer: {
        const Token n = take();
        if (n.tooLarge) {
            // Beyond int64 the compiler takes the literal as a real.
            const auto v = Extended::fromDecimal(n.text);
            if (!v || v->fault() != Extended::Fault::None)
                fail(n.pos, QStringLiteral("常量超出范围"));
            return realConstant(*v, false, n.pos);
        }
        return integerConstant(n.integer, n.pos);
    }
    case Tok::Real: {
        const Token n = take();
        const auto v = Extended::fromDecimal(n.text);
        if (!v || v->fault() != Extended::Fault::None)
            fail(n.pos, QStringLiteral("实数常量“%1”超出范围").arg(n.text));
        // Constants that a single holds exactly are typed single.
        auto e = realConstant(*v, compare(v->toSinglePrecision(), *v) == 0, n.pos);
        if (const auto count = (*v * Extended::fromInt64(Currency::kScale)).toInt64())
            e->literalCurrency = *count;
        return e;
    }
    case Tok::String: {
        const Token s = take();
        auto e = node(Expr::Kind::Constant, Type::String, s.pos);
        e->text = s.value;
        return e;
    }
    case Tok::Identifier:
        return identifierFactor();
    case Tok::Symbol:
        if (t.code == codeOf(u"(")) {
            take();
            ExprPtr e = expression();
            expectSymbol(u")");
            return e;
        }
        if (t.code == codeOf(u"-") || t.code == codeOf(u"+")) {
            const Token op = take();
            ExprPtr e = factor();
            if (!isNumeric(e->type))
                incompatible(op.pos, QStringLiteral("运算符“%1”不适用于%2").arg(op.text, typeName(e->type)));
            if (op.code == codeOf(u"+"))
                return e;
            if (isConstant(e)) {
                if (e->type == Type::Integer) {
                    if (e->integer == std::numeric_limits<std::int64_t>::min())
                        fail(op.pos, QStringLiteral("整数常量运算溢出"));
                    e->integer = -e->integer;
                } else {
                    e->real = -e->real;
                    if (e->literalCurrency)
                        e->literalCurrency = -*e->literalCurrency;
                }
                e->pos = op.pos;
                return e;
            }
            auto r = node(Expr::Kind::Negate, e->type, op.pos);
            r->left = std::move(e);
            return r;
        }
        break;
    case Tok::Keyword:
        if (t.code == codeOf(u"not")) {
            const Token op = take();
            ExprPtr e = factor();
            if (e->type != Type::Boolean && e->type != Type::Integer)
                incompatible(op.pos, QStringLiteral("运算符“not”不适用于%1").arg(typeName(e->type)));
            if (isConstant(e)) {
                if (e->type == Type::Boolean)
                    e->boolean = !e->boolean;
                else
                    e->integer = ~e->integer;
                return e;
            }
            auto r = node(Expr::Kind::Not, e->type, op.pos);
            r->left = std::move(e);
            return r;
        }
        if (t.code == codeOf(u"nil"))
            fail(t.pos, QStringLiteral("这里不读“nil”"));
        break;
    default:
        break;
    }
    fail(t.pos, QStringLiteral("非法的表达式：应为数、字符串、变量或“(”，却是%1").arg(shown(t)));
}

ExprPtr Reader::identifierFactor()
{
    const Token name = take();
    const int v = findVariable(name.text);
    if (v >= 0) {
        auto e = node(Expr::Kind::Variable, (*m_variables)[std::size_t(v)].type, name.pos);
        e->variable = v;
        return e;
    }
    if (same(name.text, u"true") || same(name.text, u"false"))
        return booleanConstant(same(name.text, u"true"), name.pos);
    if (same(name.text, u"cdsMainData")) {
        expectSymbol(u".");
        const Token method = current();
        if (method.kind != Tok::Identifier || method.text.compare(u"FieldByName", Qt::CaseInsensitive) != 0)
            fail(method.pos, QStringLiteral("这里只读 cdsMainData.FieldByName(…).AsCurrency"));
        take();
        expectSymbol(u"(");
        auto e = node(Expr::Kind::Field, Type::Currency, name.pos);
        e->left = toType(expression(), Type::String, QStringLiteral("字段名"));
        expectSymbol(u")");
        expectSymbol(u".");
        const Token as = current();
        if (as.kind != Tok::Identifier || as.text.compare(u"AsCurrency", Qt::CaseInsensitive) != 0)
            fail(as.pos, QStringLiteral("这里只读 cdsMainData.FieldByName(…).AsCurrency"));
        take();
        return e;
    }
    if (same(name.text, u"GetCurrency") && m_hasGetCurrency) {
        auto e = node(Expr::Kind::GetCurrency, Type::Integer, name.pos);
        expectSymbol(u"(");
        e->left = toType(expression(), Type::String, QStringLiteral("GetCurrency 的第一个参数"));
        expectSymbol(u",");
        // out parameters: variables of exactly the declared types.
        for (int* slot : {&e->variable, &e->variable2}) {
            const Type want = slot == &e->variable ? Type::String : Type::Currency;
            const Token arg = current();
            const int a = arg.kind == Tok::Identifier ? findVariable(arg.text) : -1;
            if (a < 0 || (*m_variables)[std::size_t(a)].type != want)
                incompatible(arg.pos,
                             QStringLiteral("GetCurrency 的 out 参数应为%1变量").arg(typeName(want)));
            take();
            *slot = a;
            expectSymbol(slot == &e->variable ? u"," : u")");
        }
        return e;
    }
    if (same(name.text, u"SetCurrency") && m_hasSetCurrency)
        fail(name.pos, QStringLiteral("这里不读 SetCurrency 的返回值：它没有给出返回值"));
    if (same(name.text, u"cds"))
        fail(name.pos, QStringLiteral("这里不读对“cds”的直接操作"));
    fail(name.pos, QStringLiteral("找不到标识符“%1”").arg(name.text));
}

ExprPtr Reader::binary(const Token& op, ExprPtr l, ExprPtr r)
{
    using K = Expr::Kind;
    const std::uint64_t o = op.code;
    if (o == codeOf(u"+"))
        return arithmetic(K::Add, op, std::move(l), std::move(r));
    if (o == codeOf(u"-"))
        return arithmetic(K::Subtract, op, std::move(l), std::move(r));
    if (o == codeOf(u"*"))
        return arithmetic(K::Multiply, op, std::move(l), std::move(r));
    if (o == codeOf(u"/"))
        return arithmetic(K::Divide, op, std::move(l), std::move(r));
    if (o == codeOf(u"div"))
        return arithmetic(K::IntegerDivide, op, std::move(l), std::move(r));
    if (o == codeOf(u"mod"))
        return arithmetic(K::Modulo, op, std::move(l), std::move(r));
    if (o == codeOf(u"and"))
        return logical(K::And, op, std::move(l), std::move(r));
    if (o == codeOf(u"or"))
        return logical(K::Or, op, std::move(l), std::move(r));
    if (o == codeOf(u"xor"))
        return logical(K::Xor, op, std::move(l), std::move(r));
    if (o == codeOf(u"="))
        return comparison(K::Equal, op, std::move(l), std::move(r));
    if (o == codeOf(u"<>"))
        return comparison(K::NotEqual, op, std::move(l), std::move(r));
    if (o == codeOf(u"<"))
        return comparison(K::Less, op, std::move(l), std::move(r));
    if (o == codeOf(u"<="))
        return comparison(K::LessEqual, op, std::move(l), std::move(r));
    if (o == codeOf(u">"))
        return comparison(K::Greater, op, std::move(l), std::move(r));
    return comparison(K::GreaterEqual, op, std::move(l), std::move(r));
}

ExprPtr Reader::arithmetic(Expr::Kind kind, const Token& op, ExprPtr l, ExprPtr r)
{
    using K = Expr::Kind;
    const auto refuse = [&]() -> ExprPtr {
        incompatible(
            op.pos,
            QStringLiteral("运算符“%1”不适用于%2和%3").arg(op.text, typeName(l->type), typeName(r->type)));
    };
    if (kind == K::Add && l->type == Type::String && r->type == Type::String) {
        if (isConstant(l) && isConstant(r)) {
            l->text += r->text;
            return l;
        }
        auto e = node(K::Add, Type::String, op.pos);
        e->left = std::move(l);
        e->right = std::move(r);
        return e;
    }
    if (!isNumeric(l->type) || !isNumeric(r->type))
        return refuse();
    if (kind == K::IntegerDivide || kind == K::Modulo) {
        if (l->type != Type::Integer || r->type != Type::Integer)
            return refuse();
        if (isConstant(r) && r->integer == 0)
            fail(op.pos, QStringLiteral("除以零"));
        if (isConstant(l) && isConstant(r)) {
            if (l->integer == std::numeric_limits<std::int64_t>::min() && r->integer == -1)
                fail(op.pos, QStringLiteral("整数常量运算溢出"));
            l->integer = kind == K::IntegerDivide ? l->integer / r->integer : l->integer % r->integer;
            return l;
        }
        auto e = node(kind, Type::Integer, op.pos);
        e->left = std::move(l);
        e->right = std::move(r);
        return e;
    }
    const bool currency = l->type == Type::Currency || r->type == Type::Currency;
    if (currency) {
        // A Currency times an integer constant multiplies the count itself; the constant must still be
        // a Currency.
        if (kind == K::Multiply && (l->type == Type::Integer || r->type == Type::Integer)) {
            ExprPtr& k = l->type == Type::Integer ? l : r;
            ExprPtr& c = l->type == Type::Integer ? r : l;
            if (isConstant(k)) {
                if (!Currency::fromUnits(k->integer))
                    fail(k->pos, QStringLiteral("常量超出 Currency 的范围（±922337203685477.5807）"));
                auto e = node(K::MultiplyByInteger, Type::Currency, op.pos);
                e->integer = k->integer;
                e->left = std::move(c);
                return e;
            }
        }
        auto e = node(kind, Type::Currency, op.pos);
        e->left = toCurrency(std::move(l));
        e->right = toCurrency(std::move(r));
        return e;
    }
    if (isConstant(l) && isConstant(r)) {
        if (l->type == Type::Integer && r->type == Type::Integer && kind != K::Divide) {
            const auto v = foldIntegers(kind, l->integer, r->integer);
            if (!v)
                fail(op.pos, QStringLiteral("整数常量运算溢出"));
            l->integer = *v;
            return l;
        }
        if (kind == K::Divide && realValue(*r).isZero())
            fail(op.pos, QStringLiteral("除以零"));
        const Extended a = realValue(*l), b = realValue(*r);
        const Extended v = kind == K::Add        ? a + b
                           : kind == K::Subtract ? a - b
                           : kind == K::Multiply ? a * b
                                                 : a / b;
        if (v.fault() != Extended::Fault::None)
            fail(op.pos, QStringLiteral("常量运算溢出"));
        // The folded constant takes the wider type of its real operands; two integers divide as extended.
        const bool lSingle = l->type == Type::Real ? l->single : true;
        const bool rSingle = r->type == Type::Real ? r->single : true;
        const bool single = (l->type == Type::Real || r->type == Type::Real) && lSingle && rSingle;
        return realConstant(v, single, op.pos);
    }
    // A run-time integer meeting a real constant, or integers divided at run time, would compute in
    // reals: not a Currency script.
    if (l->type == Type::Integer && r->type == Type::Integer && kind != K::Divide) {
        auto e = node(kind, Type::Integer, op.pos);
        e->left = std::move(l);
        e->right = std::move(r);
        return e;
    }
    fail(op.pos, QStringLiteral("这里不读实数运算：“%1”两边应有 Currency").arg(op.text));
}

ExprPtr Reader::comparison(Expr::Kind kind, const Token& op, ExprPtr l, ExprPtr r)
{
    const auto make = [&](ExprPtr a, ExprPtr b) {
        auto e = node(kind, Type::Boolean, op.pos);
        e->left = std::move(a);
        e->right = std::move(b);
        return e;
    };
    const auto decide = [&](int c) {
        using K = Expr::Kind;
        switch (kind) {
        case K::Equal:
            return c == 0;
        case K::NotEqual:
            return c != 0;
        case K::Less:
            return c < 0;
        case K::LessEqual:
            return c <= 0;
        case K::Greater:
            return c > 0;
        default:
            return c >= 0;
        }
    };
    if (isNumeric(l->type) && isNumeric(r->type)) {
        if (l->type == Type::Currency || r->type == Type::Currency)
            return make(toCurrency(std::move(l)), toCurrency(std::move(r)));
        if (isConstant(l) && isConstant(r)) {
            int c;
            if (l->type == Type::Integer && r->type == Type::Integer)
                c = l->integer < r->integer ? -1 : l->integer > r->integer ? 1 : 0;
            else
                c = compare(realValue(*l), realValue(*r));
            return booleanConstant(decide(c), op.pos);
        }
        if (l->type == Type::Integer && r->type == Type::Integer)
            return make(std::move(l), std::move(r));
        fail(op.pos, QStringLiteral("这里不读实数比较：“%1”两边应有 Currency").arg(op.text));
    }
    if (l->type == r->type && (l->type == Type::String || l->type == Type::Boolean)) {
        if (isConstant(l) && isConstant(r)) {
            const int c = l->type == Type::String ? QString::compare(l->text, r->text)
                                                  : int(l->boolean) - int(r->boolean);
            return booleanConstant(decide(c), op.pos);
        }
        return make(std::move(l), std::move(r));
    }
    incompatible(op.pos,
                 QStringLiteral("不能用“%1”比较%2和%3").arg(op.text, typeName(l->type), typeName(r->type)));
}

ExprPtr Reader::logical(Expr::Kind kind, const Token& op, ExprPtr l, ExprPtr r)
{
    if (l->type != r->type || (l->type != Type::Boolean && l->type != Type::Integer))
        incompatible(
            op.pos,
            QStringLiteral("运算符“%1”不适用于%2和%3").arg(op.text, typeName(l->type), typeName(r->type)));
    if (isConstant(l) && isConstant(r)) {
        using K = Expr::Kind;
        if (l->type == Type::Boolean)
            l->boolean = kind == K::And  ? l->boolean && r->boolean
                         : kind == K::Or ? l->boolean || r->boolean
                                         : l->boolean != r->boolean;
        else
            l->integer = kind == K::And  ? l->integer & r->integer
                         : kind == K::Or ? l->integer | r->integer
                                         : l->integer ^ r->integer;
        return l;
    }
    auto e = node(kind, l->type, op.pos);
    e->left = std::move(l);
    e->right = std::move(r);
    return e;
}

std::vector<Token> headFunctionTokens(const QString& lowerName)
{
    static const QHash<QString, std::vector<Token>> functions = [] {
        // Each "function … end;" of the head the builder writes, as its tokens.
        QHash<QString, std::vector<Token>> found;
        Reader scanner(ScriptFrame::head()); // tokens view into the head, which lives on
        std::vector<Token> all;
        for (Token t = scanner.next(); t.kind != Tok::End; t = scanner.next())
            all.push_back(t);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].kind != Tok::Keyword || all[i].code != codeOf(u"function"))
                continue;
            std::size_t j = i;
            int depth = 0;
            bool opened = false;
            for (; j < all.size(); ++j) {
                if (all[j].kind == Tok::Keyword && all[j].code == codeOf(u"begin")) {
                    ++depth;
                    opened = true;
                } else if (all[j].kind == Tok::Keyword && all[j].code == codeOf(u"end") && --depth == 0 &&
                           opened) {
                    break;
                }
            }
            const std::vector<Token> tokens(all.begin() + std::ptrdiff_t(i),
                                            all.begin() + std::ptrdiff_t(j + 2));
            found.insert(tokens[1].text.toString().toLower(), tokens);
            i = j + 1;
        }
        return found;
    }();
    return functions.value(lowerName);
}

} // namespace

namespace ScriptReader {

std::optional<Program> read(QStringView text, ScriptError* error)
{
    Reader reader(text);
    try {
        return reader.program();
    } catch (const platform::Error&) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
}

} // namespace ScriptReader
