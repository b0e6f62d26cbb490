#pragma once
// The batch game record: the start setup, the main line as an array of entries and a current index. The
// alternatives of one ply form a chain: an entry may own an array whose element 0 is the next alternative.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/kifu_eval.h"
#include "records/kifu_position.h"

// One move of the main line or of an alternative line.
struct kifu_entry : kifu_move_info {
    move_word move = 0;  // engine move; 0 for the start entry and for nodes that are no moves
    std::unique_ptr<std::vector<kifu_entry>> alternatives;  // an alternative line starting at this ply

    kifu_entry() = default;
    explicit kifu_entry(move_word m) : move(m) {}
    // Copies deep, alternatives included, without recursion however deep the chains run.
    kifu_entry(const kifu_entry& other);
    kifu_entry& operator=(const kifu_entry& other);
    kifu_entry(kifu_entry&&) noexcept = default;
    kifu_entry& operator=(kifu_entry&&) noexcept = default;
    // Frees the alternatives without recursion.
    ~kifu_entry();
};

class kifu_array {
public:
    // Cleared, then the start setup of a handicap code with a side to move.
    explicit kifu_array(int handicap_code = 0, int side = 0);
    // Copies everything but the per-side numbers and texts, which start empty.
    kifu_array(const kifu_array& other);
    // Copies everything but the per-side numbers and texts, which keep their values.
    kifu_array& operator=(const kifu_array& other);
    ~kifu_array() = default;

    // An empty board (every piece in the box), first player to move, names "先手" and "後手", only the start
    // entry, handicap code 10.
    void clear();
    // Copies the setup and side; the handicap code follows from the pieces in the box.
    void set_start(const kifu_piece_list& pieces, int side);
    // Sets an engine board to the start setup with a full evaluation; false when the setup is not the standard
    // set of 40 pieces.
    bool set_up_board(shogiban& board) const { return set_up_engine_board(board, start_, start_side_); }

    // Appends a move after the current index and advances it. With a saved line, a move already in the chain of
    // its ply brings that alternative back instead; another move keeps the saved line as its first alternative.
    void append_move(move_word move);

    // Setters of the last entry; value and variation indexes other than 0 and 1 are ignored.
    void set_info(const kifu_move_info& info);
    void set_notation(const std::string& text);
    void set_carried_word(std::uint32_t word);
    void set_time(std::int32_t seconds);
    void set_value(int which, std::int32_t value);
    void set_pv(int which, const std::vector<std::string>& pv);
    void set_key(const std::array<std::uint32_t, 3>& key);
    void set_check(std::uint8_t check);
    void set_comment(const std::string& text);
    // Sets the comment of entry i; nothing when i is out of range.
    void set_comment_at(int i, const std::string& text);

    // Side flag: 0 the first player, any other value the second.
    void set_player_name(int side, const std::string& name) { names_[side != 0] = name; }
    void set_side_number(int side, int number) { side_numbers_[side != 0] = number; }
    void set_side_text(int side, const std::string& text) { side_texts_[side != 0] = text; }
    const std::string& player_name(int side) const { return names_[side != 0]; }
    int side_number(int side) const { return side_numbers_[side != 0]; }
    const std::string& side_text(int side) const { return side_texts_[side != 0]; }

    // Moves the current index: 0 first, 1 last, 2 back one, 3 forward one, 4 to index i when it exists.
    // Returns the current index.
    int go(int mode, int i = 0);
    int current_index() const { return current_; }

    // The current entry's move, comment, time, value and variation (0, empty, 99999999 when there is none).
    move_word current_move() const { return move_at(current_); }
    std::optional<kifu_entry> current_entry() const;
    std::string current_comment() const { return comment_at(current_); }
    std::int32_t current_time() const;
    std::int32_t current_value(int which) const;
    std::vector<std::string> current_pv(int which) const;
    // The check flag and key of entry i (-1: the current one); false when there is no such entry.
    bool check_at(int i) const;
    bool key_at(int i, std::array<std::uint32_t, 3>& key) const;

    // By index: the move (0 out of range), the comment (empty out of range), the time (0 unless 0 < i < size).
    move_word move_at(int i) const;
    std::string comment_at(int i) const;
    std::int32_t time_at(int i) const;
    // The entry at i, clamped to the first or last; the main line must not be empty.
    const kifu_entry& entry_at(int i) const;
    kifu_entry& entry_at(int i);
    move_word last_move() const { return move_at(size() - 1); }
    std::int32_t last_time() const { return time_at(size() - 1); }
    std::string last_comment() const { return comment_at(size() - 1); }
    std::optional<kifu_entry> last_entry() const;

    // Whether an entry of the main line has alternatives.
    bool has_alternatives() const;

    // Cuts the main line behind index i - 1 into the saved line; false when i is 0, negative or too large.
    bool save_line(int i);
    // Appends the saved line back; false when there is none.
    bool restore_line();
    // Makes alternative n of ply i the main line; the chain then runs n, n + 1, ..., 0, ..., n - 1. False when i
    // is out of range, lies at or before the shown move of a cut line, or the chain has no element n.
    bool select_alternative(int i, int n);
    // The place of a move (bits 0-20) in the chain of alternatives starting at an entry (0 the entry itself);
    // -1 when absent.
    static int find_alternative(move_word move, const kifu_entry& entry);
    // Drops the main line behind index i (-1: the current index).
    void truncate(int i);

    // The main line (entry 0 the start), whether a cut line is saved, the start setup and side.
    int size() const { return static_cast<int>(main_.size()); }
    const std::vector<kifu_entry>& entries() const { return main_; }
    // The main line for readers that put its alternatives back into file order.
    std::vector<kifu_entry>& entries() { return main_; }
    bool has_saved_line() const { return saved_ != nullptr; }
    const kifu_piece_list& start_pieces() const { return start_; }
    int start_side() const { return start_side_; }

    int handicap = 10;               // 0..10, 10 other
    std::uint32_t carried_word = 0;  // a word the record only carries
    // The result the record ends with (a kifu_result_code, -1: none written) and the side it concerns.
    int result_code = -1;
    int result_side = 0;

private:
    kifu_entry* last();
    void copy_from(const kifu_array& other);

    std::vector<kifu_entry> main_;
    std::array<std::string, 2> names_;
    std::array<int, 2> side_numbers_{};
    std::array<std::string, 2> side_texts_;
    kifu_piece_list start_{};
    int start_side_ = 0;
    int current_ = 0;
    std::unique_ptr<std::vector<kifu_entry>> saved_;
};

// Other subsystems name the copy of a batch record this way.
using kifu_array_item = kifu_array;
