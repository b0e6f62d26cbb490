/*
 * Chooses which character clips to play and which lines to say during and after a shogi game. The
 * opening and advice choosers walk ordered tables and stop at the first row whose condition holds
 * and whose clip plays, so table order is priority. Played clips are remembered in one
 * process-wide set, which lets a once-only clip give way to a later row until "reset" clears it.
 * Positions are turned so that the tables can be written from the first player's side, and scores
 * are turned to one player's view before they are compared. Sounds leave through the context's
 * queue, text through its say callback.
 */
#include "play/commentary.h"

#include "play/move_voice.h"
#include "play/speech_lines.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/program_rng.h"
#include "records/kifu_tree.h"
#include "records/move_quality.h"
#include "mate/dfpn.h"
#include "mate/mate_table.h"
#include "search/see.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

// Clips already played in this process.
std::set<std::string>& played_clips() {
    // The set is keyed by the bare clip name and shared by all contexts, so a clip counts as
    // played whichever style key it was played for.
    static std::set<std::string> played;
    return played;
}

// Incoming scores are from the first player's view. A score of -300 becomes 300 for the second
// player, so that larger is better for the given side.
int from_side(int value, int side) { return side == FIRST ? value : -value; }
int phase_of(const shogiban& b) { return b.eval.phase(); }
bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The clips the choosers name outside their tables; with_move clips are two halves ("a", "b") read around a move.
struct named_clip {
    const char* name;
    // Decides how CommentClipNames lists the clip: "201" stands for the two names "201a" and
    // "201b", while "303" is a single name.
    bool with_move;
};
// After the engine's move: the human found a better move than predicted, or lost value against it.
constexpr named_clip kBetterThanPredicted{"201", true}, kMissedInEvenGame{"301", true}, kLeftBook{"302", true},
    kSlightSlip{"303", false}, kSlip{"304", false}, kMissedWhenWinning{"305", true}, kMissed{"306", true},
    kBookMove{"040", false};
// The praise clips "020" .. "030", one chosen at random.
constexpr int kFirstPraise = 20, kPraiseCount = 11;
// At the end of a teaching game: the human's best move of a won game, or worst of a lost one.
constexpr named_clip kWonSeesaw{"911", true}, kWonFromLost{"903", true}, kWonFromWorse{"902", true},
    kWonFromBehind{"904", true}, kWonEarly{"901", true}, kWonLate{"905", true}, kLostFromWon{"908", true},
    kLostFromBetter{"907", true}, kLostFromAhead{"909", true}, kLostEarly{"906", true}, kLostLate{"910", true};
// CommentClipNames reads the named clips from this array alone, so a clip constant added above
// must be entered here too.
constexpr std::array kNamedClips = {kBetterThanPredicted, kMissedInEvenGame, kLeftBook,       kSlightSlip,
                                    kSlip,                kMissedWhenWinning, kMissed,        kBookMove,
                                    kWonSeesaw,           kWonFromLost,      kWonFromWorse,   kWonFromBehind,
                                    kWonEarly,            kWonLate,          kLostFromWon,    kLostFromBetter,
                                    kLostFromAhead,       kLostEarly,        kLostLate};

// The next-move hint's clip by the kind of the line's first move; kind 6 has none.
constexpr std::array<const char*, 16> kHintClips = {"",    "124", "123", "130", "122", "129", "",    "121",
                                                    "120", "128", "119", "127", "118", "126", "117", "125"};

// Occupants: 1 first player, 2 second player.
constexpr int kFirstOcc = 1, kSecondOcc = 2;

// The kind must match exactly: a promoted rook on the square does not count as a rook.
bool own(const shogiban& b, int file, int rank, int kind) {
    const int sq = make_square(file, rank);
    return b.occupant(sq) == kFirstOcc && b.kind_at(sq) == kind;
}
bool theirs(const shogiban& b, int file, int rank, int kind) {
    const int sq = make_square(file, rank);
    return b.occupant(sq) == kSecondOcc && b.kind_at(sq) == kind;
}

// The mate test of rule "102" when the context supplies none. Each call starts with a fresh table,
// and only a result above 0 counts as a mate.
bool default_has_mate(shogiban& b) {
    mate_table table(1024);
    move_list line;
    return dfpn(table, 0, 100, b, b.key(), b.side(), line, false) > 0;
}

// The opening table: the first row whose shape the mover's pieces show and whose clip plays.
struct opening_row {
    const char* clip;
    int phase_below;  // 128: any phase
    bool (*shape)(const shogiban&);
};
// Squares are file, then rank, as seen by the first player. Rows can overlap: a position that fits
// both "006" and "007" gets "006" below phase 10, and "007" once "006" has been played or the
// phase is 10 to 19.
const std::array<opening_row, 19> kOpenings = {{
    {"001", 10, [](const shogiban& b) { return own(b, 7, 8, ROOK); }},
    {"002", 10, [](const shogiban& b) { return own(b, 6, 8, ROOK); }},
    {"003", 10, [](const shogiban& b) { return own(b, 5, 8, ROOK); }},
    {"004", 10, [](const shogiban& b) { return own(b, 7, 6, ROOK) && own(b, 7, 7, KNIGHT) && own(b, 9, 7, BISHOP); }},
    {"005", 10, [](const shogiban& b) { return own(b, 8, 8, ROOK); }},
    {"006", 10, [](const shogiban& b) { return own(b, 7, 8, GOLD) && own(b, 7, 7, SILVER) && own(b, 6, 7, GOLD); }},
    {"007", 20,
     [](const shogiban& b) {
         // One bishop in each hand means that the bishops have been exchanged.
         return own(b, 7, 8, GOLD) && own(b, 7, 7, SILVER) && b.hand_count(FIRST, H_BISHOP) == 1 &&
                b.hand_count(SECOND, H_BISHOP) == 1;
     }},
    {"008", 10,
     [](const shogiban& b) { return own(b, 7, 8, GOLD) && own(b, 2, 6, ROOK) && b.hand_count(FIRST, H_PAWN) == 1; }},
    {"009", 30,
     [](const shogiban& b) {
         return own(b, 3, 4, ROOK) && theirs(b, 8, 6, ROOK) && b.hand_count(FIRST, H_PAWN) == 3;
     }},
    {"010", 128,
     [](const shogiban& b) {
         return own(b, 3, 8, SILVER) && own(b, 4, 9, GOLD) && own(b, 5, 8, GOLD) && own(b, 2, 8, KING);
     }},
    {"011", 30,
     [](const shogiban& b) {
         return own(b, 3, 8, SILVER) && own(b, 4, 9, GOLD) && own(b, 4, 7, GOLD) && own(b, 2, 8, KING);
     }},
    {"012", 30,
     [](const shogiban& b) {
         return own(b, 2, 7, SILVER) && own(b, 3, 8, GOLD) && own(b, 4, 7, GOLD) && own(b, 2, 8, KING);
     }},
    {"013", 30,
     [](const shogiban& b) {
         // Only the occupant of 2-8 is tested, not its kind: any own piece there completes the
         // shape around the king on 1-9.
         return own(b, 1, 8, LANCE) && own(b, 2, 9, KNIGHT) && b.occupant(make_square(2, 8)) == kFirstOcc &&
                own(b, 1, 9, KING);
     }},
    {"014", 30,
     [](const shogiban& b) {
         return own(b, 6, 7, SILVER) && own(b, 7, 8, GOLD) && own(b, 5, 8, GOLD) && own(b, 6, 9, KING);
     }},
    {"015", 30, [](const shogiban& b) { return own(b, 8, 8, BISHOP) && own(b, 7, 8, KING) && own(b, 5, 8, GOLD); }},
    {"016", 30,
     [](const shogiban& b) {
         return own(b, 7, 8, SILVER) && (own(b, 8, 8, KING) || own(b, 8, 7, KING)) && own(b, 6, 9, GOLD);
     }},
    {"017", 30,
     [](const shogiban& b) {
         return own(b, 7, 8, GOLD) && own(b, 7, 9, SILVER) && own(b, 5, 9, GOLD) && own(b, 4, 8, SILVER) &&
                own(b, 6, 9, KING);
     }},
    {"018", 30, [](const shogiban& b) { return own(b, 7, 8, GOLD) && own(b, 5, 8, KING); }},
    {"019", 30, [](const shogiban& b) { return own(b, 7, 8, KING) && own(b, 6, 8, SILVER) && own(b, 7, 9, GOLD); }},
}};

void speak_opening(const commentary_context& c) {
    // Works on a copy, because RotateBoard changes the board it is given.
    shogiban b(*c.board);
    // The side to move is the one that did not just move. If that is the first player, the mover
    // is the second, and the turn puts the mover's pieces where the table expects them.
    if (b.side() == FIRST) RotateBoard(b);
    const int phase = phase_of(b);
    // A row whose clip was already played, or has neither sound nor text, does not end the search;
    // the next fitting row gets its chance.
    for (const opening_row& row : kOpenings)
        if (phase < row.phase_below && row.shape(b) && PlayCharacterClip(c, row.clip, true)) return;
}

// Indexed by piece kind. These are small point values for BoardMaterial, on another scale than the
// search scores: rule "823" asks for a lead of just 2.
constexpr std::array<int, 16> kCommentValue = {0, 100, 9, 9, 8, 8, 6, 6, 5, 5, 3, 3, 3, 3, 1, 1};

}  // namespace

namespace {

// Queues a clip as PlayCharacterClip does and hands back its line instead of saying it.
bool queue_clip(const commentary_context& c, const std::string& clip, bool once, std::string& words) {
    auto& played = played_clips();
    // Without once a clip may repeat, but it is still recorded below, so a later once-only request
    // for it is refused.
    if (once && played.count(clip)) return false;
    const std::string path = c.program_folder + "wav/" + c.style_key + "/k" + clip + ".wav";
    const bool sounds = FileExists(path);
    words = CharacterLine(c.program_folder, c.style_key, clip);
    // A clip with only a sound or only a line still counts as played. With neither, it is not
    // recorded and the caller is told to try something else.
    if (!sounds && words.empty()) return false;
    if (sounds) c.queue(path);
    played.insert(clip);
    return true;
}

void say(const commentary_context& c, const std::string& words) {
    // The say callback is optional, and an empty line is never passed to it.
    if (c.say && !words.empty()) c.say(words);
}

}  // namespace

bool PlayCharacterClip(const commentary_context& c, const std::string& clip, bool once) {
    // "reset" is a command and not a clip name: it forgets all played clips, so once-only clips
    // can be heard again.
    if (clip == "reset") {
        played_clips().clear();
        return true;
    }
    std::string words;
    if (!queue_clip(c, clip, once, words)) return false;
    say(c, words);
    return true;
}

void QueueWav(const commentary_context& c, const std::string& name) { c.queue(c.program_folder + "wav/" + name); }

void QueueMoveVoice(const voice_queue& queue, const std::string& move_text, const std::string& folder) {
    const move_voice voice = BuildMoveVoice(move_text, folder);
    for (const std::string& file : voice.files) queue(file);
    // An error does not hold back the files that were built; they are already queued when it is
    // logged.
    if (!voice.error.empty()) DebugLog() << voice.error << std::endl;
}

void SpeakClipWithMove(const commentary_context& c, const std::string& clip, const std::string& move_text) {
    std::string first, last;
    // If the first half has neither sound nor text, nothing more is queued, so the move is not
    // read out without its sentence.
    if (!queue_clip(c, clip + "a", false, first)) return;
    QueueMoveVoice(c.queue, move_text, c.program_folder + MoveVoiceFolder(c.style_key, c.voice_folder));
    queue_clip(c, clip + "b", false, last);
    // The text is said as one joined line, and only when both halves have words; otherwise the
    // listener would get a broken sentence. The sounds do not depend on this.
    if (!first.empty() && !last.empty()) say(c, first + move_text + last);
}

void SpeakMisc(const commentary_context& c) {
    if (c.line.empty()) return;
    // The mask keeps the index inside the sixteen entries. Kinds with an empty entry stay silent.
    const std::string clip = kHintClips[move_kind(c.line.front()) & 15];
    if (!clip.empty()) PlayCharacterClip(c, clip, false);
}

void SpeakAfterEngineMove(const commentary_context& c) {
    // A comparison needs a move and the node before it, so the root, at ply 0, gets no remark at
    // all, not even an opening one.
    if (!c.record || !c.current || !c.board || c.record->ply_of(c.current) < 1) return;
    const kifu_node* prev = c.record->step(c.current, -1);
    if (!prev) return;
    // A missing line is given the pass text, which the surprise test below rejects just like a
    // real pass.
    const std::string predicted = prev->evals[0].pv.empty() ? std::string("▲パス") : prev->evals[0].pv.front();
    const std::string& played = c.current->notation;
    // The board already shows the position after the move, so the mover is the side that is not on
    // turn.
    const int mover = c.board->side() == FIRST ? SECOND : FIRST;
    const int stored = prev->evals[0].value;
    // A node without a stored value (the root, a book move) gives nothing to compare with.
    const bool surprise = stored != kifu_no_value && predicted != "▲パス" && predicted != "△パス" &&
                          played != predicted;
    if (surprise) {
        // V is the score now and E the score stored before the move, both in the mover's view: V
        // below E means that the move lost value.
        const int V = from_side(c.value, mover);
        const int E = from_side(stored, mover);
        const bool even = std::string(judgement_word(stored)) == "互角";
        // A book comment containing the word for pass means that the book offers no move here.
        const bool no_book = contains(c.book_comment, "パス");
        // The margin grows with the phase, so later swings must be larger to earn a remark: 100 at
        // phase 0, 250 at phase 50.
        const int M = 100 + 3 * phase_of(*c.board);
        const auto blanks = [&] {
            c.queue(c.program_folder + c.voice_folder + "blank.wav");
            c.queue(c.program_folder + c.voice_folder + "blank.wav");
        };
        // Losses are sorted in steps of M. With E at 300 and M at 100, a V of 150 is a slight
        // slip, 50 is a slip, and 0 or less goes straight to the clip that names the missed move.
        if (V <= E - M && no_book) {
            if (V > E - 2 * M) {
                PlayCharacterClip(c, kSlightSlip.name, false);
                blanks();
                SpeakClipWithMove(c, kMissed.name, predicted);
                return;
            }
            if (V > E - 3 * M) {
                PlayCharacterClip(c, kSlip.name, false);
                blanks();
                SpeakClipWithMove(c, kMissed.name, predicted);
                return;
            }
            SpeakClipWithMove(c, (even ? kMissedInEvenGame : E > 2000 ? kMissedWhenWinning : kMissed).name, predicted);
        } else if (V <= E - M) {
            // Here the book had a move, so its comment, not the predicted move, is read between
            // the two halves.
            SpeakClipWithMove(c, kLeftBook.name, c.book_comment);
            return;
        }
        if (V >= E + 2 * M) {
            SpeakClipWithMove(c, kBetterThanPredicted.name, predicted);
        } else if (V >= E + M) {
            char clip[16];
            // Draws a number from 20 to 30. The zero padding matters, as the clip names have three
            // digits: 20 becomes "020". A praise already played stays silent; there is no second
            // draw.
            std::snprintf(clip, sizeof clip, "%03d", kFirstPraise + static_cast<int>(program_rng()() % kPraiseCount));
            PlayCharacterClip(c, clip, true);
        } else if (V >= E && !no_book) {
            PlayCharacterClip(c, kBookMove.name, true);
        }
    }
    // Also reached after the largest loss and after any gain, so an opening remark can follow
    // those clips. The two smaller losses and the left-book remark return before this.
    speak_opening(c);
}

void RotateBoard(shogiban& board) {
    piece_list list;
    board.get_position(list);
    for (piece_entry& p : list) {
        // The second test must be an else: a piece just handed to the second player would
        // otherwise go straight back.
        if (p.owner == FIRST) p.owner = SECOND;
        else if (p.owner == SECOND) p.owner = FIRST;
        // Rows are 17 squares apart and 5-5 is square 90, so subtracting from 180 is a half turn:
        // 7-6 becomes 3-4. Values below 2 keep their number and change only the owner.
        if (p.square >= 2) p.square = 180 - p.square;
    }
    std::swap(list[0], list[1]);
    // The turn to move changes along with the owners, so the same player is still on move, now
    // under the other side's name.
    board.set_position(list, board.side() == FIRST ? SECOND : FIRST);
}

move_word RotateMove(move_word move) {
    if (is_null_move(move)) return 0;
    // A drop has no square of origin to turn, so it is rebuilt from its target and kind alone.
    if (is_drop(move)) return make_drop(180 - move_to(move), move_kind(move));
    return make_move(180 - move_from(move), 180 - move_to(move), move_kind(move), move_promotes(move));
}

bool HasAttackerOfKind(const shogiban& board, int square, int side, int kind) {
    const std::uint32_t head = shogiban::list_head(square, side);
    // The entries form a ring that ends back at its head. The walk also stops at the first entry
    // that is not direct, so a piece that bears on the square only through another is not counted.
    for (std::uint32_t e = board.first_entry(head); e != head && board.entry(e).direct(); e = board.entry(e).next)
        if (board.kind_at(static_cast<int>(board.entry(e).attacker)) == kind) return true;
    return false;
}

int BoardMaterial(const shogiban& board) {
    piece_list list;
    board.get_position(list);
    int sum = 0;
    for (const piece_entry& p : list) {
        // Entries with square 0 are left out of the count; all others add to their owner's side.
        // The sum is positive when the first player has more.
        if (p.square == 0) continue;
        sum += p.owner == FIRST ? kCommentValue[p.kind] : -kCommentValue[p.kind];
    }
    return sum;
}

// Tells whether a move by the first player creates a new gain in ranks 1 to 4. It compares what
// exchanges on each attacked square are worth after the move with their worth before it. The board
// is changed for a while but restored before returning.
bool IsThreatMove(shogiban& board, move_word move) {
    if (is_null_move(move)) return false;
    // Only a retreat is ruled out; a sideways move has equal ranks and passes.
    if (!is_drop(move) && rank_of(move_to(move)) > rank_of(move_from(move))) return false;
    // Square numbers of 102 and above are ranks 6 to 9, too far back for a dropped piece to count
    // as a threat.
    if (is_drop(move) && move_to(move) >= 102) return false;
    std::vector<std::pair<int, int>> after;  // square, exchange value
    board.do_move(move);
    for (int rank = 1; rank <= 4; ++rank)
        for (int file = 1; file <= 9; ++file) {
            const int sq = make_square(file, rank);
            if (board.count_attackers(sq, FIRST) == 0) continue;
            const int v = see_sequence(board, sq, FIRST, {}, true);
            if (v > 0) after.emplace_back(sq, v);
        }
    // The move must be taken back first, because the next loop measures the same squares as they
    // were before it.
    board.undo_move();
    // A square worth 500 both before and after is no new threat; one that rises from 0 to 500 is.
    for (auto [sq, v] : after)
        if (board.count_attackers(sq, FIRST) == 0 || see_sequence(board, sq, FIRST, {}, true) < v) return true;
    return false;
}

namespace {

// The teaching position as the rules see it: the human is the first player at the bottom.
struct advice {
    const commentary_context& c;
    shogiban& b;
    // Begins with bm itself: R[1] is the opponent's reply and R[2] the human's next move. Its
    // length varies, so rules check the size before going beyond the first entry.
    std::vector<move_word> R;
    move_word bm, lm;
    // V is in the human's view. T and F are the target and origin of bm, and F has a meaning only
    // when drop is false. K1 and K2 are the human's and the opponent's king squares, with 0
    // treated as no king.
    int V, phase, T, F, K1, K2;
    bool capture, edge, drop;

    int kind_moved() const { return drop ? move_kind(bm) : b.kind_at(F); }
    bool board_move_of(int kind) const { return !drop && b.kind_at(F) == kind; }
    bool drop_of(int kind) const { return drop && move_kind(bm) == kind; }
    bool opp_attacks(int sq) const { return b.count_attackers(sq, SECOND) > 0; }
    bool human_defends(int sq) const { return b.count_attackers(sq, FIRST) > 0; }
    int see_bm() const { return see(b, bm, true); }
    bool on_board(int sq) const { return is_playing_square(sq); }
    bool holds(int sq, int occ, int kind) const { return on_board(sq) && b.occupant(sq) == occ && b.kind_at(sq) == kind; }
    // Positive when the human has more attackers on the square than the opponent.
    int balance(int sq) const { return b.count_attackers(sq, FIRST) - b.count_attackers(sq, SECOND); }
    // With index 1 this asks whether the reply captures the piece that bm has just put on T.
    bool lands_on_T(std::size_t i) const { return R.size() > i && move_to(R[i]) == T; }
};

// The first occupied square from `from` going by `step`, 0 when the edge comes first.
int first_occupied(const shogiban& b, int from, int step) {
    // Board rows are nine squares wide inside a stride of 17, so a diagonal or sideways walk meets
    // a non-playing square at the edge and cannot wrap into the next row.
    for (int sq = from + step; is_playing_square(sq); sq += step)
        if (b.occupant(sq) != 0) return sq;
    return 0;
}

bool rooks_facing(const advice& a) {
    for (int h = 0; h <= 180; ++h) {
        // The human's rook must be attacked by a rook, and the opposing rook attacked by a rook
        // but guarded by its own side. The rule does not apply if bm lands on that opposing rook.
        if (!a.holds(h, kFirstOcc, ROOK) || !HasAttackerOfKind(a.b, h, SECOND, ROOK)) continue;
        for (int o = 0; o <= 180; ++o)
            if (a.holds(o, kSecondOcc, ROOK) && HasAttackerOfKind(a.b, o, FIRST, ROOK) &&
                a.b.count_attackers(o, SECOND) > 0 && a.T != o)
                return true;
    }
    return false;
}

bool material_after_bm_at_least(advice& a, int n) {
    a.b.do_move(a.bm);
    const int m = BoardMaterial(a.b);
    a.b.undo_move();
    return m >= n;
}

bool no_hand_but_bishops(const shogiban& b) {
    for (int side : {FIRST, SECOND})
        for (int h : {H_ROOK, H_GOLD, H_SILVER, H_KNIGHT, H_LANCE, H_PAWN})
            if (b.hand_count(side, h) != 0) return false;
    return true;
}

bool king_safe_around(const advice& a) {
    // Attacks are those of the position before bm, with the king still on F. T itself is not
    // looked at, only its neighbours.
    for (int step : direction_step)
        if (a.on_board(a.T + step) && a.opp_attacks(a.T + step)) return false;
    return true;
}

// Holds for a move that purely attacks: it is no sound capture, rescues no attacked piece and
// strengthens no threatened square, yet IsThreatMove finds a new gain.
bool threat_rule(advice& a) {
    if (a.capture && a.see_bm() >= 0) return false;
    std::vector<std::pair<int, int>> watched;  // square, balance before bm
    for (int sq = 0; sq <= 180; ++sq) {
        if (!a.on_board(sq) || !a.opp_attacks(sq)) continue;
        if (a.b.occupant(sq) == kFirstOcc) {
            // Moving a piece that is under attack may simply be an escape, so it is not presented
            // as a threat.
            if (!a.drop && a.F == sq) return false;
            watched.emplace_back(sq, a.balance(sq));
        } else if (a.b.occupant(sq) == 0 && rank_of(sq) >= 7 && see_sequence(a.b, sq, SECOND, {}, true) != 0) {
            // Empty squares in the human's three home ranks are watched as well when an exchange
            // there has a value for the opponent.
            watched.emplace_back(sq, a.balance(sq));
        }
    }
    a.b.do_move(a.bm);
    bool raised = false;
    // An attacked piece without a guard has balance -1. If bm guards it, the balance becomes 0,
    // and the move counts as defence.
    for (auto [sq, before] : watched) raised = raised || a.balance(sq) > before;
    a.b.undo_move();
    // The earlier undo is required: IsThreatMove plays the move itself and has to start from the
    // position before it.
    return !raised && IsThreatMove(a.b, a.bm);
}

struct advice_rule {
    const char* clip;
    bool (*holds)(advice&);
};

int chebyshev(int a, int b) {
    return std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
}

// The first rule that holds and whose clip plays wins. All rules see the human as the first
// player, so a smaller rank is further forward, and subtracting 17 from a square goes one rank
// forward.
const std::array<advice_rule, 30> kAdviceRules = {{
    {"109", [](advice& a) { return rooks_facing(a); }},
    {"823",
     [](advice& a) {
         // A capture that wins material and is no recapture on the square of the last move. The
         // reply goes to a square that is empty now, so it does not take back on T.
         return a.V > 0 && a.T != move_to(a.lm) && a.capture && a.see_bm() > 0 && a.R.size() >= 2 &&
                a.b.occupant(move_to(a.R[1])) == 0 && a.b.kind_at(a.T) != PAWN && a.b.kind_at(a.T) != TOKIN &&
                material_after_bm_at_least(a, 2);
     }},
    {"106",
     [](advice& a) {
         return a.phase >= 51 && (a.board_move_of(ROOK) || a.board_move_of(BISHOP)) && !a.capture && !a.opp_attacks(a.F);
     }},
    {"116",
     [](advice& a) {
         return a.phase > 20 && a.board_move_of(PAWN) && !a.capture && HasAttackerOfKind(a.b, a.F, FIRST, ROOK);
     }},
    {"115",
     [](advice& a) {
         return a.phase > 20 && a.board_move_of(PAWN) && !a.capture && !a.edge &&
                HasAttackerOfKind(a.b, a.F, FIRST, BISHOP);
     }},
    {"113",
     [](advice& a) {
         return a.board_move_of(KNIGHT) && rank_of(a.F) == 9 && !a.capture && !a.opp_attacks(a.F) && !a.opp_attacks(a.T);
     }},
    {"114",
     [](advice& a) {
         // The silver must leave the king's surroundings by going forward: with the king on file 2
         // and the silver on file 7, the distance is 5 and passes the limit of 4.
         return a.board_move_of(SILVER) && !a.capture && a.K1 != 0 && std::abs(file_of(a.F) - file_of(a.K1)) >= 4 &&
                !a.opp_attacks(a.F) && !a.opp_attacks(a.T) && rank_of(a.T) < rank_of(a.F);
     }},
    {"810",
     [](advice& a) {
         // Starting from or landing in ranks 1 to 3 would allow promotion, so this is a silver
         // that deliberately stays unpromoted.
         return a.board_move_of(SILVER) && (rank_of(a.F) < 4 || rank_of(a.T) <= 3) && !move_promotes(a.bm);
     }},
    {"802",
     [](advice& a) {
         // The pawn goes to the bottom rank directly below an own gold, against a rook or dragon
         // that bears on the square.
         return a.drop_of(PAWN) && rank_of(a.T) == 9 && a.holds(a.T - 17, kFirstOcc, GOLD) &&
                (HasAttackerOfKind(a.b, a.T, SECOND, ROOK) || HasAttackerOfKind(a.b, a.T, SECOND, DRAGON));
     }},
    {"807",
     [](advice& a) {
         // The king is in check and the pawn is given up: no human piece guards T, and the reply
         // takes it. Distance 2 leaves one square between them, as with a king on 5-9 and a pawn
         // on 5-7.
         if (!a.drop_of(PAWN) || a.K1 == 0 || !a.opp_attacks(a.K1)) return false;
         if (a.b.count_attack_entries(a.T, SECOND) == 0 || a.human_defends(a.T) || !a.lands_on_T(1)) return false;
         const move_word r1 = a.R[1];
         const int k = move_kind(r1);
         return !is_drop(r1) && (k == KING || k == ROOK || k == DRAGON || k == BISHOP || k == HORSE) &&
                chebyshev(a.T, a.K1) == 2;
     }},
    {"816",
     [](advice& a) {
         return a.drop_of(PAWN) && a.b.count_attackers(a.T, SECOND) > 1 && a.b.count_attackers(a.T, FIRST) == 0;
     }},
    {"817",
     [](advice& a) {
         return a.phase < 20 && a.board_move_of(ROOK) && a.capture && a.b.kind_at(a.T) == BISHOP && a.lands_on_T(1);
     }},
    {"819",
     [](advice& a) {
         // The king must be ahead of the pawn on the same edge file, and already off its back
         // rank.
         return a.board_move_of(PAWN) && !a.capture && a.edge && a.K2 != 0 && file_of(a.T) == file_of(a.K2) &&
                rank_of(a.K2) != 1 && rank_of(a.K2) < rank_of(a.T);
     }},
    {"821", [](advice& a) { return a.drop_of(ROOK) && rank_of(a.T) >= 7; }},
    {"814",
     [](advice& a) {
         if (!a.drop_of(LANCE) || rank_of(a.T) < 7 || a.opp_attacks(a.T)) return false;
         // Behind its own piece only: an open file up to the edge is no place for this advice.
         const int above = first_occupied(a.b, a.T, -17);
         return above != 0 && a.b.occupant(above) != kSecondOcc;
     }},
    {"811",
     [](advice& a) {
         return a.kind_moved() == SILVER && !a.capture && move_kind(a.lm) == KNIGHT &&
                a.holds(a.T - 17, kSecondOcc, KNIGHT);
     }},
    {"804",
     [](advice& a) {
         return a.phase < 50 && a.board_move_of(KING) && !a.capture && a.K1 == make_square(5, 9);
     }},
    {"822",
     [](advice& a) {
         // An odd length means that the human plays both the first and the last move: in a line of
         // five these are R[0] and R[4]. The only gold in hand is saved for that last move.
         return a.V > 99990 && a.R.size() >= 3 && a.R.size() % 2 == 1 && a.b.hand_count(FIRST, H_GOLD) == 1 &&
                is_drop(a.R.back()) && move_kind(a.R.back()) == GOLD;
     }},
    {"818",
     [](advice& a) {
         if (!a.drop_of(BISHOP) || rank_of(a.T) < 7) return false;
         // The two steps are the forward diagonals. Only the first piece met on each counts, since
         // the bishop cannot see past it.
         for (int step : {-16, -18}) {
             const int sq = first_occupied(a.b, a.T, step);
             if (sq != 0 && a.b.occupant(sq) == kSecondOcc && rank_of(sq) <= 4) return true;
         }
         return false;
     }},
    {"809",
     [](advice& a) {
         // The piece is given up behind the king: the exchange on T loses material, and the king
         // on rank 2 steps back to take it.
         return a.phase > 80 && a.V > 1000 && rank_of(a.T) == 1 && a.K2 != 0 && rank_of(a.K2) == 2 &&
                a.lands_on_T(1) && !is_drop(a.R[1]) && move_kind(a.R[1]) == KING && a.see_bm() < 0;
     }},
    {"101",
     [](advice& a) {
         const int above = a.T - 17;
         return a.drop_of(PAWN) && rank_of(a.T) <= 4 && a.on_board(above) && a.b.occupant(above) == kSecondOcc &&
                a.b.kind_at(above) != PAWN && a.b.kind_at(above) != TOKIN && !a.human_defends(a.T) && a.see_bm() < 0;
     }},
    {"808",
     [](advice& a) {
         // Shares its conditions with the next rule up to the reply, which takes the pawn. Here
         // the human's next move goes elsewhere; in "108" it retakes on T.
         return a.phase < 40 && !a.capture && no_hand_but_bishops(a.b) && a.board_move_of(PAWN) && a.R.size() >= 3 &&
                a.lands_on_T(1) && !a.lands_on_T(2);
     }},
    {"108",
     [](advice& a) {
         return a.phase < 40 && !a.capture && no_hand_but_bishops(a.b) && a.board_move_of(PAWN) && a.R.size() >= 3 &&
                a.lands_on_T(1) && a.lands_on_T(2) && move_kind(a.R[2]) >= 5;
     }},
    {"801",
     [](advice& a) {
         return a.phase > 80 && a.V > 0 && a.board_move_of(KING) && !a.capture &&
                a.b.count_attackers(a.F, SECOND) == 0 && king_safe_around(a);
     }},
    {"803",
     [](advice& a) {
         // The dropped pawn itself must promote on the human's next move, which is why R[2] has to
         // start from T. The king sits in a corner: with it on 1-1, a pawn on file 4, 5 or 6
         // qualifies.
         if (!a.drop_of(PAWN) || a.R.size() < 3 || move_from(a.R[2]) != a.T || !move_promotes(a.R[2])) return false;
         if (a.K2 == 0 || rank_of(a.K2) != 1 || (file_of(a.K2) != 1 && file_of(a.K2) != 9)) return false;
         const int d = std::abs(file_of(a.T) - file_of(a.K2));
         return d >= 3 && d <= 5;
     }},
    {"102",
     [](advice& a) {
         if (a.V <= 99900) return false;
         // The mate test takes a board it may change, and later rules still need this one, so it
         // gets a copy. The score test comes first, which keeps the search away from ordinary
         // positions.
         shogiban copy(a.b);
         return a.c.has_mate ? a.c.has_mate(copy) : default_has_mate(copy);
     }},
    {"105",
     [](advice& a) {
         const int f = file_of(a.T), r = rank_of(a.T);
         return a.V >= 301 && a.board_move_of(PAWN) && !a.capture && (f == 1 || f == 9) && (r == 4 || r == 5) &&
                a.see_bm() < 0;
     }},
    {"107",
     [](advice& a) {
         if (is_null_move(a.lm) || move_to(a.lm) == a.T) return false;
         // Adding 17 gives the square just behind the piece that moved last, from the human's
         // view. A pawn there could take that piece, yet bm goes somewhere else.
         const int below = move_to(a.lm) + 17;
         return a.holds(below, kFirstOcc, PAWN) && a.b.count_attack_entries(below, SECOND) == 0;
     }},
    {"505", [](advice& a) { return a.V > 500 && !a.capture && a.see_bm() < -300; }},
    {"103", [](advice& a) { return a.phase >= 31 && a.phase <= 79 && threat_rule(a); }},
}};

}  // namespace

void SpeakAfterMove(const commentary_context& c) {
    if (!c.board || c.line.size() < 2) return;
    shogiban b(*c.board);
    // The human is on move here, so a second player to move means that the board, the line and the
    // last move all have to be turned.
    const bool turned = b.side() == SECOND;
    if (turned) RotateBoard(b);
    // Taken from the original board, since after the turn b always has the first player on move,
    // while c.value still follows the real sides.
    const int human = c.board->side();
    advice a{c, b, {}, 0, 0, 0, 0, 0, 0, 0, 0, false, false, false};
    // The first entry of the line is skipped; the second is the move to be played on this board.
    for (std::size_t i = 1; i < c.line.size(); ++i) a.R.push_back(turned ? RotateMove(c.line[i]) : move_body(c.line[i]));
    a.bm = a.R[0];
    a.lm = turned ? RotateMove(c.last_move) : move_body(c.last_move);
    a.V = from_side(c.value, human);
    // Rules play bm on the board and read its squares, so a line that does not belong to this
    // position has to stop here.
    if (!b.is_legal(a.bm)) {
        DebugLog() << "error: bm is not a legal move!" << std::endl;
        return;
    }
    a.phase = phase_of(b);
    a.T = move_to(a.bm);
    a.F = move_from(a.bm);
    a.drop = is_drop(a.bm);
    a.K1 = b.king_square(FIRST);
    a.K2 = b.king_square(SECOND);
    a.capture = b.occupant(a.T) == kSecondOcc;
    a.edge = file_of(a.T) == 1 || file_of(a.T) == 9;
    for (const advice_rule& rule : kAdviceRules)
        if (rule.holds(a) && PlayCharacterClip(c, rule.clip, true)) return;
}

void SpeakGameEnd(const commentary_context& c) {
    if (!c.record) return;
    const int human = c.first_is_human ? FIRST : SECOND;
    struct entry {
        std::string text, expected;
        int value;
    };
    std::vector<entry> records;
    int leading = 1;  // none yet
    const kifu_node* before = &c.record->root();
    // before trails one node behind, result nodes and skipped moves included, so it is the move
    // directly in front of n.
    for (const kifu_node* n = before->next(); n; before = n, n = n->next()) {
        if (n->kind == node_result) continue;
        const int mover = contains(n->notation, "▲") ? FIRST : SECOND;
        const int e = n->evals[0].value;
        // A reply without a value (a book move) says nothing about the game.
        if (mover == human || e == kifu_no_value) continue;
        // A later crossing of 1000 replaces an earlier one, so the side that last had a clear lead
        // is taken as the winner.
        if (e > 1000) leading = FIRST;
        if (e < -1000) leading = SECOND;
        // Each record joins the human's move, the score of the answer to it, and the move the
        // opponent expects next. That expectation belongs to the human's move in the following
        // record.
        records.push_back({before->notation, n->evals[0].pv.empty() ? std::string() : n->evals[0].pv.front(),
                           from_side(e, human)});
    }
    if (leading == 1 || records.size() < 2) return;

    // Maps a score to a winning chance between 0 and 1, so that changes in a close game weigh
    // more. From 0 to 1000 the chance rises by 0.231, from 2000 to 3000 only by 0.071.
    const auto w = [](int v) { return 1.0 / (1.0 + std::exp(-v / 1000.0)); };
    std::string square, good, bad;
    int best = -9999, worst = -9999, highest = -9999, lowest = 9999, swing = 0, good_index = 0, bad_index = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const int v = records[i].value, pv = records[i - 1].value;
        const std::string& text = records[i].text;
        const bool same = contains(text, "同");
        // The destination: the two characters after the side mark.
        if (!same) {
            std::size_t start = 0, count = 0, end = 0;
            for (std::size_t k = 0; k <= text.size(); ++k) {
                // Counts UTF-8 characters by skipping continuation bytes. In "▲７六歩" the second
                // character starts at byte 3 and the fourth at byte 9, so the six bytes between
                // them, "７六", are the destination.
                if (k == text.size() || (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
                    if (count == 1) start = k;
                    if (count == 3) end = k;
                    ++count;
                }
            }
            square = count > 3 ? text.substr(start, end - start) : std::string();
        }
        highest = std::max(highest, v);
        lowest = std::min(lowest, v);
        // Follows a game that changes hands: 1200, then -1500, then 1100 takes swing through 1 and
        // 2 to 3. The steps must come in this order.
        if (swing == 0 && v > 1000) swing = 1;
        else if (swing == 1 && v < -1000) swing = 2;
        else if (swing == 2 && v > 1000) swing = 3;
        const int g = static_cast<int>(1000 * (w(v) - w(pv)));
        // Moves that reach 10000 or more are not candidates, nor are moves written as "同", whose
        // text names no square.
        if (g > best && v < 10000 && !same) {
            good = text;
            best = g;
            good_index = static_cast<int>(i);
        }
        // Being behind again wipes out the earlier find, so the praised move comes from after the
        // last time the human stood below 0.
        if (v < 0) {
            good.clear();
            best = -9999;
        }
        const int b = static_cast<int>(1000 * (w(pv) - w(v)));
        // A move that the opponent's line had expected is not blamed, even if the score fell after
        // it.
        if (b > worst && text != records[i - 1].expected && v > -10000) {
            bad = same ? square + text : text;
            worst = b;
            bad_index = static_cast<int>(i);
        }
        // The mirror of the reset above: only a mistake made after the human was last ahead is
        // kept.
        if (v > 0) {
            bad.clear();
            worst = -9999;
        }
    }
    if (leading == human) {
        if (good.empty()) return;
        // The deepest deficit decides before the move's place in the game does: a lowest score of
        // -900 gives kWonFromWorse. good_index counts records, one for each scored reply, and not
        // plies.
        const named_clip& clip = swing == 3          ? kWonSeesaw
                                 : lowest < -1500    ? kWonFromLost
                                 : lowest < -700     ? kWonFromWorse
                                 : lowest < -200     ? kWonFromBehind
                                 : good_index < 15   ? kWonEarly
                                                     : kWonLate;
        SpeakClipWithMove(c, clip.name, good);
    } else {
        if (bad.empty()) return;
        // The same ladder for a lost game, read from the highest score: 800 gives kLostFromBetter.
        const named_clip& clip = highest > 1500   ? kLostFromWon
                                 : highest > 700  ? kLostFromBetter
                                 : highest > 200  ? kLostFromAhead
                                 : bad_index < 15 ? kLostEarly
                                                  : kLostLate;
        SpeakClipWithMove(c, clip.name, bad);
    }
}

std::vector<std::string> CommentClipNames() {
    std::vector<std::string> names;
    for (const opening_row& row : kOpenings) names.push_back(row.clip);
    for (const advice_rule& rule : kAdviceRules) names.push_back(rule.clip);
    // Kinds without a hint have an empty entry, which is no clip name.
    for (const char* clip : kHintClips)
        if (*clip) names.push_back(clip);
    for (int i = 0; i < kPraiseCount; ++i) {
        char clip[16];
        // Must use the same format as the random draw in SpeakAfterEngineMove, or the names would
        // not match.
        std::snprintf(clip, sizeof clip, "%03d", kFirstPraise + i);
        names.push_back(clip);
    }
    for (const named_clip& clip : kNamedClips) {
        if (!clip.with_move) {
            names.push_back(clip.name);
            continue;
        }
        names.push_back(std::string(clip.name) + "a");
        names.push_back(std::string(clip.name) + "b");
    }
    return names;
}
