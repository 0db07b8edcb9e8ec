#include "app/ListEditor.h"

#include "app/Controls.h"
#include "app/EntryNote.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

using Controls::clearSelection;
using Controls::selectedRow;

ListEditor::ListEditor(const std::array<List, 4>& lists, QTabWidget* pages, QWidget* window)
    : QObject(window), m_lists(lists), m_pages(pages), m_window(window)
{
    for (const List& l : m_lists) {
        QListWidget* list = l.widget;
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& pos) { showListMenu(list, list->viewport()->mapToGlobal(pos)); });
    }
}

int ListEditor::listIndex(const QListWidget* list) const
{
    const auto at = std::ranges::find(m_lists, list, &List::widget);
    return at == m_lists.end() ? -1 : int(at - m_lists.begin());
}

bool ListEditor::isRuleList(const QListWidget* list) const
{
    const int i = listIndex(list);
    return i >= 0 && m_lists[i].addButton;
}

bool ListEditor::handleListKey(QListWidget* list, const QKeyEvent* key)
{
    if (listIndex(list) < 0)
        return false;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        deleteSelectedEntry(list);
        return true;
    }
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && mods == Qt::ControlModifier &&
        isRuleList(list)) {
        moveSelectedEntry(list, key->key() == Qt::Key_Up ? -1 : 1);
        return true;
    }
    return false;
}

bool ListEditor::isRedoKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
           (key->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)) ||
           key->matches(QKeySequence::Redo);
}

bool ListEditor::handleRedoKey()
{
    if (QLineEdit* field = Controls::textFieldOf(QApplication::focusWidget());
        field && field->isRedoAvailable()) {
        field->redo(); // a line edit takes only its own system's key for it
        return true;
    }
    redoListEdit();
    return true;
}

bool ListEditor::handleUndoKey()
{
    if (const QLineEdit* field = Controls::textFieldOf(QApplication::focusWidget());
        field && field->isUndoAvailable())
        return false;
    undoListEdit();
    return true;
}

void ListEditor::showListMenu(QListWidget* list, const QPoint& pos)
{
    auto* menu = new QMenu(m_window);
    menu->setObjectName(QStringLiteral("listMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(m_window->font());
    const int row = selectedRow(list);

    if (isRuleList(list)) {
        QAction* edit =
            menu->addAction(QStringLiteral("编辑"), this, [this, list] { editSelectedEntry(list); });
        edit->setEnabled(row >= 0);
    }
    // The keys are the window's, written after a tab as Chinese software writes them ("Ctrl+↑"): Qt's own
    // text of a shortcut would read "Ctrl+上方向".
    QAction* remove =
        menu->addAction(QStringLiteral("删除\tDel"), this, [this, list] { deleteSelectedEntry(list); });
    remove->setEnabled(row >= 0);
    if (isRuleList(list)) {
        QAction* up = menu->addAction(QStringLiteral("上移\tCtrl+↑"), this,
                                      [this, list] { moveSelectedEntry(list, -1); });
        up->setEnabled(ListEditHistory::moveTarget(row, list->count(), -1).has_value());
        QAction* down = menu->addAction(QStringLiteral("下移\tCtrl+↓"), this,
                                        [this, list] { moveSelectedEntry(list, 1); });
        down->setEnabled(ListEditHistory::moveTarget(row, list->count(), 1).has_value());
    }
    menu->addSeparator();
    QAction* undo = menu->addAction(QStringLiteral("撤销\tCtrl+Z"), this, [this] { undoListEdit(); });
    undo->setEnabled(m_history.canUndo());
    QAction* redo = menu->addAction(QStringLiteral("重做\tCtrl+Y"), this, [this] { redoListEdit(); });
    redo->setEnabled(m_history.canRedo());
    menu->popup(pos);
}

void ListEditor::deleteSelectedEntry(QListWidget* list)
{
    const int row = selectedRow(list);
    if (row < 0 || listIndex(list) < 0)
        return;
    applyAndRecord({ListEdit::Kind::Remove, listIndex(list), row, 0, list->item(row)->text()});
    clearSelection(list);
    // A double-click deletes at once: the page says what went and how it comes back.
    EntryNote::show(list, QStringLiteral("已删除第%1行（Ctrl+Z 撤销）").arg(row + 1));
}

void ListEditor::moveSelectedEntry(QListWidget* list, int step)
{
    if (!isRuleList(list))
        return;
    const int row = selectedRow(list);
    const auto to = ListEditHistory::moveTarget(row, list->count(), step);
    if (!to)
        return;
    applyAndRecord({ListEdit::Kind::Move, listIndex(list), row, *to, list->item(row)->text()});
    list->setCurrentRow(*to, QItemSelectionModel::ClearAndSelect);
}

void ListEditor::addEntry(QListWidget* list, const QString& text)
{
    applyAndRecord({ListEdit::Kind::Insert, listIndex(list), list->count(), 0, text});
}

void ListEditor::addRuleLine(QListWidget* list, const QString& line)
{
    if (m_editing && m_lists[m_editing->list].widget == list) {
        const int row = m_editing->row;
        cancelEditing();
        applyAndRecord({ListEdit::Kind::Replace, listIndex(list), row, 0, line, list->item(row)->text()});
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        return;
    }
    addEntry(list, line);
}

bool ListEditor::replace(QListWidget* list, int row, const QString& before, const QString& after)
{
    const int i = listIndex(list);
    if (i < 0 || row < 0 || row >= list->count() || list->item(row)->text() != before)
        return false;
    applyAndRecord({ListEdit::Kind::Replace, i, row, 0, after, before});
    return true;
}

bool ListEditor::undoListEdit()
{
    const std::optional<ListEdit> undo = m_history.takeUndo();
    if (!undo)
        return false;
    if (m_editing && m_editing->list == undo->list)
        cancelEditing();
    if (!apply(*undo)) {
        m_history.clear();
        return false;
    }
    showApplied(*undo);
    // Redo then makes this edit again first, not the typing before it.
    forgetTypingBeforeListEdit();
    return true;
}

bool ListEditor::redoListEdit()
{
    const std::optional<ListEdit> redo = m_history.takeRedo();
    if (!redo)
        return false;
    if (m_editing && m_editing->list == redo->list)
        cancelEditing();
    if (!apply(*redo)) {
        m_history.clear();
        return false;
    }
    showApplied(*redo);
    forgetTypingBeforeListEdit();
    return true;
}

void ListEditor::showApplied(const ListEdit& edit)
{
    const List& l = m_lists[edit.list];
    m_pages->setCurrentWidget(l.page);
    switch (edit.kind) {
    case ListEdit::Kind::Remove:
        clearSelection(l.widget);
        break;
    case ListEdit::Kind::Insert:
    case ListEdit::Kind::Replace:
        l.widget->setCurrentRow(edit.row, QItemSelectionModel::ClearAndSelect);
        break;
    case ListEdit::Kind::Move:
        l.widget->setCurrentRow(edit.to, QItemSelectionModel::ClearAndSelect);
        break;
    }
}

void ListEditor::clearHistory()
{
    cancelEditing();
    m_history.clear();
}

void ListEditor::applyAndRecord(const ListEdit& edit)
{
    // The line in edit mode may move or go: any other change to its list leaves edit mode.
    if (m_editing && m_editing->list == edit.list)
        cancelEditing();
    if (!apply(edit))
        return;
    m_history.record(edit);
    forgetTypingBeforeListEdit();
}

bool ListEditor::apply(const ListEdit& edit)
{
    if (edit.list < 0 || edit.list >= int(m_lists.size()))
        return false;
    QListWidget* list = m_lists[edit.list].widget;
    const int count = list->count();
    switch (edit.kind) {
    case ListEdit::Kind::Insert:
        if (edit.row < 0 || edit.row > count)
            return false;
        list->insertItem(edit.row, edit.text);
        return true;
    case ListEdit::Kind::Remove:
        if (edit.row < 0 || edit.row >= count || list->item(edit.row)->text() != edit.text)
            return false;
        delete list->takeItem(edit.row);
        return true;
    case ListEdit::Kind::Move:
        if (edit.row < 0 || edit.row >= count || edit.to < 0 || edit.to >= count ||
            list->item(edit.row)->text() != edit.text)
            return false;
        list->insertItem(edit.to, list->takeItem(edit.row));
        return true;
    case ListEdit::Kind::Replace:
        if (edit.row < 0 || edit.row >= count || list->item(edit.row)->text() != edit.previous)
            return false;
        list->item(edit.row)->setText(edit.text);
        return true;
    }
    return false;
}

void ListEditor::editSelectedEntry(QListWidget* list)
{
    if (!isRuleList(list))
        return;
    const int row = selectedRow(list);
    if (row < 0)
        return;
    const List& l = m_lists[listIndex(list)];
    const QString text = list->item(row)->text();
    if (!l.putInFields(text)) {
        platform::dialogs().messageBox(
            QStringLiteral("规则“%1”读不出条件、标签和数值，无法编辑：请删除它，重新加入。").arg(text),
            Controls::caption(), platform::MB_ICONWARNING);
        return;
    }
    cancelEditing();
    m_editing = Editing{listIndex(list), row};
    markEditedLine(true);
    m_pages->setCurrentWidget(l.page);
    Controls::focusAndSelect(l.firstField);
}

void ListEditor::cancelEditing()
{
    markEditedLine(false);
    m_editing.reset();
}

QListWidget* ListEditor::editedList() const
{
    return m_editing ? m_lists[m_editing->list].widget : nullptr;
}

int ListEditor::editedRow() const
{
    return m_editing ? m_editing->row : -1;
}

// Edit mode shows on the line (bold, on a light background) and on its 加入规则 button, which then reads
// 替换第N行.
void ListEditor::markEditedLine(bool on)
{
    if (!m_editing)
        return;
    const List& l = m_lists[m_editing->list];
    if (QListWidgetItem* item = l.widget->item(m_editing->row)) {
        QFont bold = l.widget->font();
        bold.setBold(true);
        item->setData(Qt::FontRole, on ? QVariant(bold) : QVariant());
        item->setData(Qt::BackgroundRole, on ? QVariant(QColor(255, 236, 179)) : QVariant());
    }
    l.addButton->setText(on ? QStringLiteral("替换第%1行").arg(m_editing->row + 1)
                            : QStringLiteral("加入规则"));
    l.addButton->setToolTip(on ? QStringLiteral("加入规则时替换这一行；按 Esc 取消编辑") : QString());
}

// A list edit is newer than anything typed before it: Ctrl+Z in a field then takes back the list edit and
// not the older typing. Setting a field's text clears its own undo; the cursor and selection are kept.
void ListEditor::forgetTypingBeforeListEdit()
{
    for (QLineEdit* field : m_window->findChildren<QLineEdit*>()) {
        if (!field->isUndoAvailable() && !field->isRedoAvailable())
            continue;
        const int cursor = field->cursorPosition();
        const int start = field->selectionStart();
        const int length = field->selectionLength();
        {
            const QSignalBlocker quiet(field);
            field->setText(field->text());
        }
        if (length > 0 && cursor == start)
            field->setSelection(start + length, -length);
        else if (length > 0)
            field->setSelection(start, length);
        else
            field->setCursorPosition(cursor);
    }
}
