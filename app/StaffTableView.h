#pragma once

#include "app/FrozenTableView.h"
#include "rules/ScriptGenerator.h"
#include "rules/StaffFigures.h"
#include "rules/StaffTable.h"

#include <optional>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class StaffTableModel;
class StaffTableSorter;

// The staff table of the trial page: every member's commission under the window's rules, from figures
// imported from CSV, optionally beside the script in force ("阶梯.txt"), exported as CSV or workbook. A thin
// view over StaffFigures, StaffTable and StaffTableFile; file dialogs go through platform::dialogs().
class StaffTableView : public QWidget {
    Q_OBJECT
public:
    // Tables up to this many members follow every change at once; larger ones after a pause.
    static constexpr int kLiveRows = 2000;
    // The pause after the last change before a large table is calculated again, ms.
    static constexpr int kPauseMs = 500;
    // A workbook of up to this many sheets offers each as a button; one of more asks for the name.
    static constexpr int kSheetButtons = 6;

    // The view for a deployment whose files are in code page codePage; scriptPath is the script in force.
    StaffTableView(int codePage, QString scriptPath, QWidget* parent = nullptr);

    QPushButton* btnImport;    // 导入员工数字…
    QPushButton* btnCompare;   // 对比现行阶梯 (checkable)
    QPushButton* btnExport;    // 导出结果…
    QPushButton* btnSlips;     // 明细单…
    QLabel* lblStatus;         // the summary, an error, or that the figures are out of date
    FrozenTableView* tblStaff; // 工号, 姓名 … stay in view while it scrolls sideways

    // Follows the window's rules: calculates at once for a small table, after a pause for a large one
    // (the figures marked out of date until then). Never throws.
    void setInputs(const ScriptInputs& in);
    // Shows the view in front of the window, caught up with the rules.
    void present();
    // Whether the table shows the figures of the current rules.
    bool isCurrent() const { return m_current; }
    // The model shown (before sorting).
    const StaffTableModel& model() const { return *m_model; }

    // 导入员工数字…: asks for a CSV file or a workbook (and for a workbook of several sheets, which one) and
    // shows its table; a refused file is reported and the earlier table stays. Never throws.
    void importFigures();
    // 对比现行阶梯 on or off: on reads the script in force and adds its columns; one that can't be read is
    // reported with its line, and the button goes off. Never throws.
    void setComparing(bool on);
    // Compares with the script file at scriptPath as the old rules (the script in force, or any earlier
    // version, which the title then names): its columns beside the window's rules; one that can't be read is
    // reported with its line and the compare goes off. Never throws.
    void compareWith(const QString& scriptPath);
    // The script file compared with, or empty when the compare is off.
    const QString& comparedPath() const { return m_comparedPath; }
    // The figures imported, or nullptr before any.
    const StaffFigures* figures() const { return m_figures ? &*m_figures : nullptr; }
    // 导出结果…: asks where, then writes the table as .xlsx or .csv (by the name's ending; none gives
    // .xlsx), the members in the order shown. Never throws.
    void exportTable();
    // 明细单…: asks for the payslips' title and whether to print them, save them as one PDF or as one PDF
    // per member into a folder, then does so, the members in the order shown. Never throws.
    void makeSlips();
    // The members' row indexes in the table, in the order shown (the total left out).
    QList<int> shownOrder() const;

protected:
    // Catches up with the rules changed while the view was hidden.
    void showEvent(QShowEvent* event) override;

private:
    // Calculates the table now; false, reported in the status line, when the rules or figures refuse.
    bool recalculate();
    // Shows table, current, with its summary.
    void showTable(StaffTable table);
    void showStatus(const QString& text, bool error);
    // Sizes the columns for what they hold: a new table's all (the long words capped, in full on hover),
    // the numbers' every time, wide enough for their widest; and keeps the identifying columns in view.
    void layColumns(bool newColumns);
    void updateButtons();
    // Catches up with the rules for an export; false, reported, when they refuse.
    bool readyToExport();

    int m_codePage;
    QString m_scriptPath;
    ScriptInputs m_inputs;
    std::optional<StaffFigures> m_figures;
    QString m_figuresPath;
    std::optional<StaffScript> m_old;
    QString m_comparedPath; // the file m_old was read from
    bool m_current = true;
    QTimer* m_pause;
    StaffTableModel* m_model;
    StaffTableSorter* m_sorter;
};
