#include "script/ScriptEvaluator.h"

#include "platform/Error.h"

#include <vector>

using namespace Script;

namespace {

// Whether an expression of kind takes a left operand that may be another such operation.
bool hasLeftOperand(Expr::Kind kind)
{
    using K = Expr::Kind;
    switch (kind) {
    case K::Constant:
    case K::Variable:
    case K::Field:
    case K::GetCurrency:
    case K::IntegerToCurrency:
    case K::Negate:
    case K::Not:
        return false;
    default:
        return true;
    }
}

const QString kNumber = QStringLiteral("数值");
const QString kText = QStringLiteral("文字");

// A value at run time: Currency counts and reals in number, the rest by type.
struct Value {
    Extended number;
    std::int64_t integer = 0;
    bool boolean = false;
    QString text;
};

class Machine {
public:
    Machine(const Program& p, const QHash<QString, Currency>& figures, const QHash<QString, HostRecord>& host)
        : m_program(p), m_figures(figures), m_host(host), m_vars(p.variables.size())
    {
        for (const QString& name : {QStringLiteral("VarSumDeduct"), QStringLiteral("VarDeductNamedClock")})
            if (!m_host.contains(name))
                m_host.insert(name, HostRecord{kNumber, Currency(), QString()});
    }

    Evaluation run();

private:
    [[noreturn]] void fail(Position at, const QString& message) const
    {
        throw platform::Error(QStringLiteral("第%1行：%2").arg(at.line).arg(message));
    }
    void execute(const Stmt& s);
    void executeChain(const Stmt& first, TierChoice& choice);
    Value evaluate(const Expr& e);
    // The value of binary operation e (or a Currency times an integer) whose left operand gave a.
    Value apply(const Expr& e, const Value& a);
    // a op b, or an error at the line of at when the result leaves the 64-bit integers.
    std::int64_t integer(Expr::Kind op, std::int64_t a, std::int64_t b, Position at) const;
    Extended checked(const Extended& v, Position at) const;
    // The count that storing scaled gives; an error beyond the Currency range.
    Currency store(const Extended& scaled, Position at) const;

    const Program& m_program;
    const QHash<QString, Currency>& m_figures;
    QHash<QString, HostRecord> m_host;
    std::vector<Value> m_vars;        // globals start as zero and empty
    std::vector<const Expr*> m_spine; // the left operands still open, of every evaluate() under way
};

Extended Machine::checked(const Extended& v, Position at) const
{
    switch (v.fault()) {
    case Extended::Fault::None:
        return v;
    case Extended::Fault::ZeroDivide:
        fail(at, QStringLiteral("除以零"));
    case Extended::Fault::Invalid:
        fail(at, QStringLiteral("无效的浮点运算（0 除以 0）"));
    case Extended::Fault::Overflow:
        break;
    }
    fail(at, QStringLiteral("计算结果超出范围"));
}

Currency Machine::store(const Extended& scaled, Position at) const
{
    const auto c = Currency::fromScaled(checked(scaled, at));
    if (!c)
        fail(at, QStringLiteral("计算结果超出 Currency 的范围（±922337203685477.5807）"));
    return *c;
}

Value Machine::evaluate(const Expr& e)
{
    using K = Expr::Kind;
    static const Extended scale = Extended::fromInt64(Currency::kScale);
    Value v;
    switch (e.kind) {
    case K::Constant:
        v.number = e.real;
        v.integer = e.integer;
        v.boolean = e.boolean;
        v.text = e.text;
        return v;
    case K::Variable:
        return m_vars[std::size_t(e.variable)];
    case K::Field: {
        const QString name = evaluate(*e.left).text;
        const auto it = m_figures.constFind(name);
        if (it == m_figures.cend())
            fail(e.pos, QStringLiteral("cdsMainData: Field '%1' not found").arg(name));
        v.number = it->scaled();
        return v;
    }
    case K::GetCurrency: {
        const QString name = evaluate(*e.left).text;
        // An out string is emptied on entry.
        m_vars[std::size_t(e.variable)].text.clear();
        const auto it = m_host.constFind(name);
        if (it == m_host.cend()) {
            v.integer = 0;
        } else if (it->type == kText) {
            m_vars[std::size_t(e.variable)].text = it->text;
            v.integer = 1;
        } else if (it->type == kNumber) {
            m_vars[std::size_t(e.variable2)].number = it->number.scaled();
            v.integer = 2;
        }
        return v;
    }
    case K::IntegerToCurrency:
        v.number = Extended::fromInt64(evaluate(*e.left).integer) * scale;
        return v;
    case K::Negate: {
        const Value a = evaluate(*e.left);
        if (e.type == Type::Integer)
            v.integer = integer(K::Subtract, 0, a.integer, e.pos);
        else
            v.number = -a.number;
        return v;
    }
    case K::Not: {
        const Value a = evaluate(*e.left);
        v.boolean = !a.boolean;
        v.integer = ~a.integer;
        return v;
    }
    default:
        break;
    }

    // A binary operation: its left operands, often a chain as long as a list of categories, are followed
    // down in a loop and applied on the way back up, so that no chain costs stack.
    const std::size_t base = m_spine.size();
    const Expr* x = &e;
    for (; hasLeftOperand(x->kind); x = x->left.get())
        m_spine.push_back(x);
    v = evaluate(*x);
    while (m_spine.size() > base) {
        const Expr* op = m_spine.back();
        m_spine.pop_back();
        v = apply(*op, v);
    }
    return v;
}

std::int64_t Machine::integer(Expr::Kind op, std::int64_t a, std::int64_t b, Position at) const
{
    std::int64_t r = 0;
    const bool overflow = op == Expr::Kind::Add        ? __builtin_add_overflow(a, b, &r)
                          : op == Expr::Kind::Subtract ? __builtin_sub_overflow(a, b, &r)
                                                       : __builtin_mul_overflow(a, b, &r);
    if (overflow)
        fail(at, QStringLiteral("整数运算溢出"));
    return r;
}

Value Machine::apply(const Expr& e, const Value& a)
{
    using K = Expr::Kind;
    static const Extended scale = Extended::fromInt64(Currency::kScale);
    Value v;
    if (e.kind == K::MultiplyByInteger) {
        v.number = checked(a.number * Extended::fromInt64(e.integer), e.pos);
        return v;
    }
    if ((e.kind == K::And || e.kind == K::Or) && e.type == Type::Boolean) {
        // Short-circuit, as the compiler's default evaluation.
        if (a.boolean == (e.kind == K::Or))
            return a;
        return evaluate(*e.right);
    }
    const Value b = evaluate(*e.right);
    const Type operand = e.left->type;
    switch (e.kind) {
    case K::And:
        v.integer = a.integer & b.integer;
        return v;
    case K::Or:
        v.integer = a.integer | b.integer;
        return v;
    case K::Xor:
        v.boolean = a.boolean != b.boolean;
        v.integer = a.integer ^ b.integer;
        return v;
    case K::Add:
        if (e.type == Type::String)
            v.text = a.text + b.text;
        else if (e.type == Type::Integer)
            v.integer = integer(K::Add, a.integer, b.integer, e.pos);
        else
            v.number = checked(a.number + b.number, e.pos);
        return v;
    case K::Subtract:
        if (e.type == Type::Integer)
            v.integer = integer(K::Subtract, a.integer, b.integer, e.pos);
        else
            v.number = checked(a.number - b.number, e.pos);
        return v;
    case K::Multiply:
        if (e.type == Type::Integer)
            v.integer = integer(K::Multiply, a.integer, b.integer, e.pos);
        else
            v.number = checked(checked(a.number * b.number, e.pos) / scale, e.pos);
        return v;
    case K::Divide:
        v.number = checked(checked(a.number / b.number, e.pos) * scale, e.pos);
        return v;
    case K::IntegerDivide:
    case K::Modulo:
        if (b.integer == 0)
            fail(e.pos, QStringLiteral("除以零"));
        if (b.integer == -1) // the one quotient beyond the integers: the host's division traps on it
            v.integer = integer(K::Subtract, 0, a.integer, e.pos) * (e.kind == K::IntegerDivide);
        else
            v.integer = e.kind == K::Modulo ? a.integer % b.integer : a.integer / b.integer;
        return v;
    default:
        break;
    }

    // Comparisons.
    int c = 0;
    if (operand == Type::Currency)
        c = compare(a.number, b.number);
    else if (operand == Type::Integer)
        c = a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    else if (operand == Type::Boolean)
        c = int(a.boolean) - int(b.boolean);
    else
        c = QString::compare(a.text, b.text);
    switch (e.kind) {
    case K::Equal:
        v.boolean = c == 0;
        break;
    case K::NotEqual:
        v.boolean = c != 0;
        break;
    case K::Less:
        v.boolean = c < 0;
        break;
    case K::LessEqual:
        v.boolean = c <= 0;
        break;
    case K::Greater:
        v.boolean = c > 0;
        break;
    default:
        v.boolean = c >= 0;
        break;
    }
    return v;
}

void Machine::execute(const Stmt& s)
{
    switch (s.kind) {
    case Stmt::Kind::Empty:
        return;
    case Stmt::Kind::Assign: {
        const Value v = evaluate(*s.value);
        Value& target = m_vars[std::size_t(s.variable)];
        switch (m_program.variables[std::size_t(s.variable)].type) {
        case Type::Currency:
            target.number = store(v.number, s.pos).scaled();
            break;
        case Type::Integer:
            target.integer = std::int32_t(std::uint32_t(std::uint64_t(v.integer))); // integer is 32 bits
            break;
        case Type::Boolean:
            target.boolean = v.boolean;
            break;
        default:
            target.text = v.text;
            break;
        }
        return;
    }
    case Stmt::Kind::If: {
        TierChoice ignored;
        executeChain(s, ignored);
        return;
    }
    case Stmt::Kind::Block:
        for (const StmtPtr& b : s.body)
            execute(*b);
        return;
    case Stmt::Kind::Evaluate:
        evaluate(*s.value);
        return;
    case Stmt::Kind::SetCurrency: {
        const QString name = evaluate(*s.name).text;
        const Currency value = store(evaluate(*s.value).number, s.pos);
        const auto it = m_host.find(name);
        if (it != m_host.end())
            it->number = value;
        return;
    }
    }
}

void Machine::executeChain(const Stmt& first, TierChoice& choice)
{
    int k = 0;
    for (const Stmt* s = &first;; ++k) {
        if (evaluate(*s->value).boolean) {
            choice.applied = k;
            execute(*s->then_);
            return;
        }
        if (!s->else_)
            return;
        if (s->else_->kind != Stmt::Kind::If) {
            execute(*s->else_);
            return;
        }
        s = s->else_.get();
    }
}

Evaluation Machine::run()
{
    Evaluation result;
    std::size_t nextChain = 0;
    for (const auto& s : m_program.body) {
        if (nextChain < m_program.chains.size() && m_program.chains[nextChain].first == s.get()) {
            TierChoice choice{s->pos.line, m_program.chains[nextChain].tiers, -1};
            executeChain(*s, choice);
            result.chains.append(choice);
            ++nextChain;
        } else {
            execute(*s);
        }
    }
    for (std::size_t i = 0; i < m_program.variables.size(); ++i)
        if (m_program.variables[i].type == Type::Currency)
            result.variables.insert(m_program.variables[i].name,
                                    Currency::fromScaled(m_vars[i].number).value_or(Currency()));
    result.sumDeduct = m_host.value(QStringLiteral("VarSumDeduct")).number;
    result.deductNamedClock = m_host.value(QStringLiteral("VarDeductNamedClock")).number;
    return result;
}

} // namespace

namespace ScriptEvaluator {

Evaluation run(const Program& program, const QHash<QString, Currency>& figures,
               const QHash<QString, HostRecord>& host)
{
    return Machine(program, figures, host).run();
}

} // namespace ScriptEvaluator
