#pragma once
// The book window's rules without widgets: the moves of the shown position in the book in use, the operations
// on them (weights that keep the adopted moves of a position summing to 512, kinds, style marks, deletion,
// storing a played move, undo from the snapshot taken when the position was shown), the texts of the rows,
// and the two change flags that decide whether the user is asked to keep the edits. Qt-free.
#include "core/position_key.h"
#include "book/joseki_file.h"

#include <functional>
#include <string>
#include <vector>

class shogiban;

// The adopted moves of a position share this weight.
constexpr int joseki_total_weight = 512;

// The answer to the question whether to keep the book's edits.
enum class commit_answer { yes, no, cancel };

// The kind of a book move from its mark word: 0 good (adopted), 1 bad, 2 not adopted.
inline int joseki_kind(uint32_t mark) { return static_cast<int>(joseki_mark(mark)); }
// "○", "×", "－" for kinds 0, 1, 2.
const char* JosekiKindText(int kind);
// The frequency column: "%3d %%" with weight x 100 / 512 (at least 1) for an adopted move, "－" otherwise.
std::string JosekiFrequencyText(const joseki_move_pair& entry);
// A style mark column: "◆" when the mark word's bit is set, else "－".
const char* JosekiMarkText(uint32_t mark, int bit);

class joseki_editor {
public:
    // The step-back row's text.
    static constexpr const char* back_row_text = " [１手戻る]";

    explicit joseki_editor(joseki_file& book) : m_book(book) {}
    joseki_editor(const joseki_editor&) = delete;
    joseki_editor& operator=(const joseki_editor&) = delete;

    joseki_file& Book() const { return m_book; }

    // Shows the board's position: its key, the snapshot of its entries and the move texts; the
    // position-changed flag is cleared. False when the book lists no moves for it (only row 0 then).
    bool ShowPosition(const shogiban& board);
    const position_key& Key() const { return m_key; }
    // Rows including row 0.
    int RowCount() const { return static_cast<int>(m_texts.size()) + 1; }
    // Column 0: row 0's text, or "%d:" and the move's notation on the shown position; empty past the end.
    std::string MoveText(int row) const;

    // The shown position's entries as the book lists them now (empty when it holds none).
    std::vector<joseki_move_pair> Entries() const;
    // The entry of row n (1-based) as the book lists it; false when there are fewer.
    bool GetRowEntry(int row, joseki_move_pair& out) const;

    // Gives row `row` the weight `weight` and spreads the rest over the other adopted entries in proportion
    // to their weights (each at least 1, the remainder one unit at a time from the first). With keep false
    // and no other adopted entry nothing is written.
    void SetWeights(int row, int weight, const std::vector<joseki_move_pair>& entries, bool keep);

    // Stores a move played on the board in the shown position with an equal share of the weight. Returns its
    // row, 0 when the book holds it already, -1 when the book could not store it (logged). The move becomes
    // the last chosen move in every case.
    int AddBookMove(move_word move, const shogiban& board);
    // The frequency click: weight + 15, past 512 taken modulo 512. False when the row is not adopted.
    bool RaiseWeight(int row);
    // Toggles the style mark bit (0 static rook, 1 ranging rook). False when the row has no entry.
    bool ToggleStyleMark(int row, int bit);
    // Sets the kind 0..2; a move leaving kind 0 passes its weight on, one coming back takes an equal share.
    // False when the row has no entry.
    bool SetMoveKind(int row, int kind);
    // Deletes the move, passing its weight on; later rows move up. False when the row has no entry.
    bool DeleteMove(int row);
    // Puts the shown position's entries back as they were when it was shown.
    void Undo();

    // A click on column 0: an edited position counts as a changed book. For a row >= 1 the row's move becomes
    // the last chosen move; false when it has no entry (nothing to play).
    bool ChooseRow(int row);
    move_word LastChosen() const { return m_last_chosen; }

    bool PositionChanged() const { return m_position_changed; }
    bool BookChanged() const { return m_book_changed; }
    void SetBookChanged() { m_book_changed = true; }
    // The position's edits count as book edits (when editing ends).
    void MergeChangeFlags();
    // Both flags cleared: the book was replaced or copied, nothing is left to keep.
    void ClearChangeFlags() { m_position_changed = m_book_changed = false; }
    // With the book changed, asks: yes commits, no rolls back, each clearing the flag when it succeeds.
    // False on cancel or when the commit or rollback failed (the flag stays); true when nothing was changed.
    bool AskCommit(const std::function<commit_answer()>& ask);
    // Before the book is closed or replaced: with edits not yet kept, opens it for update, asks as AskCommit
    // does, and opens it read-only again when it was. False on cancel (or when keeping failed).
    bool SettleEdits(const std::function<commit_answer()>& ask);

private:
    joseki_file& m_book;
    position_key m_key;
    std::vector<joseki_move_pair> m_snapshot;
    std::vector<std::string> m_texts;  // notation of rows 1..n
    move_word m_last_chosen = 0;
    bool m_position_changed = false;
    bool m_book_changed = false;
};
