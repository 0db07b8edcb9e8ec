#pragma once

#include <optional>
#include <QList>
#include <QString>

// One change to one of the window's lists.
struct ListEdit {
    enum class Kind { Insert, Remove, Move, Replace };

    Kind kind = Kind::Insert;
    int list = 0;          // which list, as the window numbers them
    int row = 0;           // Insert: the new entry's row; Remove: the row it had; Move: the row it left;
                           // Replace: the entry's row
    int to = 0;            // Move: the row it went to
    QString text;          // the entry; Replace: its new text
    QString previous = {}; // Replace: the text it had

    // The edit that takes this one back.
    ListEdit inverse() const;
    bool operator==(const ListEdit&) const = default;
};

// The list edits made so far, one history for all lists of the window: undo takes back the newest first,
// redo makes again what undo took back, newest first, until a new edit is recorded.
class ListEditHistory {
public:
    // Keeps edit as the newest; what was taken back can't be made again after it.
    void record(const ListEdit& edit);
    // Forgets the newest edit (redo keeps it) and returns the edit that takes it back; nothing when no edit
    // is left.
    std::optional<ListEdit> takeUndo();
    // The edit that undo took back last, kept again as the newest; nothing when none is left.
    std::optional<ListEdit> takeRedo();
    // Whether an edit is left to take back.
    bool canUndo() const { return !m_edits.isEmpty(); }
    // Whether an edit taken back is left to make again.
    bool canRedo() const { return !m_undone.isEmpty(); }
    // Forgets every edit, for when the lists are replaced whole.
    void clear()
    {
        m_edits.clear();
        m_undone.clear();
    }

    // The row that the entry at row moves to by step (-1 up, +1 down) in a list of count entries; nothing at
    // either end or for a row outside the list.
    static std::optional<int> moveTarget(int row, int count, int step);

private:
    QList<ListEdit> m_edits;
    QList<ListEdit> m_undone; // taken back, the newest last
};
