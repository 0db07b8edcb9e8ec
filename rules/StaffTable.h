#pragma once

#include "rules/ScriptGenerator.h"
#include "rules/StaffFigures.h"
#include "script/Currency.h"
#include "script/ScriptProgram.h"

#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

// A commission script as the staff table runs it: the program, and when the builder wrote it the inputs
// that name its tiers in the rule sheet's words.
struct StaffScript {
    Script::Program program;
    std::optional<ScriptInputs> inputs;

    // The script that "生成阶梯" would write for in. Throws platform::Error listing the errors of the
    // checks when none would be written.
    static StaffScript fromInputs(const ScriptInputs& in, int codePage);
    // Any script the reader reads. Throws platform::Error naming the line and column where it can't.
    static StaffScript fromText(const QString& text);
    // The script file at path, in codePage (UTF-8 when marked). Throws as fromText, naming path, or
    // platform::Error when the file can't be read.
    static StaffScript fromFile(const QString& path, int codePage);

    // The fields the program reads with cdsMainData.FieldByName, as the script writes them, each once in
    // the order of their first use.
    static QStringList fieldsOf(const Script::Program& program);
};

// Every staff member's commission under a script, and in compare mode under the script in force beside it:
// what payday pays, and what a rule change costs or saves. Built from StaffFigures; a plain value.
class StaffTable {
public:
    // What a column holds, and how it is written.
    enum class Kind {
        Text,   // carried from the file as text ("0001" stays "0001"), or the tier's words
        Figure, // a figure the script reads, as a number
        Money,  // a commission, with the Currency's four decimals
    };
    struct Column {
        QString header;
        Kind kind;
        int slot;                 // index into Row::texts or Row::numbers
        bool identifying = false; // carried from the file (工号, 姓名 …): who the row is
    };
    struct Row {
        int rowNumber = 0; // as Excel showed it in the file; 0 for the total row
        QStringList texts;
        QList<Currency> numbers;
    };

    // The table of figures under script; with old, the compare columns. Throws platform::Error in
    // Chinese: every field the scripts need and the file lacks, named once; a cell of such a field that
    // isn't a number, naming its row (as Excel numbers it) and column; a member the script can't
    // calculate, naming the row and the script's line.
    static StaffTable build(const StaffFigures& figures, const StaffScript& script,
                            const StaffScript* old = nullptr);

    const QList<Column>& columns() const { return m_columns; }
    const QList<Row>& rows() const { return m_rows; }
    // The total row: "合计" in the first text column, every number column summed.
    const Row& total() const { return m_total; }
    // Whether the old script's columns are there.
    bool compares() const { return m_compares; }
    // In compare mode, row's 阶梯提成 and 阶梯点钟提成 under the old script (现行提成 is their sum); the
    // payslips show them beside the new. Zero outside compare mode.
    Currency oldSumDeduct(const Row& row) const
    {
        return m_oldSumSlot < 0 ? Currency() : row.numbers.at(m_oldSumSlot);
    }
    Currency oldNamedClock(const Row& row) const
    {
        return m_oldClockSlot < 0 ? Currency() : row.numbers.at(m_oldClockSlot);
    }
    // Blank cells of the fields that counted 0.
    int blankCells() const { return m_blankCells; }
    // One line for the operator: members, encoding, blank cells counted 0 and carried columns renamed
    // (each said once).
    QString summary() const;

    // The cell of row in column as the CSV writes it: text as is, a figure shortest ("1200.5"), a
    // commission with four decimals ("200.0000").
    QString cellText(const Row& row, const Column& column) const;
    // The number of a Figure or Money cell.
    static Currency number(const Row& row, const Column& column) { return row.numbers.at(column.slot); }
    // A commission with the Currency's four decimals: "200.0000", "-0.0500".
    static QString moneyText(Currency value);
    // A figure as Excel writes it, or blank: "1,200.50", "15", "-3"; nullopt for no number. Blank is 0.
    static std::optional<Currency> parseFigure(QStringView text);

    // Headers of the result columns, the one home of these words.
    static const QString& sumDeductHeader();     // "阶梯提成"
    static const QString& namedClockHeader();    // "阶梯点钟提成"
    static const QString& tierHeader();          // "适用的档"
    static const QString& oldHeader();           // "现行提成"
    static const QString& newHeader();           // "新提成"
    static const QString& differenceHeader();    // "差额"
    static const QString& oldTierHeader();       // "现行适用的档"
    static const QString& arithmeticHeader();    // "算式"
    static const QString& oldArithmeticHeader(); // "现行算式"
    static const QString& totalLabel();          // "合计"

private:
    QList<Column> m_columns;
    QList<Row> m_rows;
    Row m_total;
    bool m_compares = false;
    int m_blankCells = 0;
    QString m_encoding;
    QStringList m_renamed; // carried headers that were a result's, quoted
    int m_oldSumSlot = -1; // numbers of the old script's two results, shown by no column
    int m_oldClockSlot = -1;
};
