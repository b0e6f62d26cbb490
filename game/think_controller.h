#pragma once
// The one object between the board view and the engine: it owns the engine, the game board, the game record
// and the two clocks, knows who plays each side, and runs at most one worker thread (the think thread here).
// Every operation but ThinkMain runs on the GUI thread; the view hears of results through posted messages.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shogiban.h"
#include "game/engine_turn.h"
#include "game/game_clock.h"
#include "game/game_setup.h"
#include "game/play_style.h"
#include "game/view_mode.h"
#include "platform/gui/window_messages.h"
#include "records/kifu_tree.h"
#include "search/analysis_cache.h"
#include "book/joseki_archive.h"
#include "learn/learn.h"
#include "mate/dfpn.h"
#include "search/searcher.h"

class ComputerSettings;
class joban_hash;
class l_thread;

// The think-time timer on the view window.
constexpr unsigned TIMER_THINK_LIMIT = 49989;
class ThinkController;
// The callback of the think-time timer: raises the controller's stop byte and does nothing else.
void ThinkLimitTimerProc(ThinkController& controller);

// What the controller reads of the view that owns it. The view changes these only while no worker runs.
struct ThinkViewState {
    ViewMode view_mode = ViewMode::game_running;
    bool dojo = false;             // seven-game challenge, opening dojo, mate-problem dojo
    int dojo_opponent = 0;         // the professional index of the dojo state
    bool rated = false;            // rated games and the next-move battle
    bool next_move_battle = false;
    bool master_dojo_mate = false;
    bool branching = false;        // [kifu] "bunki": a restart keeps the following moves as a line
    std::string user_book;         // the user's book, book choice 0 of a play style
    // A character game: the character's play style, taken by the think and ponder threads in place of the
    // stored section of its side, which stays the user's own.
    bool character_game = false;
    PlayStyle character_style = PlayStyle(0);
};

// Where the controller finds its files and settings.
struct ThinkEnvironment {
    hwnd view = hwnd::none;               // receives UM_THINK_DONE, UM_MOVE_MADE, UM_GAME_OVER and the timer
    std::string program_folder;           // ends with '/' (empty: GetProgramFolder); books and archive
    std::string ini_path;                 // "user.ini": the play styles of [kifuu1] and [kifuu2]
    const ComputerSettings* settings = nullptr;  // [computer]; null: the defaults
    const ThinkViewState* view_state = nullptr;  // null: a running game with no mode flags
    std::uint32_t table_entries = 0;      // transposition-table size; 0 sizes it from the installed memory
    const time_source* clock_source = nullptr;   // null: the monotonic clock
    std::function<void()> before_thread_start;   // called before each try to start a worker (tests fail it)
};

// How many times a worker thread is tried before the start is given up.
constexpr int kThreadStartTries = 3;

// The record of a position after a move of one side (Searcher::store_game_history reads them too).
using position_record = game_position_record;

// Walks back from a node along the parent links, the node itself counting as the first of `count`: the node
// count - 1 parent steps up. Null when the walk leaves the record before that.
const kifu_node* WalkBackNodes(const kifu_node* node, int count);

// The repetition guard's test on one side's history: the record `from_end` from the end (1 the last) has the
// board of `current` but a different hand, and the hand of `current` is smaller for the side `side_word` to
// move. False when the history is shorter.
bool RepetitionLosesMaterial(const std::vector<position_record>& history, int from_end, const position_key& current,
                             int side_word);

class ThinkController {
public:
    static constexpr int kPredictions = 20;
    static constexpr const char* kNoJosekiComment = "no_last_joseki_str";

    // Builds the engine (loading its weights; std::bad_alloc when its tables do not fit), the start position,
    // an even-game record and idle state; loads the learning store and opens the archive book when present.
    explicit ThinkController(const ThinkEnvironment& env);
    // Saves the learning store, kills the think-time timer, stops and joins a running worker.
    ~ThinkController();
    ThinkController(const ThinkController&) = delete;
    ThinkController& operator=(const ThinkController&) = delete;

    // New game from handicap setup 0..9 or the editing layouts 11 (mate problem) and 12 (all in the box), or
    // (10) a restart from the shown position; keep_position with 10 cuts the record after the current node
    // unless branching keeps the following moves. Clears busy.
    void Reset(int handicap, bool keep_position);
    // The end of board editing: the board and a new record (handicap code from the setup, no moves) take the
    // 40 pieces with `side` to move; the root is the current node, flagged when it starts in check. False,
    // changing nothing, while a worker runs or when the pieces are not the standard set.
    bool StartFromPosition(const piece_list& pieces, int side);
    // Copies a set-up into the controller: names, kinds, strengths, masks, books, clocks, flags, threads.
    void SetPlayers(const GameSetup& setup);
    // Fills a set-up from the controller (player books are left as they are; a clock in its consideration
    // phase reports byo-yomi 60).
    void GetPlayers(GameSetup& setup) const;

    // Starts the turn of the side to move. False when busy, or when the think thread could not be started
    // after kThreadStartTries tries (a message box says so; the turn is not started).
    bool StartThink(int max_ms, const joban_hash* hash = nullptr);
    // Starts a turn answered from an answer record or the check-reply solver, without a thread. False when busy.
    bool PlayGivenMove(kifu_tree* answer);
    // Ends the engine's turn after UM_THINK_DONE: joins the worker, makes the move. False when not busy.
    bool OnThinkDone();
    // Ends the turn with the opponent's move (or resignation); UM_MOVE_MADE (or UM_GAME_OVER) follows. False when
    // not busy. For the remote link's moves, which arrive on the clock timer.
    bool OnOpponentMove(move_word move, bool resign);
    // Ends the turn with the user's move made on the GUI thread and makes it at once, posting nothing: the caller
    // goes on with the next turn. Returns whether the side now to move is mated; nothing (no change) when not
    // busy.
    std::optional<bool> MakeUserMove(move_word move);
    // Ends the turn without a move.
    void AbortThink();
    // Makes a node of the record the current node and the board its position (the view's navigation before a
    // restart from the shown position). False, changing nothing, when the position does not set up.
    bool GotoNode(kifu_node* node);
    // The same with the node's position given (a walk along the record that plays each move keeps it), so the
    // moves from the root are not played again.
    bool GotoNode(kifu_node* node, const kifu_position& position);
    // Appends a result (or other non-move) node after the current node as its selected child and makes it the
    // current node; the board stays.
    void AppendResult(const kifu_node_data& data) { current_ = current_->add_child(data, true); }
    // Changes who plays a side (side index) without touching the clocks (ココセ hands a move to the user).
    void SetPlayerKind(int index, int kind) { player_kind_[index] = kind; }
    // Makes the first move of a line on the board and appends it to the record as the current node.
    void ApplyMove(const std::vector<move_word>& line);
    // The notation texts of a line from the position after `node` (null: the current node), the node's move
    // being the previous move. An empty line leaves texts as they are.
    void BuildPV(const std::vector<move_word>& line, std::vector<std::string>& texts, const kifu_node* node = nullptr);

    // The think thread's body (public for the thread entry); posts UM_THINK_DONE when done.
    void ThinkMain();

    // What the ponder thread leaves: prediction i (0..19) with its answer line and value.
    void StorePrediction(int i, move_word move, const std::vector<move_word>& line, int value);
    // The move whose answer the ponder thread was searching when it was stopped.
    void SetMoveBeingPondered(move_word move) { pondering_move_ = move; }

    // The book in use.
    joseki_file& GetBook() { return searcher_.joseki_file(); }
    // The engine itself, for work that needs its tables while no search runs (problem making).
    Searcher& GetSearcher() { return searcher_; }
    // The move of the current node (0 for none).
    move_word LastMove() const { return current_->engine_move(); }
    // The notation of the chosen line.
    void GetPV(std::vector<std::string>& texts) { BuildPV(line_, texts); }
    // A copy of the clock of a side value (0, -1), and its replacement.
    GameClock GetClock(int side) const { return clocks_[side_index(side)]; }
    void SetClock(int side, const GameClock& clock) { clocks_[side_index(side)] = clock; }
    // Ends and recomputes a side's turn on its clock (GameClock::Stop and Update with mode 0).
    void StopClock(int side) { clocks_[side_index(side)].Stop(); }
    void UpdateClock(int side) { clocks_[side_index(side)].Update(GameClock::kTruncate); }
    // After an engine was made to move at once on time: the side's exhausted units count as none left.
    void ClearClockOverrun(int side) { clocks_[side_index(side)].ClearOverrun(); }
    // The remaining seconds of the side to move's clock (99999 untimed).
    int RemainingSeconds() const { return clocks_[side_index(board_.side())].RemainingSeconds(); }
    // A copy of the style key the game starter gave.
    std::string GetStyleKey() const { return style_key_; }
    // Game viewing shows records without a play style: it empties the key.
    void SetStyleKey(const std::string& key) { style_key_ = key; }
    // The last book comment of the side not to move, or "no_last_joseki_str".
    std::string LastJosekiComment() const;

    // The book in use (the engine's one book file; the GUI thread only, while no worker uses it).
    // Closes the book in use.
    void CloseCurrentBook();
    // Opens a book read-only. False when it does not open or a book is open already.
    bool OpenCurrentBook(const std::string& path);
    // Closes the book in use and opens the given one read-only. False when it does not open.
    bool ReopenCurrentBook(const std::string& path);
    // Reopens the book in use read-only or for update. False when none is open or it does not reopen.
    bool ReopenBookReadOnly();
    bool ReopenBookWritable();
    // The file name of the book in use (empty when none was opened) and whether it is open for update.
    std::string CurrentBookName();
    bool IsBookWritable();
    // Closes the book in use, copies the source to the new name and opens the copy read-only. False when
    // the copy fails (same names, unreadable source, short write); then no book is left open.
    bool CopyCurrentBook(const std::string& new_path, const std::string& source_path);
    // Copies one book file to another, leaving the book in use alone. False when the copy fails.
    bool CopyBookFile(const std::string& source_path, const std::string& destination_path);

    // Judges an entering-king declaration on the game board: 1 the first player to move may declare, 2 the
    // second player to move may declare, 0 otherwise (see judge_jishogi).
    int JudgeJishogi() const;

    // Starts a mate search of the game board for `attacker` (side value) on the worker thread: the
    // shortest mate, or else df-pn. With the previous solution line, one more position of it (the latest not yet
    // avoided) is stored as holding no mate, so another solution is found; without it the avoided positions
    // are forgotten. False when busy or the thread could not be started.
    bool StartMateSearch(int attacker, bool shortest, const std::vector<move_word>* previous_line = nullptr);
    // The mate thread's body (public for the thread entry); posts UM_MATE_RESULT when done.
    void MateMain();
    // Ends the mate search (joining the thread): -1 when none runs, 0 when no mate was proved, else the mate
    // length with the sequence in `moves`, its two-column text in `text` and the attacker in `attacker`.
    int OnMateResult(std::string& text, std::vector<move_word>& moves, int& attacker);
    // The positions a series of another-solution requests has marked as holding no mate.
    const std::vector<position_key>& avoided_positions() const { return avoided_; }

    // The ponder thread's body (public for the thread entry): on the human's turn, predicts up to 20 moves
    // of the human, each different from the earlier ones, and searches the engine's answer to each. Posts
    // nothing; the predictions are read by the next think. Nothing is predicted in a teaching game or with
    // the master-dojo mate flag.
    void PonderMain();
    // Prediction i (0..19): the predicted move (0 when empty) and the move whose answer was being searched
    // when pondering was stopped.
    move_word predicted_move(int i) const { return predicted_moves_[i]; }
    const std::vector<move_word>& predicted_line(int i) const { return predicted_lines_[i]; }
    int predicted_value(int i) const { return predicted_values_[i]; }
    move_word move_being_pondered() const { return pondering_move_; }

    // Starts the consideration analysis of the game board on the worker thread (below-normal priority); its
    // candidates go to kento_table::instance(). False when busy or the thread could not be started.
    bool StartAnalysis();
    // Stops the analysis and joins its thread. False when none runs.
    bool StopAnalysis();
    // Empties the analysis cache (the view does so when consideration mode starts).
    void ClearPositionTable();
    // The analysis thread's body (public for the thread entry): deepens 4, 6, ... 34 plies, listing up to the
    // wanted number of candidates per depth, and stores the table in the analysis cache when it ends.
    void AnalysisMain();
    // The per-position analyses kept across restarts.
    analysis_cache& position_table() { return *analyses_; }

    // The controller's state as the view and the tests read it between turns: the game board, the record and
    // its current node, the turn flags, the chosen line with its value, and per side index the strength,
    // player kind and position history.
    const shogiban& board() const { return board_; }
    kifu_tree& record() { return record_; }
    kifu_node* current_node() const { return current_; }
    bool busy() const { return busy_; }
    bool teaching() const { return teaching_; }
    bool resign_flag() const { return resign_; }
    int winner() const { return winner_; }
    int think_limit_ms() const { return think_limit_ms_; }
    int side_index_of_turn() const { return turn_; }
    int value() const { return value_; }
    // What the last mate search's answer says of its mate (claim_of).
    mate_claim mate_claimed() const { return claim_of(value_, mate_known_, mate_proved_); }
    const std::vector<move_word>& chosen_line() const { return line_; }
    double strength(int index) const { return strength_[index]; }
    int player_kind(int index) const { return player_kind_[index]; }
    const std::vector<position_record>& history(int index) const { return history_[index]; }
    // The move the repetition guard of the last think forbade (0 when none).
    move_word last_forbidden_move() const { return last_forbidden_; }

private:
    bool StartWorker(bool below_normal, void (ThinkController::*body)() = &ThinkController::ThinkMain);
    void JoinWorker();
    void PostResult();
    // The turn's result move (line_'s first) into the record; returns whether it mates.
    bool MakeResultMove();
    // Stops the mover's clock and the pondering thread and takes `move` as the turn's result.
    void EndTurnWith(move_word move, bool resign);
    void OpenBook(const std::string& path);
    // Adds the current position's result to the learning store at a level.
    void Learn(int level, int value, move_word move);
    TurnContext Context(int side_index) const;
    // The repetition guard on the board (the engine to move): when the other side's position from_end records
    // back repeats this board with more material for it, the engine's own move that led there (the node
    // from_end + 1 back) is forbidden and returned; else 0.
    move_word ForbidRepetitionLoss(int from_end);
    // The engine's checks that return to a position of the game after an unbroken series of its checks are
    // forbidden (the search holds the game's positions as draws, but such a cycle loses for the checking side),
    // as long as some legal move stays allowed.
    void ForbidPerpetualCheck();
    // The game history the search is given for side s: its positions after its own moves, then the board
    // (the root), which store_game_history takes as the newest record and keeps out of the table.
    void StoreGameHistory(int s);
    int SideWord() const { return board_.side(); }

    ThinkEnvironment env_;
    ThinkViewState default_view_;
    Searcher searcher_;
    shogiban board_;
    kifu_tree record_;
    kifu_node* current_ = nullptr;
    std::unique_ptr<l_thread> worker_;
    bool ponder_ = false;
    bool teaching_ = false;
    std::string style_key_;
    bool busy_ = false;
    std::array<int, 2> player_kind_{1, 0};
    std::array<int, 2> player_book_{};
    std::array<double, 2> strength_{};
    std::array<int, 2> opening_mask_{};
    int turn_ = 0;
    std::vector<move_word> line_;
    int value_ = 0;
    mate_length mate_known_ = mate_length::line_only;
    int mate_proved_ = -1;
    bool resign_ = false;
    int winner_ = -1;
    bool result_known_ = false;
    int think_limit_ms_ = 0;
    std::array<std::vector<position_record>, 2> history_;
    std::array<std::vector<std::string>, 2> book_comments_;
    std::array<move_word, kPredictions> predicted_moves_{};
    std::array<std::vector<move_word>, kPredictions> predicted_lines_;
    std::array<int, kPredictions> predicted_values_{};
    move_word pondering_move_ = 0;
    std::array<GameClock, 2> clocks_;
    learn learn_;
    joseki_archive archive_;
    move_word last_forbidden_ = 0;
    int mate_attacker_ = 0;
    bool mate_shortest_ = false;
    std::vector<position_key> avoided_;
    std::unique_ptr<analysis_cache> analyses_ = std::make_unique<analysis_cache>();
};
