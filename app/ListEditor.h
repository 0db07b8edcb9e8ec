#pragma once

#include "app/ListEditHistory.h"

#include <array>
#include <functional>
#include <optional>
#include <QObject>
#include <QPoint>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

// The window's four lists as the operator edits them: Delete, Ctrl+Up, Ctrl+Down, Ctrl+Z and each list's
// context menu, and 编辑 of a rule line, which the next 加入规则 replaces in place (edit mode). Every change
// is an edit of one history that Ctrl+Z takes back, newest first, whichever list it was in.
class ListEditor : public QObject {
public:
    // One list and what editing it involves.
    struct List {
        QListWidget* widget = nullptr;
        QWidget* page = nullptr;          // the page that shows it
        QPushButton* addButton = nullptr; // its 加入规则, which shows edit mode; nullptr for a category list
        // Puts a rule line's parts into the page's entry fields; false, changing nothing, for a line that
        // doesn't read as a rule. Empty for a category list. Must not throw.
        std::function<bool(const QString&)> putInFields;
        QLineEdit* firstField = nullptr; // where 编辑 leaves the focus
    };

    // The lists in the window's order (judging categories, calculation categories, count rules, card-sale
    // rules: ListEdit::list numbers them so), on the pages of pages inside window.
    ListEditor(const std::array<List, 4>& lists, QTabWidget* pages, QWidget* window);

    // Deletes the selected entry of list; afterwards no entry is selected. Nothing without a selection.
    void deleteSelectedEntry(QListWidget* list);
    // Moves the selected line of a rule list by step (-1 up, +1 down), keeping it selected; not past an end.
    void moveSelectedEntry(QListWidget* list, int step);
    // Adds text at the end of list.
    void addEntry(QListWidget* list, const QString& text);
    // Adds a rule line to list, or in edit mode of that list replaces the line edited, and leaves edit mode.
    void addRuleLine(QListWidget* list, const QString& line);
    // Replaces line before at row of list by after; false, changing nothing, when the list doesn't hold
    // before there.
    bool replace(QListWidget* list, int row, const QString& before, const QString& after);
    // Takes back the newest edit of any list and shows it; false when none is left.
    bool undoListEdit();
    // Makes again the edit that undo took back last and shows it; false when none is left.
    bool redoListEdit();
    // Forgets every edit and leaves edit mode, for when the lists are replaced whole.
    void clearHistory();

    // 编辑: puts the parts of the selected rule line of list into the entry fields and enters edit mode.
    void editSelectedEntry(QListWidget* list);
    // Leaves edit mode: 加入规则 adds again.
    void cancelEditing();
    // The rule list whose line 加入规则 replaces now, or nullptr outside edit mode.
    QListWidget* editedList() const;
    // The row of that line, or -1.
    int editedRow() const;

    // Delete, Ctrl+Up and Ctrl+Down on list; true when the key was one of those, for a list of the window.
    bool handleListKey(QListWidget* list, const QKeyEvent* key);
    // Ctrl+Z: takes back what was typed in the focused field since the last list edit first (false: the
    // field handles the key), then the list edits (true).
    bool handleUndoKey();
    // Ctrl+Y and Ctrl+Shift+Z: whether key is one of them.
    static bool isRedoKey(const QKeyEvent* key);
    // Either: what the focused field can make again first (false: the field handles it), then the list
    // edits (true).
    bool handleRedoKey();

private:
    int listIndex(const QListWidget* list) const;
    bool isRuleList(const QListWidget* list) const;
    void showListMenu(QListWidget* list, const QPoint& pos);
    void applyAndRecord(const ListEdit& edit);
    // Shows the list edit just applied by undo or redo: its page, and the entry selected unless it is gone.
    void showApplied(const ListEdit& edit);
    // Applies edit to its list; false, changing nothing, when the list no longer fits it.
    bool apply(const ListEdit& edit);
    void markEditedLine(bool on);
    void forgetTypingBeforeListEdit();

    struct Editing {
        int list;
        int row;
    };

    std::array<List, 4> m_lists;
    QTabWidget* m_pages;
    QWidget* m_window;
    ListEditHistory m_history;
    std::optional<Editing> m_editing;
};
