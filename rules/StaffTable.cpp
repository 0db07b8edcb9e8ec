#include "rules/StaffTable.h"

#include "platform/Error.h"
#include "rules/RuleSentence.h"
#include "rules/ScriptChecks.h"
#include "rules/ScriptFile.h"
#include "rules/ScriptInputsReader.h"
#include "rules/TrialCalculation.h"
#include "script/ScriptEvaluator.h"
#include "script/ScriptReader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

namespace {

void fieldsOfExpr(const Script::Expr* e, QStringList& out)
{
    for (; e; e = e->right.get()) {
        if (e->kind == Script::Expr::Kind::Field && e->left && e->left->type == Script::Type::String) {
            if (!out.contains(e->left->text))
                out.append(e->left->text);
        } else {
            fieldsOfExpr(e->left.get(), out);
        }
    }
}

void fieldsOfStmt(const Script::Stmt* s, QStringList& out)
{
    if (!s)
        return;
    fieldsOfExpr(s->name.get(), out);
    fieldsOfExpr(s->value.get(), out);
    fieldsOfStmt(s->then_.get(), out);
    fieldsOfStmt(s->else_.get(), out);
    for (const Script::StmtPtr& b : s->body)
        fieldsOfStmt(b.get(), out);
}

// How a script's runs are worded: every tier of every chain ([chain][tier], and at [chain][tiers] none
// applying), which list wrote each chain, and the type variables for the arithmetic.
struct Wording {
    QList<QStringList> words;
    QList<InputPart> parts; // empty for a script the builder didn't write
    ScriptGenerator generator;
    TrialCalculation::Multipliers multipliers; // worked out once for every member
};

Wording wordingOf(const StaffScript& script)
{
    Wording wording;
    const auto& chains = script.program.chains;
    // The builder writes the count chain before the card-sale chain, each only when it has lines.
    QList<InputPart>& parts = wording.parts;
    if (script.inputs) {
        if (!script.inputs->rules.isEmpty())
            parts << InputPart::Rules;
        if (!script.inputs->cardRules.isEmpty())
            parts << InputPart::CardRules;
        if (parts.size() != qsizetype(chains.size()))
            parts.clear();
        wording.generator.SetTypeVarNames(script.inputs->type, script.inputs->typeCal);
        wording.multipliers = TrialCalculation::multipliersOf(*script.inputs, wording.generator);
    }
    for (size_t i = 0; i < chains.size(); ++i) {
        QStringList w;
        const int tiers = chains[i].tiers;
        if (!parts.isEmpty()) {
            const bool card = parts[qsizetype(i)] == InputPart::CardRules;
            const QString name = card ? QStringLiteral("售卡阶梯") : QStringLiteral("钟数阶梯");
            const qsizetype lines = (card ? script.inputs->cardRules : script.inputs->rules).size();
            for (int t = 0; t < tiers; ++t)
                // Past the lines, a 超额累进 ladder's stretches that no band takes.
                w << (t >= lines ? QString(name + QStringLiteral("：不在任何一档里，只付下面已满的各档"))
                                 : QString(name + QStringLiteral("第%1行：").arg(t + 1) +
                                       (card ? RuleSentence::cardTier(*script.inputs, t)
                                             : RuleSentence::countTier(*script.inputs, t))));
            w << name + QStringLiteral("：没有符合的档");
        } else {
            const QString name = QStringLiteral("第%1行的阶梯").arg(chains[i].first->pos.line);
            for (int t = 0; t < tiers; ++t)
                w << name + QStringLiteral("：第%1档").arg(t + 1);
            w << name + QStringLiteral("：没有符合的档");
        }
        wording.words << w;
    }
    return wording;
}

// The arithmetic of run e as the trial page words it; a script of another hand has none to show.
QString arithmeticText(const StaffScript& script, const Wording& wording, const Evaluation& e)
{
    if (!script.inputs || (wording.parts.isEmpty() && !script.program.chains.empty()))
        return QStringLiteral("（不是生成器写的阶梯，没有算式）");
    return TrialCalculation::arithmetic(*script.inputs, e, wording.parts, wording.generator,
                                        &wording.multipliers);
}

QString tierText(const QList<QStringList>& words, const Evaluation& e)
{
    QString text;
    for (qsizetype i = 0; i < e.chains.size() && i < words.size(); ++i) {
        const TierChoice& c = e.chains[i];
        const QStringList& w = words[i];
        const qsizetype at = c.applied < 0 || c.applied >= w.size() - 1 ? w.size() - 1 : c.applied;
        if (!text.isEmpty())
            text += u'；';
        text += w[at];
    }
    return text.isEmpty() ? QStringLiteral("没有阶梯") : text;
}

Currency add(Currency a, Currency b, const QString& what)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a.raw(), b.raw(), &sum))
        throw platform::Error(
            QStringLiteral("%1超出了 Currency 的范围（±922,337,203,685,477.5807）。").arg(what));
    return Currency::fromRaw(sum);
}

// A member's name for a message: the first carried cells, or nothing.
QString memberOf(const StaffFigures& f, const QList<int>& carried, qsizetype row)
{
    QStringList parts;
    for (int c : carried) {
        const QString cell = f.rows[row][c].trimmed();
        if (!cell.isEmpty())
            parts << cell;
        if (parts.size() == 2)
            break;
    }
    return parts.isEmpty() ? QString() : QStringLiteral("（%1）").arg(parts.join(u' '));
}

} // namespace

StaffScript StaffScript::fromInputs(const ScriptInputs& in, int codePage)
{
    std::optional<Script::Program> program;
    const auto problems = ScriptChecks::check(in, codePage, &program);
    if (!program)
        throw platform::Error(QStringLiteral("规则有错误，阶梯文件不会生成，无法算员工提成：\n") +
                              ScriptChecks::errorText(problems));
    return {std::move(*program), in};
}

StaffScript StaffScript::fromText(const QString& text)
{
    ScriptError error;
    auto program = ScriptReader::read(text, &error);
    if (!program)
        throw platform::Error(QStringLiteral("阶梯读不懂：") + error.text());
    StaffScript s{std::move(*program), std::nullopt};
    try {
        s.inputs = ScriptInputsReader::fromText(text);
    } catch (const platform::Error&) {
        // Not the builder's: it still runs, its tiers named by their place.
    }
    return s;
}

StaffScript StaffScript::fromFile(const QString& path, int codePage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Error(
            QStringLiteral("打不开阶梯文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    try {
        return fromText(ScriptFile::decode(bytes, codePage));
    } catch (const platform::Error& e) {
        throw platform::Error(QDir::toNativeSeparators(path) + QStringLiteral("：") + e.message());
    }
}

QStringList StaffScript::fieldsOf(const Script::Program& program)
{
    QStringList fields;
    for (const auto& s : program.body)
        fieldsOfStmt(s.get(), fields);
    return fields;
}

#define QUANDEL_HEADER(name, text)                                                                           \
    const QString& StaffTable::name()                                                                        \
    {                                                                                                        \
        static const QString s = QStringLiteral(text);                                                       \
        return s;                                                                                            \
    }
QUANDEL_HEADER(sumDeductHeader, "阶梯提成")
QUANDEL_HEADER(namedClockHeader, "阶梯点钟提成")
QUANDEL_HEADER(tierHeader, "适用的档")
QUANDEL_HEADER(oldHeader, "现行提成")
QUANDEL_HEADER(newHeader, "新提成")
QUANDEL_HEADER(differenceHeader, "差额")
QUANDEL_HEADER(oldTierHeader, "现行适用的档")
QUANDEL_HEADER(arithmeticHeader, "算式")
QUANDEL_HEADER(oldArithmeticHeader, "现行算式")
QUANDEL_HEADER(totalLabel, "合计")
#undef QUANDEL_HEADER

std::optional<Currency> StaffTable::parseFigure(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return Currency();
    QString plain;
    plain.reserve(text.size());
    qsizetype at = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        if (text[0] == u'-')
            plain += u'-';
        ++at;
    }
    // Thousands separators only between groups of three digits before the point: "1,200.50", never "1,2".
    const qsizetype point = text.indexOf(u'.');
    const qsizetype whole = point < 0 ? text.size() : point;
    if (text.sliced(at, whole - at).contains(u',')) {
        int digits = 0;
        bool first = true;
        for (qsizetype i = at; i < whole; ++i) {
            if (text[i] == u',') {
                if (digits == 0 || digits > 3 || (!first && digits != 3))
                    return std::nullopt;
                first = false;
                digits = 0;
            } else {
                ++digits;
            }
        }
        if (digits != 3)
            return std::nullopt;
    }
    for (qsizetype i = at; i < text.size(); ++i)
        if (text[i] != u',')
            plain += text[i];
    if (plain.isEmpty() || plain == u"-" || plain.contains(u','))
        return std::nullopt;
    return Currency::fromText(plain);
}

QString StaffTable::moneyText(Currency value)
{
    const std::int64_t raw = value.raw();
    const std::uint64_t magnitude = raw < 0 ? 0 - std::uint64_t(raw) : std::uint64_t(raw);
    return (raw < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / Currency::kScale) +
           u'.' + QString::number(magnitude % Currency::kScale).rightJustified(4, u'0');
}

QString StaffTable::cellText(const Row& row, const Column& column) const
{
    switch (column.kind) {
    case Kind::Text:
        return row.texts.at(column.slot);
    case Kind::Figure:
        return row.numbers.at(column.slot).toString();
    case Kind::Money:
        break;
    }
    return moneyText(row.numbers.at(column.slot));
}

QString StaffTable::summary() const
{
    QString s = QStringLiteral("%1 名员工（%2）").arg(m_rows.size()).arg(m_encoding);
    if (m_blankCells > 0)
        s += QStringLiteral("；空白格按 0 计：共 %1 格").arg(m_blankCells);
    if (!m_renamed.isEmpty())
        s += QStringLiteral("；文件里的列%1与结果列同名，改称“列名（文件里的）”").arg(m_renamed.join(u'、'));
    return s;
}

StaffTable StaffTable::build(const StaffFigures& figures, const StaffScript& script, const StaffScript* old)
{
    StaffTable t;
    t.m_compares = old != nullptr;
    t.m_encoding = figures.encoding;

    QStringList fields = StaffScript::fieldsOf(script.program);
    if (old)
        for (const QString& f : StaffScript::fieldsOf(old->program))
            if (!fields.contains(f))
                fields.append(f);
    QStringList missing;
    for (const QString& f : fields)
        if (!figures.headers.contains(f))
            missing << u'“' + f + u'”';
    if (!missing.isEmpty())
        throw platform::Error(
            QStringLiteral("员工数字文件缺少阶梯要用的列：%1。第1行要有这些列名，和阶梯里写的一样。")
                .arg(missing.join(u'、')));

    // Columns: carried, figures (in file order), results. A carried column named like a result (last
    // month's export opened again) goes under a name of its own: a header twice can't be read back.
    QList<int> carried, figureColumns;
    for (qsizetype c = 0; c < figures.headers.size(); ++c)
        (fields.contains(figures.headers[c]) ? figureColumns : carried).append(int(c));
    const QStringList results{sumDeductHeader(),     namedClockHeader(), oldHeader(),        newHeader(),
                              differenceHeader(),    tierHeader(),       arithmeticHeader(), oldTierHeader(),
                              oldArithmeticHeader(), totalLabel()};
    int texts = 0, numbers = 0;
    for (int c : carried) {
        QString header = figures.headers[c];
        if (results.contains(header)) {
            t.m_renamed << u'“' + header + u'”';
            for (QString n = header + QStringLiteral("（文件里的）");; n = n + QStringLiteral("（文件里的）"))
                if (!figures.headers.contains(n)) {
                    header = n;
                    break;
                }
        }
        t.m_columns.append({header, Kind::Text, texts++, true});
    }
    for (int c : figureColumns)
        t.m_columns.append({figures.headers[c], Kind::Figure, numbers++});
    const int sumSlot = numbers++, clockSlot = numbers++;
    t.m_columns.append({sumDeductHeader(), Kind::Money, sumSlot});
    t.m_columns.append({namedClockHeader(), Kind::Money, clockSlot});
    // What a member is paid, old and new, beside the commission: the figures the operator looks for.
    int oldSlot = -1, newSlot = -1, diffSlot = -1, oldTierSlot = -1, oldArithmeticSlot = -1;
    if (old) {
        oldSlot = numbers++;
        newSlot = numbers++;
        diffSlot = numbers++;
        t.m_columns.append({oldHeader(), Kind::Money, oldSlot});
        t.m_columns.append({newHeader(), Kind::Money, newSlot});
        t.m_columns.append({differenceHeader(), Kind::Money, diffSlot});
    }
    if (old) {
        t.m_oldSumSlot = numbers++;
        t.m_oldClockSlot = numbers++;
    }
    const int tierSlot = texts++, arithmeticSlot = texts++;
    t.m_columns.append({tierHeader(), Kind::Text, tierSlot});
    t.m_columns.append({arithmeticHeader(), Kind::Text, arithmeticSlot});
    if (old) {
        oldTierSlot = texts++;
        oldArithmeticSlot = texts++;
        t.m_columns.append({oldTierHeader(), Kind::Text, oldTierSlot});
        t.m_columns.append({oldArithmeticHeader(), Kind::Text, oldArithmeticSlot});
    }

    const Wording wording = wordingOf(script);
    const Wording oldWording = old ? wordingOf(*old) : Wording();
    t.m_total.texts.resize(texts);
    t.m_total.texts[carried.isEmpty() ? tierSlot : 0] = totalLabel();
    t.m_total.numbers.resize(numbers);
    t.m_rows.reserve(figures.rows.size());
    QHash<QString, Currency> values;
    for (qsizetype r = 0; r < figures.rows.size(); ++r) {
        const QStringList& cells = figures.rows[r];
        const int rowNumber = figures.rowNumbers[r];
        Row row;
        row.rowNumber = rowNumber;
        row.texts.resize(texts);
        row.numbers.resize(numbers);
        for (qsizetype i = 0; i < carried.size(); ++i)
            row.texts[i] = cells[carried[i]];
        values.clear();
        for (qsizetype i = 0; i < figureColumns.size(); ++i) {
            const int c = figureColumns[i];
            const QString& cell = cells[c];
            const auto value = parseFigure(cell);
            if (!value)
                throw platform::Error(
                    QStringLiteral("%1（%2）：“%3”不是数；请填数字，如 15 或 1,200.50。")
                        .arg(figures.cellName(rowNumber, c), figures.headers[c], cell.left(40)));
            if (cell.trimmed().isEmpty())
                ++t.m_blankCells;
            row.numbers[i] = *value;
            values.insert(figures.headers[c], *value);
        }
        const auto run = [&](const StaffScript& s, const QString& which) {
            try {
                return ScriptEvaluator::run(s.program, values);
            } catch (const platform::Error& e) {
                throw platform::Error(QStringLiteral("第%1行%2：%3算不出提成：%4")
                                          .arg(rowNumber)
                                          .arg(memberOf(figures, carried, r), which, e.message()));
            }
        };
        const Evaluation e = run(script, old ? QStringLiteral("新阶梯") : QStringLiteral("阶梯"));
        row.numbers[sumSlot] = e.sumDeduct;
        row.numbers[clockSlot] = e.deductNamedClock;
        row.texts[tierSlot] = tierText(wording.words, e);
        row.texts[arithmeticSlot] = arithmeticText(script, wording, e);
        if (old) {
            const Evaluation o = run(*old, QStringLiteral("现行阶梯"));
            const QString what = QStringLiteral("第%1行的提成").arg(rowNumber);
            const Currency before = add(o.sumDeduct, o.deductNamedClock, what);
            const Currency after = add(e.sumDeduct, e.deductNamedClock, what);
            std::int64_t diff = 0;
            if (__builtin_sub_overflow(after.raw(), before.raw(), &diff))
                throw platform::Error(what + QStringLiteral("的差额超出了 Currency 的范围。"));
            row.numbers[t.m_oldSumSlot] = o.sumDeduct;
            row.numbers[t.m_oldClockSlot] = o.deductNamedClock;
            row.numbers[oldSlot] = before;
            row.numbers[newSlot] = after;
            row.numbers[diffSlot] = Currency::fromRaw(diff);
            row.texts[oldTierSlot] = tierText(oldWording.words, o);
            row.texts[oldArithmeticSlot] = arithmeticText(*old, oldWording, o);
        }
        for (int n = 0; n < numbers; ++n)
            t.m_total.numbers[n] = add(t.m_total.numbers[n], row.numbers[n], totalLabel());
        t.m_rows.append(std::move(row));
    }
    return t;
}
