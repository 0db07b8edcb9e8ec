#pragma once

#include "rules/ScriptChecks.h"
#include "rules/ScriptGenerator.h"
#include "rules/TrialCalculation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

// The controls of the page 试算, named as the tests know them.
struct TrialControls {
    QGroupBox* grpFigures = nullptr; // a field for each figure the script reads
    QScrollArea* scbFigures = nullptr;
    QGroupBox* grpResult = nullptr;
    QLabel* lblSumDeduct = nullptr;
    QLabel* lblDeductNamedClock = nullptr;
    QLabel* lblTiers = nullptr;
    QLabel* lblKinds = nullptr; // each list's kind, and the other kind beside it on the same figures
    QLabel* lblArithmetic = nullptr;
    QLabel* lblProblems = nullptr;
    QListWidget* lstProblems = nullptr; // the problems of the inputs
    QLabel* lblPreview = nullptr;
    QPlainTextEdit* mmoPreview = nullptr; // the statements 生成阶梯 would write
};

// The page 试算: figures typed by the operator, what the script that 生成阶梯 would write pays for them,
// the problems of the inputs (a click leads to the entry, 改正 applies a mend) and the statements. A thin
// view of TrialCalculation. The page lays itself out in a column that it owns; extraArea() is the place
// for more of it.
class TrialPage : public QWidget, public TrialControls {
    Q_OBJECT
public:
    // The page, named "tsTrial", for scripts in code page codePage; without its controls until
    // buildControls().
    explicit TrialPage(int codePage, QWidget* parent = nullptr);
    // Makes the controls (once; later calls do nothing), shown at once when the page is. The other calls
    // need them.
    void buildControls();

    // Calculates for in with a copy of generator and shows it all but the statements. Never throws.
    void refresh(const ScriptInputs& in, const ScriptGenerator& generator);
    // Shows the statements of the last refresh, when they changed: setting them costs more than the rest
    // of a refresh together for a hundred tiers, so the window calls this only while the page is shown.
    void showPreview();
    // The last calculation.
    const TrialCalculation::Result& result() const { return m_result; }
    // The figure field for the host's field name ("足疗|次数"), or nullptr.
    QLineEdit* figureEdit(const QString& field) const;
    // The figure fields, in their order on the page.
    const QList<QLineEdit*>& figureEdits() const { return m_figureEdits; }
    // The captions of the two results, in what they mean for a staff member; the figure follows.
    static QString sumDeductCaption();
    static QString deductNamedClockCaption();
    // Leads to the entry of the current problem, as a click on it does.
    void showCurrentProblem();

    // A column below the figures and the result, above the problems: empty until a further part of the
    // page (a table for the staff, say) is added to it; the page grows with it. nullptr before
    // buildControls().
    QVBoxLayout* extraArea() const { return m_extraArea; }

signals:
    // A figure was typed: the calculation is out of date.
    void figureChanged();
    // The figure fields were made anew (the tab order must follow).
    void figureFieldsChanged();
    // A problem was clicked or taken with Enter: its entry is to be shown.
    void problemChosen(InputPart part, int index);
    // 改正 of a problem: mend is to be applied.
    void mendChosen(const ScriptChecks::Mend& mend);

private:
    void rebuildFigureFields(const QStringList& fields);
    void showProblems(const QList<ScriptChecks::Problem>& problems);
    void showProblemOf(const QListWidgetItem* item);
    void showProblemMenu(const QPoint& pos);

    TrialCalculation m_trial;
    TrialCalculation::Result m_result;
    QStringList m_figureFields;
    QList<QLineEdit*> m_figureEdits;
    QStringList m_problemKeys;
    QList<ScriptChecks::Problem> m_shownProblems; // as lstProblems lists them
    QString m_previewText;
    QVBoxLayout* m_extraArea = nullptr;
};
