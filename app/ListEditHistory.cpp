#include "app/ListEditHistory.h"

ListEdit ListEdit::inverse() const
{
    switch (kind) {
    case Kind::Insert:
        return {Kind::Remove, list, row, 0, text};
    case Kind::Remove:
        return {Kind::Insert, list, row, 0, text};
    case Kind::Replace:
        return {Kind::Replace, list, row, 0, previous, text};
    case Kind::Move:
        break;
    }
    return {Kind::Move, list, to, row, text};
}

void ListEditHistory::record(const ListEdit& edit)
{
    m_edits.append(edit);
    m_undone.clear();
}

std::optional<ListEdit> ListEditHistory::takeUndo()
{
    if (m_edits.isEmpty())
        return std::nullopt;
    m_undone.append(m_edits.takeLast());
    return m_undone.last().inverse();
}

std::optional<ListEdit> ListEditHistory::takeRedo()
{
    if (m_undone.isEmpty())
        return std::nullopt;
    m_edits.append(m_undone.takeLast());
    return m_edits.last();
}

std::optional<int> ListEditHistory::moveTarget(int row, int count, int step)
{
    const int target = row + step;
    if (row < 0 || row >= count || target < 0 || target >= count || step == 0)
        return std::nullopt;
    return target;
}
