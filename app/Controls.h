#pragma once

#include "rules/RuleLines.h"
#include "rules/ScriptChecks.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// The controls of the builder window as its pages make them: each named for the operator's manual and the
// tests, placed where the original form placed it; and the small things the pages do with them.
namespace Controls {

// widget, named name.
template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A label of fixed text at left, top, sized to it in the font it is shown in (a FitLabel).
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top);
// A drop-down that also takes typed text, showing items[startIndex] (nothing for -1); typed text is never
// added to its items.
QComboBox* selector(QWidget* parent, const char* name, const QStringList& items, int startIndex, int left,
                    int top, int width);
// A drop-down of fixed items, showing items[startIndex]; nothing can be typed.
QComboBox* choice(QWidget* parent, const char* name, const QStringList& items, int startIndex, int left, int top,
                  int width);
// A one-line edit.
QLineEdit* edit(QWidget* parent, const char* name, int left, int top, int width, int height);
// An edit that refuses anything but the digits 0 to 9: a key or a paste with anything else is refused whole
// and a note at the edit says so (digitsOnlyNote()).
QLineEdit* digitsEdit(QWidget* parent, const char* name, int left, int top);
// A push button: takes the focus, and Enter or the space bar presses it.
QPushButton* pushButton(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                        int height);
// A flat button that never takes the focus (a FlatButton).
QPushButton* flatButton(QWidget* parent, const char* name, const QString& text, int left, int top);
// A list of single selection, in the order entries are added (a ListBox).
QListWidget* list(QWidget* parent, const char* name, int left, int top, int width, int height);
// A label whose text the window sets as it goes: plain text (rule lines hold "<"), wrapped in its width.
QLabel* textLabel(QWidget* parent, const char* name, int left, int top, int width, int height);

// Shows the controls just made on page when page is shown already (a widget made on a shown parent stays
// hidden); nothing otherwise, for they show with it.
void showChildrenOf(QWidget* page);
// The row of the selected entry, or -1.
int selectedRow(const QListWidget* list);
// No entry selected, and none current.
void clearSelection(QListWidget* list);
// The texts of the entries, in order.
QStringList entries(const QListWidget* list);
// The entries replaced by texts.
void setEntries(QListWidget* list, const QStringList& texts);
// The text field of a control: an edit, or the edit of an editable drop-down; nullptr for another.
QLineEdit* textFieldOf(QWidget* w);
// Shows text in an editable drop-down, picking its item when it has one.
void showInSelector(QComboBox* c, const QString& text);
// Marks the entries of list that problems of part name (red for an error, brown for a warning, the message
// as their tooltip) and unmarks the others.
void markProblems(QListWidget* list, InputPart part, const QList<ScriptChecks::Problem>& problems);
// Shows in label (word-wrapped) the problems of parts, one per line as the trial page lists them: whole when
// they fit, else up to their explanations, else as many of those as fit and their count; whole in its
// tooltip. Empty when none.
void showProblems(QLabel* label, const QList<InputPart>& parts, const QList<ScriptChecks::Problem>& problems);
// Focuses w (the edit of a drop-down) with all of its text selected, so that typing replaces it.
void focusAndSelect(QWidget* w);
// The names of the tier kinds, in the kind choice's order.
QStringList tierKindNames();
// The kind that choice c shows.
RuleLines::TierKind tierKindAt(const QComboBox* c);
// Shows kind in choice c.
void showTierKind(QComboBox* c, RuleLines::TierKind kind);
// Focuses e with all of its text selected, so that typing replaces it.
void focusAndSelect(QLineEdit* e);
// The note of a refused key or paste in a digits-only edit.
QString digitsOnlyNote();
// The caption of every box of the window, the error reports included: the builder's "Mavo软件提示".
QString caption();
// The error box for the exception being handled, with that caption. Never throws.
void reportError() noexcept;

// Whether a key handler's key is Enter.
inline bool isEnter(QChar key)
{
    return key == u'\r';
}

} // namespace Controls
