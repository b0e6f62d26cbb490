/*
 * Turns CSA record texts into a game tree or a batch record and writes both back. One parser does
 * the reading and hands what it finds to a sink, so tree and batch record share the grammar, the
 * checks and the error texts. It reads the header first, checks the finished start position,
 * starts the sink, and then replays each move on its own position before going on to the next. The
 * writers share the title, board block, annotation and result word helpers, whose output is laid
 * out so that the parser can read it again. Throughout, side 0 is the first player and -1 the
 * second, so ~side is the opponent, and a board square is 17 * rank + file.
 */
#include "records/csa_filter.h"

#include <string_view>
#include <vector>

#include "core/movegen.h"
#include "core/setup_rules.h"
#include "core/shogiban.h"
#include "platform/string_utils.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"
#include "records/notation.h"
#include "records/record_move_check.h"
#include "records/setup_table.h"

namespace {

// The index is the piece kind used in moves and setups. A promoted piece is its plain kind plus
// one, such as FU 14 and TO 15. Slots 0 and 6 are fillers that csa_piece_kind does not accept.
constexpr const char* piece_codes[16] = {"DM", "OU", "HI", "RY", "KA", "UM", "DM", "KI",
                                         "GI", "NG", "KE", "NK", "KY", "NY", "FU", "TO"};

// One row serves both directions of lookup: the reader takes result and side_of, the remote link
// takes code. A code of 0 means the link has no number for the word.
struct special_move {
    const char* word;
    int code;          // the remote link's code
    int result;        // the result node it makes (-1: none)
    int side_of;       // whom the result concerns: 0 the side to move, 1 the other side, 2 the first player,
                       // 3 the second player
};

// The ten words of the remote link, then those other servers write. "%+ILLEGAL_ACTION" and the like come
// before any word they contain.
constexpr special_move special_moves[] = {
    {"%TORYO", 2, result_resign, 0},          {"%MATTA", 3, -1, 0},
    {"%CHUDAN", 4, result_suspended, 0},      {"%SENNICHITE", 5, result_repetition, 0},
    {"%JISHOGI", 6, result_jishogi, 0},       {"%TSUMI", 7, result_mate, 0},
    {"%FUZUMI", 8, -1, 0},                    {"%ERROR", 9, result_unknown, 0},
    {"%KACHI", 10, result_entering_win, 0},   {"%HIKIWAKE", 11, result_jishogi, 0},
    {"%TIME_UP", 0, result_time_loss, 0},     {"%ILLEGAL_MOVE", 0, result_foul_loss, 0},
    {"%+ILLEGAL_ACTION", 0, result_foul_loss, 2}, {"%-ILLEGAL_ACTION", 0, result_foul_loss, 3},
    {"%MAX_MOVES", 0, result_jishogi, 0},     {"%OUTE_SENNICHITE", 0, result_foul_loss, 1},
};

// Finds the word anywhere in the line, so text after it does no harm. The first matching row wins,
// which makes the table order matter. The percent sign is part of each word, so "%SENNICHITE" is
// not found inside "%OUTE_SENNICHITE".
const special_move* find_special_move(std::string_view line) {
    for (const special_move& s : special_moves)
        if (line.find(s.word) != std::string_view::npos) return &s;
    return nullptr;
}

// Both bounds are digit values and inclusive; a character that is no digit falls outside them.
bool digit_in(char c, int low, int high) { return c - '0' >= low && c - '0' <= high; }

// The line break goes only between pieces. While the comment is still empty, an added piece gets
// none before it.
void append_comment(std::string& comment, const std::string& piece) {
    if (!comment.empty()) comment += "\r\n";
    comment += piece;
}

// What a CSA reading produces, for a tree or a batch record.
struct csa_sink {
    // The parser may call set_name before start, while the header is still being read; the other
    // calls come after start.
    virtual ~csa_sink() = default;
    virtual void set_name(int side, const std::string& name) = 0;
    virtual void start(const kifu_piece_list& pieces, int side, const std::string& header_comment) = 0;
    // Called while the position still stands before the move; previous_to is the destination of
    // the move before it, or 0 for the first move.
    virtual void add_move(std::uint32_t move, const kifu_position& before, int previous_to) = 0;
    virtual void add_result(int code, int side) = 0;
    // Time, evaluation and comment carry no move number: they belong to whatever was added last,
    // or to the start if nothing was.
    virtual void set_time(int seconds) = 0;
    // which is 0 for a "<fight>" block and 1 for an "<analyze>" block.
    virtual void set_eval(int which, const kifu_eval& eval) = 0;
    virtual void add_comment(const std::string& piece) = 0;
};

// Builds the tree as one line by moving a cursor down to each new child. The cursor is null until
// start, so only set_name may come earlier.
struct tree_sink : csa_sink {
    kifu_tree& tree;
    kifu_node* current = nullptr;
    explicit tree_sink(kifu_tree& t) : tree(t) {}
    void set_name(int side, const std::string& name) override { (side == 0 ? tree.first_name : tree.second_name) = name; }
    void start(const kifu_piece_list& pieces, int side, const std::string& header_comment) override {
        tree.reset(pieces, side);
        current = &tree.root();
        // The start node gets an analysis value of 0 with no moves behind it.
        current->evals[1] = kifu_eval{0, {}};
        current->comment = header_comment;
    }
    void add_move(std::uint32_t move, const kifu_position& before, int previous_to) override {
        // The position has not made the move yet, so its side to move is the mover.
        kifu_node_data payload = kifu_node_data::from_move(move, before.side());
        kifu_node* node = current->add_child(payload, true);
        node->make_notation(before, previous_to);
        current = node;
    }
    void add_result(int code, int side) override {
        // The result becomes a node of its own at the end of the line, and the cursor moves onto
        // it.
        kifu_node* node = current->add_child(kifu_node_data::set_result_side(node_result, code, side), true);
        node->notation = result_name(code);
        current = node;
    }
    void set_time(int seconds) override { current->time = seconds; }
    void set_eval(int which, const kifu_eval& eval) override { current->evals[which] = eval; }
    void add_comment(const std::string& piece) override { append_comment(current->comment, piece); }
};

// Needs no cursor, because the batch record's calls work on its last entry. The result is kept in
// two fields of the record instead of an entry.
struct array_sink : csa_sink {
    kifu_array& array;
    explicit array_sink(kifu_array& a) : array(a) {}
    void set_name(int side, const std::string& name) override { array.set_player_name(side, name); }
    void start(const kifu_piece_list& pieces, int side, const std::string& header_comment) override {
        array.set_start(pieces, side);
        // Entry 0 stands for the start position, so the header comment goes there and the moves
        // follow from entry 1.
        array.set_comment_at(0, header_comment);
    }
    void add_move(std::uint32_t move, const kifu_position&, int) override { array.append_move(move); }
    void add_result(int code, int side) override {
        array.result_code = code;
        array.result_side = side;
    }
    void set_time(int seconds) override { array.set_time(seconds); }
    void set_eval(int which, const kifu_eval& eval) override {
        array.set_value(which, eval.value);
        array.set_pv(which, eval.pv);
    }
    void add_comment(const std::string& piece) override {
        // The record gives out and takes in whole comments, so a new piece is added by reading the
        // last one, extending it and storing it again.
        std::string comment = array.last_comment();
        append_comment(comment, piece);
        array.set_comment(comment);
    }
};

// The text of a "'<comment>" line, unescaped; false when the line holds no such block.
bool comment_block(const std::string& line, std::string& piece) {
    // piece is left untouched when the line has no block.
    std::string raw;
    if (!extract_tag_block_csa(line, "<comment>", "</comment>", raw)) return false;
    piece.clear();
    unescape_comment(raw, piece);
    return true;
}

// An evaluation block's words as an evaluation; false when the line has no block or the block no word.
bool eval_block(const std::string& line, const char* start, const char* end, kifu_eval& eval) {
    std::vector<std::string> words;
    if (!extract_tag_block(line, start, end, words) || words.empty()) return false;
    // The first word is the value and the rest are the expected moves: "120 +7776FU -3334FU" gives
    // 120 and two moves. The moves are kept as text and are not checked against the position.
    eval.value = LeadingInt(words[0]);
    eval.pv.assign(words.begin() + 1, words.end());
    return true;
}

// Good for one text only: the setup, flags and header comment are not reset, so each reading makes
// a new parser.
class csa_parser {
public:
    csa_parser(csa_sink& sink) : sink_(sink) {}

    // Reads the text; false with error_line and error set at the first rejected line.
    bool parse(const std::string& text) {
        const std::vector<std::string> lines = split_record_lines(text);
        std::size_t i = 0;
        // i comes back at the first line of the moves part, not yet consumed, and the loop below
        // starts there. After a "/" in the header the game is already over and the loop does not
        // run.
        if (!read_header(lines, i)) return false;
        if (!position_.set(setup_.pieces(), side_)) return reject(static_cast<int>(i), "two pieces on one square");
        if (const std::string fault = setup_rule_fault(setup_.pieces()); !fault.empty())
            return reject(static_cast<int>(i), "a start position with " + fault);
        // Only a start position that passed both checks reaches the sink; the names have been
        // passed on earlier.
        sink_.start(setup_.pieces(), side_, header_comment_);
        for (; i < lines.size() && !game_over_; ++i) {
            const std::string& line = lines[i];
            line_ = static_cast<int>(i) + 1;
            // A line may hold several statements, such as "+7776FU,T12", which is read as a move
            // and then its time. Comment lines are left whole because their commas are text.
            if (!line.empty() && line[0] != '\'' && line.find(',') != std::string::npos) {
                std::size_t pos = 0;
                // Reads the statements that end at a comma; the one after the last comma is read
                // below. The game-over flag is tested per line, so statements that follow a result
                // word on its own line are still read.
                for (std::size_t c; (c = line.find(',', pos)) != std::string::npos; pos = c + 1)
                    if (!read_move_line(line.substr(pos, c - pos))) return false;
                if (!read_move_line(line.substr(pos))) return false;
            } else if (!read_move_line(line)) {
                return false;
            }
        }
        return true;
    }

    // Meaningful only after parse has returned false; a successful reading leaves them at 0 and
    // empty.
    int error_line = 0;
    std::string error;

private:
    // Returns false so that a caller can record the fault and leave in one statement.
    bool reject(int line, const std::string& why) {
        error_line = line;
        error = why;
        return false;
    }
    bool reject(const std::string& why) { return reject(line_, why); }

    // Stops without consuming the line that starts the moves. Running out of lines is also a
    // success, which lets a text with a position and no moves be read.
    bool read_header(const std::vector<std::string>& lines, std::size_t& i) {
        for (; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            line_ = static_cast<int>(i) + 1;
            if (line.empty()) continue;
            switch (line[0]) {
            case '$':
            case 'V': break;
            // Only "'*" lines and comment blocks are kept. This also covers those between the side
            // to move and the first move, which is where the writers put the comment of the start
            // position.
            case '\'': {
                std::string piece;
                if (line.compare(0, 2, "'*") == 0)
                    append_comment(header_comment_, line.substr(2));
                else if (comment_block(line, piece))
                    append_comment(header_comment_, piece);
                break;
            }
            case '+':
            case '-': {
                const int sign = line[0] == '+' ? 0 : -1;
                // The first sign line names the side to move and the second is already the first
                // move. For "+" followed by "+7776FU", the second is left for the moves part.
                if (!side_seen_) {
                    side_ = sign;
                    side_seen_ = true;
                    break;
                }
                if (sign != side_) return reject("the first move is not by the side to move");
                return true;
            }
            case 'N':
                if (line.size() < 2) return reject("a name line without a side");
                // Any sign other than "+" counts as the second player.
                sink_.set_name(line[1] == '+' ? 0 : -1, line.substr(2));
                break;
            case 'P':
                if (line.size() < 2) return reject("a position line without its kind");
                if (!read_position_line(line)) return false;
                break;
            case '/':
                // The end of the first game of the file: it has no moves.
                game_over_ = true;
                return true;
            case '%':
                // A game that ended before its first move (after the side to move): the moves part reads it.
                if (!side_seen_) return reject("a result word before the side to move");
                // The line is not consumed, so read_move_line turns it into the result.
                return true;
            default: return reject("a line of no CSA form before the moves");
            }
        }
        return true;
    }

    // Handles "PI", "P+" and "P-", and "P1" to "P9"; a position line of another kind is passed
    // over without an error.
    bool read_position_line(const std::string& line) {
        const char c = line[1];
        if (c == 'I') {
            setup_.set_standard();
            // Pieces the handicap takes away: square and code, four bytes each.
            for (std::size_t p = 2; p + 4 <= line.size(); p += 4) {
                if (!digit_in(line[p], 1, 9) || !digit_in(line[p + 1], 1, 9))
                    return reject("a square off the board in a PI line");
                // File comes before rank in the text: "82" is file 8, rank 2 and gives 17 * 2 + 8
                // = 42. The piece code after it is not compared with the piece removed.
                const int square = 17 * (line[p + 1] - '0') + (line[p] - '0');
                if (!setup_.remove(square)) return reject("PI takes away a piece that is not there");
            }
            return true;
        }
        if (c == '+' || c == '-') {
            const int side = c == '+' ? 0 : -1;
            // Checked before the loop because each group is read as two square digits and two code
            // letters without further length tests.
            if ((line.size() - 2) % 4 != 0) return reject("a piece line of groups that are not four bytes long");
            for (std::size_t p = 2; p < line.size(); p += 4) {
                const int kind = csa_piece_kind(std::string_view(line).substr(p + 2, 2));
                if (kind == 0) return reject("an unknown piece code");
                // "00" is the hand, held as square 1 in the setup. A piece put there loses its
                // promotion.
                if (line.compare(p, 2, "00") == 0) {
                    if (kind == 1) return reject("a king in hand");
                    // "AL" gives the side what is left of the set, so it depends on what the lines
                    // before it have placed.
                    if (kind == -1)
                        setup_.give_rest_to_hand(side);
                    else if (!setup_.place(unpromoted_kind(kind), 1, side))
                        return reject("more pieces than the set holds");
                    continue;
                }
                if (!digit_in(line[p], 1, 9) || !digit_in(line[p + 1], 1, 9)) return reject("a square off the board");
                const int square = 17 * (line[p + 1] - '0') + (line[p] - '0');
                // "AL" has a meaning only with "00", so it is refused on a board square. The
                // occupied test comes first so that a second piece never replaces the first.
                if (kind == -1 || setup_.occupied(square) || !setup_.place(kind, square, side))
                    return reject("a piece that cannot be placed");
            }
            return true;
        }
        if (c >= '1' && c <= '9') {
            const int rank = c - '0';
            // A full line has 2 + 9 * 3 = 29 bytes. One of 28 is accepted only if it ends in "*",
            // that is, when an empty last cell has lost its trailing blank.
            if (line.size() < 28 || (line.size() == 28 && line.back() != '*')) return reject("a short rank line");
            for (int col = 0; col < 9; ++col) {
                // Each cell is a sign and two code letters, from file 9 down to file 1. Column 0
                // starts at byte 2 and is file 9; column 8 starts at byte 26 and is file 1.
                const std::size_t p = 2 + 3 * col;
                if (line[p + 1] == '*') continue;
                if (p + 3 > line.size()) return reject("a short rank line");
                const int kind = csa_piece_kind(std::string_view(line).substr(p + 1, 2));
                // Zero is an unknown code and -1 is "AL", which names no single piece.
                if (kind <= 0) return reject("an unknown piece code");
                const int square = 17 * rank + (9 - col);
                if (setup_.occupied(square) || !setup_.place(kind, square, line[p] == '+' ? 0 : -1))
                    return reject("more pieces than the set holds");
            }
        }
        return true;
    }

    // Reads one statement. An empty one, as left by a trailing comma, is accepted.
    bool read_move_line(const std::string& line) {
        if (line.empty()) return true;
        switch (line[0]) {
        case '%': {
            const special_move* s = find_special_move(line);
            if (!s) return reject("an unknown result word");
            // Words such as "%MATTA" end the game without giving it a result.
            if (s->result >= 0) {
                // The side is worked out from the position at the end of the moves. With the first
                // player to move, "%TORYO" concerns side 0 and "%OUTE_SENNICHITE" side -1.
                const int side = s->side_of == 0   ? position_.side()
                                 : s->side_of == 1 ? ~position_.side()
                                 : s->side_of == 2 ? 0
                                                   : -1;
                sink_.add_result(s->result, side);
            }
            game_over_ = true;
            return true;
        }
        // Evaluation blocks are tried before comment blocks. A comment line that fits none of the
        // forms is skipped.
        case '\'': {
            kifu_eval eval;
            std::string piece;
            if (line.compare(0, 2, "'*") == 0)
                sink_.add_comment(line.substr(2));
            else if (eval_block(line, "<fight>", "</fight>", eval))
                sink_.set_eval(0, eval);
            else if (eval_block(line, "<analyze>", "</analyze>", eval))
                sink_.set_eval(1, eval);
            else if (comment_block(line, piece))
                sink_.add_comment(piece);
            return true;
        }
        case '+':
        case '-': return read_move(line);
        case 'T': {
            // Whole seconds; a fraction (CSA 3.0) is cut off.
            sink_.set_time(LeadingInt(std::string_view(line).substr(1)));
            return true;
        }
        case '/': game_over_ = true; return true;
        // Unlike the header, the moves part ignores lines it does not know.
        default: return true;
        }
    }

    // Builds the engine move from the sign, two squares and the piece code, checks it, reports it
    // to the sink and then plays it. Bytes after the seventh are ignored.
    bool read_move(const std::string& line) {
        if (line.size() < 7) return reject("a short move line");
        const int side = line[0] == '+' ? 0 : -1;
        const int kind = csa_piece_kind(std::string_view(line).substr(5, 2));
        if (kind <= 0) return reject("an unknown piece code in a move");
        // Zero is let through here because "00" as the origin means a drop; the tests below refuse
        // it elsewhere.
        for (int k = 1; k <= 4; ++k)
            if (!digit_in(line[k], 0, 9)) return reject("a square that is no digit pair");
        const int f1 = line[1] - '0', r1 = line[2] - '0', f2 = line[3] - '0', r2 = line[4] - '0';
        if (f2 < 1 || r2 < 1) return reject("a square off the board");
        const int to = 17 * r2 + f2;
        // The origin is in bits 0 to 7, the destination in bits 8 to 15, the kind after the move
        // from bit 16, and the promotion flag is bit 20. "+7776FU" has origin 126, destination 109
        // and kind 14, which makes 0xE6D7E. A drop leaves the origin at 0.
        std::uint32_t move = static_cast<std::uint32_t>(to) << 8 | static_cast<std::uint32_t>(kind) << 16;
        if (f1 == 0) {
            if (r1 != 0) return reject("a drop from a square");
        } else {
            if (r1 < 1) return reject("a square off the board");
            const int entry = position_.at(f1, r1);
            if (entry < 0) return reject("a move from an empty square");
            const int c = position_.piece(entry).kind;
            // CSA names the piece as it is after the move, so a promotion shows only by comparison
            // with the piece on the origin: FU 14 moving as TO 15 sets the flag.
            if (kind == c + 1)
                move |= 1u << 20;
            else if (kind != c)
                return reject("a move whose piece is not the one on its square");
            move |= static_cast<std::uint32_t>(17 * r1 + f1);
        }
        if (side != position_.side()) return reject("a move by the side not to move");
        if (!record_move_is_legal(position_, move)) return reject("an illegal move");
        // Has to come before make_move, since the sink needs the position before the move for the
        // mover and the notation.
        sink_.add_move(move, position_, previous_to_);
        const std::optional<kifu_square> from = position_.square_word(move);
        if (!from || !position_.make_move(*from, position_.to_word(move), true)) return reject("an illegal move");
        previous_to_ = to;
        return true;
    }

    // Held by reference, so the sink must outlive the parser.
    csa_sink& sink_;
    setup_table setup_;
    kifu_position position_;
    // Stays 0, the first player, when the text has no line for the side to move.
    int side_ = 0;
    bool side_seen_ = false;
    bool game_over_ = false;
    // Collected here because the sink has nowhere to put a comment before start.
    std::string header_comment_;
    int previous_to_ = 0;
    // The 1-based number of the line being read, used by the reject that takes no line.
    int line_ = 0;
};

void write_title(std::string& text, const std::string& first, const std::string& second) {
    text += "' ------ CSA 形式棋譜ファイル\n";
    text += "' ----------- created by 疾風\n";
    text += "N+" + first + "\n";
    text += "N-" + second + "\n";
}

// Writes the form eval_block reads: the value directly after the opening tag, then the moves with
// a blank before each. A missing value writes no line at all.
void write_eval_line(std::string& text, const char* start, const char* end, const kifu_eval& eval) {
    if (eval.value == kifu_no_value) return;
    text += "'";
    text += start;
    text += std::to_string(eval.value);
    for (const std::string& m : eval.pv) text += " " + m;
    text += end;
    text += "\n";
}

// Evaluations and comment lines of a node or entry.
void write_annotations(std::string& text, const kifu_move_info& info, bool with_evals) {
    if (with_evals) {
        write_eval_line(text, "<fight>", "</fight>", info.evals[0]);
        write_eval_line(text, "<analyze>", "</analyze>", info.evals[1]);
    }
    // Each line of a comment gets its own block, which keeps a line break out of the record's
    // lines; the reader joins the blocks again with "\r\n".
    for (const std::string& piece : comment_lines(info.comment)) {
        text += "'<comment>";
        escape_comment(piece, text);
        text += "</comment>\n";
    }
}

const char* side_sign(int side) { return side == 0 ? "+" : "-"; }

}  // namespace

int csa_piece_kind(std::string_view code) {
    if (code == "AL") return -1;
    // Slot 6 is skipped and slot 0 never looked at, so "DM" gives 0 like an unknown code.
    for (int k = 1; k < 16; ++k)
        if (k != 6 && code == piece_codes[k]) return k;
    return 0;
}

// The mask keeps the index inside the table of 16.
const char* csa_piece_code(int kind) { return piece_codes[kind & 15]; }

// Needs the exact word, where the record reader accepts it inside a line. A word known only from
// records gives 0, the same as an unknown one.
int csa_special_move_code(std::string_view word) {
    for (const special_move& s : special_moves)
        if (word == s.word) return s.code;
    return 0;
}

// Compares the text of every legal move until one matches, so a move found this way needs no
// further legality check.
std::uint32_t csa_text_move(shogiban& board, std::string_view text) {
    move_list moves;
    generate_legal_moves(board, moves);
    for (const auto& node : moves)
        if (move_to_csa(node.move, board.side()) == text) return move_body(node.move);
    return 0;
}

// The reverse of the packing in read_move: origin 126 gives 126 % 17 = 7 and 126 / 17 = 7,
// destination 109 gives 7 and 6, and kind 14 gives FU, so side 0 gets "+7776FU".
std::string move_to_csa(std::uint32_t move, int side) {
    const int from = move & 0xff, to = move >> 8 & 0xff;
    std::string text = side_sign(side);
    // Origins 0 and 1 are below the first board square, 18, and mean a drop.
    if (from < 2)
        text += "00";
    else
        text += std::to_string(from % 17) + std::to_string(from / 17);
    text += std::to_string(to % 17) + std::to_string(to / 17);
    // Masking with 15 drops the promotion flag in bit 20; the kind is already the promoted one.
    text += csa_piece_code(move >> 16 & 15);
    return text;
}

namespace {

// The position block of a board cell function, hand strings and the side to move.
template <class Cell>
void write_board_block(std::string& text, Cell cell, const std::vector<std::string>& hand_lines, int side) {
    text += "' ---------------------- 盤面\n";
    text += "' -9--8--7--6--5--4--3--2--1-\n";
    for (int rank = 1; rank <= 9; ++rank) {
        text += 'P';
        text += std::to_string(rank);
        // File 9 comes first and each cell takes three bytes, the layout read_position_line counts
        // on.
        for (int file = 9; file >= 1; --file) {
            int kind = 0, owner = 0;
            if (!cell(file, rank, kind, owner))
                text += " * ";
            else
                text += std::string(side_sign(owner)) + csa_piece_code(kind);
        }
        text += "\n";
    }
    text += "' -------------------- 持ち駒\n";
    for (const std::string& line : hand_lines) text += line + "\n";
    text += "' ---------------------- 手番\n";
    // A sign alone on its line tells the reader the side to move; it must come before the first
    // move.
    text += side_sign(side);
    text += "\n";
}

}  // namespace

bool write_csa_board(std::string& text_out, const kifu_position& position) {
    std::vector<std::string> hands;
    for (int side : {0, -1})
        for (int kind : {2, 4, 7, 8, 10, 12, 14}) {
            const int n = position.hand(kind, side).count;
            if (n == 0) continue;
            std::string line = std::string("P") + side_sign(side);
            // Repeats the group for each piece, so three pawns of the first player become
            // "P+00FU00FU00FU".
            for (int i = 0; i < n; ++i) line += std::string("00") + csa_piece_code(kind);
            hands.push_back(line);
        }
    write_board_block(
        text_out,
        [&](int file, int rank, int& kind, int& owner) {
            // A negative entry is an empty square.
            const int e = position.at(file, rank);
            if (e < 0) return false;
            kind = position.piece(e).kind;
            owner = position.piece(e).owner;
            return true;
        },
        hands, position.side());
    return true;
}

namespace {

// The result word a writer gives a result: the word the reader turns back into the same winner.
std::string csa_result_word(int code, int side) {
    // Most words carry no side, and the reader takes it from the position at the end. A foul win
    // is written as the opponent's foul: a win of side 0 becomes "%-ILLEGAL_ACTION", which is read
    // back as a foul loss of side -1.
    switch (code) {
    case result_suspended: return "%CHUDAN";
    case result_resign: return "%TORYO";
    case result_jishogi: return "%JISHOGI";
    case result_repetition: return "%SENNICHITE";
    case result_mate: return "%TSUMI";
    case result_time_loss: return "%TIME_UP";
    // A foul names the side that committed it.
    case result_foul_win: return std::string("%") + side_sign(~side) + "ILLEGAL_ACTION";
    case result_foul_loss: return std::string("%") + side_sign(side) + "ILLEGAL_ACTION";
    case result_entering_win: return "%KACHI";
    default: return "%ERROR";
    }
}

}  // namespace

bool write_csa_moves(std::string& text_out, const kifu_node& node) {
    // A result node gives its word only; its time, evaluations and comment are not written.
    if (node.kind == node_result) {
        text_out += csa_result_word(node.result_code, node.result_side) + "\n";
        return true;
    }
    // A pass or book marker has no CSA form; writing one would make the file unreadable.
    if (node.kind == node_move && !node.is_pass() && !node.is_book_move()) {
        // The mover is taken from the owner in the destination word, so the node needs no position
        // to be written.
        text_out += move_to_csa(node.engine_move(), node.move.to.owner()) + "\n";
        text_out += 'T';
        text_out += std::to_string(node.time) + "\n";
    }
    write_annotations(text_out, node, true);
    return true;
}

bool csa_filter::read(const std::string& text, kifu_tree& tree, kifu_node*& shown_out) {
    begin_read(tree);
    tree_sink sink(tree);
    csa_parser parser(sink);
    if (!parser.parse(text)) return fail(parser.error_line, parser.error);
    // The end of the line just read is the node to show; after a failed reading shown_out is left
    // as it was.
    shown_out = tree.root().line_end();
    return true;
}

bool csa_filter::write(std::string& text_out, const kifu_tree& tree, const kifu_node*) {
    text_out.clear();
    write_title(text_out, tree.first_name, tree.second_name);
    write_csa_board(text_out, tree.start());
    text_out += "' ---------- 指し手と考慮時間\n";
    // Starts at the root so that the comment of the start position is written after the side to
    // move, where the reader takes it as the header comment.
    for (const kifu_node* n = &tree.root(); n; n = n->next()) write_csa_moves(text_out, *n);
    return true;
}

bool csa_filter::write_position(std::string& text_out, const kifu_tree& tree, const kifu_node* node) {
    text_out.clear();
    write_title(text_out, tree.first_name, tree.second_name);
    kifu_position position;
    // Without a node the start position is written.
    tree.set_position_at(node ? node : &tree.root(), position);
    write_csa_board(text_out, position);
    return true;
}

// The record is emptied first. After a rejected line it keeps what was read up to there, so the
// caller has to look at the return value.
bool read_csa_array(const std::string& text, kifu_array& array) {
    array.clear();
    array_sink sink(array);
    csa_parser parser(sink);
    return parser.parse(text);
}

bool load_csa_array(const std::string& path, kifu_array& array) {
    std::string text;
    return read_record_text(path, text) && read_csa_array(text, array);
}

// Scans for name lines alone, without checking the position or the moves, and stops once both are
// found. A name that is missing leaves its entry in names_out unchanged.
bool read_csa_names(const std::string& path, std::array<std::string, 2>& names_out) {
    std::string text;
    if (!read_record_text(path, text)) return false;
    bool seen[2] = {false, false};
    for (const std::string& line : split_record_lines(text)) {
        if (line.size() < 2 || line[0] != 'N') continue;
        const int i = line[1] == '+' ? 0 : 1;
        names_out[i] = line.substr(2);
        seen[i] = true;
        if (seen[0] && seen[1]) break;
    }
    return seen[0] || seen[1];
}

bool write_csa_array(const kifu_array& array, std::string& text_out, const kifu_piece_list* setup, int side) {
    write_title(text_out, array.player_name(0), array.player_name(-1));
    // A given setup replaces both the pieces and the side to move; the names still come from the
    // record.
    const kifu_piece_list& pieces = setup ? *setup : array.start_pieces();
    const int start_side = setup ? side : array.start_side();
    // Gathers hand pieces by side and by kind / 2, which gives the seven hand kinds 2, 4, 7, 8,
    // 10, 12 and 14 the slots 1 to 7. The hand lines thus come in the same order as in
    // write_csa_board.
    std::string hand_text[2][8];
    for (const kifu_piece& p : pieces)
        if (p.square == 1) hand_text[p.owner != 0][(p.kind >> 1) & 7] += std::string("00") + csa_piece_code(p.kind);
    std::vector<std::string> hands;
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 8; ++i)
            if (!hand_text[s][i].empty()) hands.push_back(std::string("P") + (s == 0 ? "+" : "-") + hand_text[s][i]);
    write_board_block(
        text_out,
        [&](int file, int rank, int& kind, int& owner) {
            for (const kifu_piece& p : pieces)
                if (p.square == 17 * rank + file) {
                    kind = p.kind;
                    owner = p.owner;
                    return true;
                }
            return false;
        },
        hands, start_side);
    if (setup) return true;
    text_out += "' ---------- 指し手と考慮時間\n";
    const auto& entries = array.entries();
    // The start entry has no move, so only its comment is written, and its evaluations are left
    // out.
    write_annotations(text_out, entries[0], false);
    // Entries do not tell who moved, so the side is counted from the start and flipped with each
    // entry.
    int mover = start_side;
    for (std::size_t i = 1; i < entries.size(); ++i, mover = ~mover) {
        text_out += move_to_csa(entries[i].move, mover) + "\n";
        text_out += 'T';
        text_out += std::to_string(entries[i].time) + "\n";
        write_annotations(text_out, entries[i], true);
    }
    // A negative code means the record has no result.
    if (array.result_code >= 0) text_out += csa_result_word(array.result_code, array.result_side) + "\n";
    return true;
}

// The text is complete before the file is touched, and the return value is that of the file write
// alone.
bool save_csa_array(const std::string& path, const kifu_array& array, const kifu_piece_list* setup, int side) {
    std::string text;
    write_csa_array(array, text, setup, side);
    return write_record_file(path, text);
}
