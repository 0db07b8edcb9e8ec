#pragma once

#include "rules/ScriptGenerator.h"
#include "rules/StaffFigures.h"
#include "rules/StaffTable.h"

#include <optional>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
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

    // The view for a deployment whose files are in code page codePage; scriptPath is the script in force.
    StaffTableView(int codePage, QString scriptPath, QWidget* parent = nullptr);

    QPushButton* btnImport;  // 导入员工数字…
    QPushButton* btnCompare; // 对比现行阶梯 (checkable)
    QPushButton* btnExport;  // 导出结果…
    QLabel* lblStatus;       // the summary, an error, or that the figures are out of date
    QTableView* tblStaff;

    // Follows the window's rules: calculates at once for a small table, after a pause for a large one
    // (the figures marked out of date until then). Never throws.
    void setInputs(const ScriptInputs& in);
    // Shows the view in front of the window, caught up with the rules.
    void present();
    // Whether the table shows the figures of the current rules.
    bool isCurrent() const { return m_current; }
    // The model shown (before sorting).
    const StaffTableModel& model() const { return *m_model; }

    // 导入员工数字…: asks for a CSV file and shows its table; a refused file is reported and the earlier
    // table stays. Never throws.
    void importFigures();
    // 对比现行阶梯 on or off: on reads the script in force and adds its columns; one that can't be read is
    // reported with its line, and the button goes off. Never throws.
    void setComparing(bool on);
    // Compare mode with the script at path (a version of the history) as the old rules, named in the title;
    // 对比现行阶梯 off and on again compares with the script in force. Never throws.
    void compareWith(const QString& path);
    // The figures imported, or nullptr before any.
    const StaffFigures* figures() const { return m_figures ? &*m_figures : nullptr; }
    // 导出结果…: asks where, then writes the table as .xlsx or .csv (by the name's ending; none gives
    // .xlsx). Never throws.
    void exportTable();

protected:
    // Catches up with the rules changed while the view was hidden.
    void showEvent(QShowEvent* event) override;

private:
    // Calculates the table now; false, reported in the status line, when the rules or figures refuse.
    bool recalculate();
    // Shows table, current, with its summary.
    void showTable(StaffTable table);
    void showStatus(const QString& text, bool error);
    void updateButtons();

    int m_codePage;
    QString m_scriptPath;
    QString m_comparePath; // the old rules of compare mode: the script in force, or a version
    ScriptInputs m_inputs;
    std::optional<StaffFigures> m_figures;
    QString m_figuresPath;
    std::optional<StaffScript> m_old;
    bool m_current = true;
    QTimer* m_pause;
    StaffTableModel* m_model;
    StaffTableSorter* m_sorter;
};
