#include "game/think_controller.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "core/movegen.h"
#include "game/engine_turn.h"
#include "game/levels.h"
#include "game/play_style.h"
#include "game/repetition.h"
#include "game/settings.h"
#include "game/turn_rules.h"
#include "platform/debug_log.h"
#include "platform/errors.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "platform/threads.h"
#include "records/notation.h"
#include "book/joban_hash.h"
#include "mate/mate_solver.h"
#include "mate/short_mates.h"

namespace {

constexpr const char* kThreadStartFailed =
    "スレッドの起動に失敗しました。システムリソースが不足している可能性があります。\n"
    "他のアプリケーション、常駐ソフト等を終了させてください。";
constexpr const char* kThreadErrorText = "スレッド生成に失敗しました\n並列度が高すぎるかメモリが不足している可能性があります";
constexpr const char* kAllocErrorText = "メモリ不足です\n並列度が高すぎる可能性があります";
constexpr const char* kLowMemoryText =
    "メモリ不足のため本来の性能が発揮できない可能性があります\n同時に起動しているソフトを減らすことなどを検討してください";

// A worker thread running one function.
class worker_thread final : public l_thread {
public:
    worker_thread(bool below_normal, ThinkController& owner, void (ThinkController::*body)())
        : l_thread(below_normal), owner_(owner), body_(body) {}

protected:
    void run() override {
        // The think thread's entry: engine failures are shown and nothing is posted.
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        try {
            (owner_.*body_)();
        } catch (const l_thread_error&) {
            message_box(kThreadErrorText);
        } catch (const alloc_error&) {
            message_box(kAllocErrorText);
        }
    }

private:
    ThinkController& owner_;
    void (ThinkController::*body_)();
};

bool both_kings_on_board(const shogiban& board) { return board.king_square(FIRST) != 0 && board.king_square(SECOND) != 0; }

std::vector<move_word> to_vector(const move_list& list) {
    std::vector<move_word> out;
    for (const auto* p = list.first(); p != list.sentinel(); p = p->next) out.push_back(p->move);
    return out;
}

position_record record_of(const position_key& key) { return position_record{key.low, key.high, key.hand, 0}; }

}  // namespace

void ThinkLimitTimerProc(ThinkController& controller) { controller.GetSearcher().control().stop.raise(); }

const kifu_node* WalkBackNodes(const kifu_node* node, int count) {
    for (int i = 1; i < count && node != nullptr; ++i) node = node->prev();
    return node;
}

bool RepetitionLosesMaterial(const std::vector<position_record>& history, int from_end, const position_key& current,
                             int side_word) {
    if (from_end < 1 || static_cast<int>(history.size()) < from_end) return false;
    const position_record& r = history[history.size() - from_end];
    if (r.key_low != current.low || r.key_high != current.high || r.hand == current.hand) return false;
    return current.compare_hand(position_key{r.key_low, r.key_high, r.hand}) == ~side_word;
}

ThinkController::ThinkController(const ThinkEnvironment& env)
    : env_(env), searcher_(env.table_entries), clocks_{GameClock(env.clock_source), GameClock(env.clock_source)} {
    if (env_.view_state == nullptr) env_.view_state = &default_view_;
    if (env_.program_folder.empty()) env_.program_folder = GetProgramFolder();
    record_.reset(handicap_setup(0), FIRST);
    current_ = &record_.root();
    learn_.load();
    archive_.open(env_.program_folder + "archive.hji");  // a missing archive only leaves it closed
    if (searcher_.trans_table().size() < 1000000) message_box(kLowMemoryText, app_title, MB_OK | MB_ICONWARNING);
}

ThinkController::~ThinkController() {
    learn_.save();
    kill_timer(env_.view, TIMER_THINK_LIMIT);
    if (worker_) {
        searcher_.control().stop.raise();
        worker_->join();
        worker_.reset();
    }
    archive_.close();
}

void ThinkController::Reset(int handicap, bool keep_position) {
    // A think still running is stopped first: the stop byte cleared under it would leave it searching.
    JoinWorker();
    searcher_.control().stop.clear();
    busy_ = false;
    for (int i = 0; i < 2; ++i) {
        history_[i].clear();
        book_comments_[i].clear();
    }
    searcher_.new_game();
    pondering_move_ = 0;
    for (auto& c : clocks_) c.Reset();
    line_.clear();
    value_ = 0;
    resign_ = false;
    winner_ = -1;
    predicted_moves_.fill(0);
    predicted_values_.fill(0);
    last_forbidden_ = 0;
    const ThinkViewState& view = *env_.view_state;
    if (handicap != GameSetup::kKeepPosition) {
        const int code = std::clamp(handicap, 0, layout_all_in_box);
        const int side = code == 0 ? FIRST : SECOND;  // the stronger side of a handicap game moves first
        const kifu_piece_list setup = handicap_setup(code);
        set_up_engine_board(board_, setup, side);
        record_.cut_after(&record_.root());
        record_.reset(setup, side);
        current_ = &record_.root();
        const position_key& key = board_.key();
        current_->key = {key.low, key.high, key.hand};
    } else if (keep_position) {
        if (current_->kind == node_result && current_->prev() != nullptr) current_ = current_->prev();
        const bool keep_following = view.view_mode != ViewMode::book_edit && !current_->children().empty() &&
                                    (view.branching || view.view_mode == ViewMode::consideration);
        if (!keep_following) record_.cut_after(current_);
    }
    if (board_.in_check()) current_->check = 1;
}

bool ThinkController::StartFromPosition(const piece_list& pieces, int side) {
    if (busy_ || worker_) return false;
    if (!set_up_engine_board(board_, pieces, side)) return false;
    record_.cut_after(&record_.root());
    record_.reset(pieces, side);
    current_ = &record_.root();
    const position_key& key = board_.key();
    current_->key = {key.low, key.high, key.hand};
    if (board_.in_check()) current_->check = 1;
    return true;
}

void ThinkController::SetPlayers(const GameSetup& setup) {
    record_.handicap = setup.handicap;
    record_.first_name = setup.name[0];
    record_.second_name = setup.name[1];
    for (int i = 0; i < 2; ++i) {
        player_kind_[i] = setup.player_kind[i];
        strength_[i] = setup.strength[i];
        opening_mask_[i] = setup.opening_mask[i];
        player_book_[i] = setup.player_book[i];
        clocks_[i].Init(setup.main_time[i], setup.byoyomi[i], setup.consideration[i]);
    }
    ponder_ = setup.ponder;
    teaching_ = setup.teaching;
    style_key_ = setup.style_key;
    searcher_.control().set_worker_count(SearchThreadCount(setup.search_threads));
}

void ThinkController::GetPlayers(GameSetup& setup) const {
    setup.handicap = record_.handicap;
    setup.name = {record_.first_name, record_.second_name};
    for (int i = 0; i < 2; ++i) {
        setup.player_kind[i] = player_kind_[i];
        setup.strength[i] = strength_[i];
        setup.opening_mask[i] = opening_mask_[i];
        setup.main_time[i] = clocks_[i].main_time();
        setup.byoyomi[i] = clocks_[i].ByoyomiSeconds();
        setup.consideration[i] = clocks_[i].consideration_count();
    }
    setup.ponder = ponder_;
    setup.teaching = teaching_;
    setup.style_key = style_key_;
    setup.search_threads = searcher_.control().worker_count();
}

bool ThinkController::StartWorker(bool below_normal, void (ThinkController::*body)()) {
    // A worker that a turn's end left running is stopped before its place is taken: replacing it would wait for
    // it with the stop byte already cleared for the new turn, and on this thread, which delivers the timer that
    // would stop it.
    JoinWorker();
    // A failed start is reported and tried again a few times, then given up (never an endless loop).
    for (int attempt = 0; attempt < kThreadStartTries; ++attempt) {
        try {
            if (env_.before_thread_start) env_.before_thread_start();
            worker_ = std::make_unique<worker_thread>(below_normal, *this, body);
            worker_->resume();
            return true;
        } catch (const l_thread_error&) {
            message_box(kThreadStartFailed);
        } catch (const std::system_error&) {
            message_box(kThreadStartFailed);
        }
    }
    return false;
}

void ThinkController::JoinWorker() {
    if (!worker_) return;
    searcher_.control().stop.raise();
    worker_->join();
    worker_.reset();
    searcher_.control().stop.clear();
}

bool ThinkController::StartThink(int max_ms, const joban_hash* hash) {
    if (busy_) return false;
    busy_ = true;
    searcher_.control().stop.clear();
    turn_ = side_index(board_.side());
    resign_ = false;
    line_.assign(1, 0);
    value_ = 0;
    clocks_[turn_].Start();
    result_known_ = false;

    move_word hash_move = 0;
    bool has_hash_move = false;
    if (hash != nullptr) {
        move_value_list moves;
        if (hash->list_moves(board_.key(), moves) && !moves.empty()) {
            hash_move = moves.first()->move;
            has_hash_move = true;
        }
    }
    if (has_hash_move) {
        result_known_ = true;
        if (player_kind_[turn_] == GameSetup::kHuman) return true;
        line_.assign(1, hash_move);
        resign_ = is_null_move(hash_move);
        post_message(env_.view, UM_THINK_DONE, turn_, 0);
        return true;
    }
    if (player_kind_[turn_] == GameSetup::kHuman) {
        // The engine ponders on the human's turn when asked to; a failed start only loses the predictions.
        if (ponder_) StartWorker(false, &ThinkController::PonderMain);
        return true;
    }
    think_limit_ms_ = ThinkLimitMs(RemainingSeconds(), max_ms);
    set_timer(env_.view, TIMER_THINK_LIMIT, static_cast<unsigned>(think_limit_ms_));
    const bool human_plays = player_kind_[0] == GameSetup::kHuman || player_kind_[1] == GameSetup::kHuman;
    if (!StartWorker(!human_plays)) {
        kill_timer(env_.view, TIMER_THINK_LIMIT);
        clocks_[turn_].Pause();
        busy_ = false;
        return false;
    }
    return true;
}

void ThinkController::Learn(int level, int value, move_word move) {
    const position_key& key = board_.key();
    learn_.add(level, key.low, key.high, key.hand, value, move);
}

void ThinkController::OpenBook(const std::string& path) {
    joseki_file& book = searcher_.joseki_file();
    book.close();
    book.open(path, 0);  // a book that does not open leaves none in use: no book moves
    if (!book.journal_notice().empty()) DebugLog() << book.journal_notice() << std::endl;
}

move_word ThinkController::ForbidRepetitionLoss(int from_end) {
    // The history of the side not to move: its position from_end records back had this board.
    if (!RepetitionLosesMaterial(history_[1 - side_index(board_.side())], from_end, board_.key(), board_.side()))
        return 0;
    const kifu_node* own = WalkBackNodes(current_, from_end + 1);
    if (own == nullptr || own->kind != node_move) return 0;
    const move_word f = own->engine_move();
    DebugLog() << "同一局面駒損  禁止手　" << move_to_text(f) << std::endl;
    move_list one;
    one.push_back(f);
    searcher_.forbid_moves(board_, one);
    return f;
}

void ThinkController::ForbidPerpetualCheck() {
    if (!both_kings_on_board(board_)) return;  // no checks to repeat in a position without both kings
    std::vector<repetition_entry> line = RepetitionLine(record_, current_);
    move_list legal, forbidden;
    generate_legal_moves(board_, legal);
    for (const list_node& n : legal) {
        board_.do_move(n.move);
        if (board_.in_check()) {
            const position_key& key = board_.key();
            line.push_back({{key.low, key.high, key.hand}, true});
            if (ContinuesPerpetualCheck(line)) forbidden.push_back(n.move);
            line.pop_back();
        }
        board_.undo_move();
    }
    if (forbidden.empty() || forbidden.size() == legal.size()) return;
    for (const list_node& n : forbidden) DebugLog() << "連続王手の千日手  禁止手　" << move_to_text(n.move) << std::endl;
    searcher_.forbid_moves(board_, forbidden);
}

void ThinkController::StoreGameHistory(int s) {
    std::vector<position_record> records = history_[s];
    records.push_back(record_of(position_key::from_board(board_)));
    searcher_.store_game_history(-s, records, false);
}

TurnContext ThinkController::Context(int s) const {
    TurnContext turn;
    turn.player_book = player_book_[s];
    turn.teaching = teaching_;
    turn.human_plays = player_kind_[0] == GameSetup::kHuman || player_kind_[1] == GameSetup::kHuman;
    turn.joseki_max = env_.settings != nullptr ? env_.settings->GetJosekiMax() : 40;
    // Only whether the book still plays matters, so the count stops at its last ply: a think deep in a long
    // record does not walk the whole record.
    turn.ply = 0;
    for (const kifu_node* n = current_; n != nullptr && n != &record_.root() && turn.ply < turn.joseki_max;
         n = n->prev())
        ++turn.ply;
    return turn;
}

void ThinkController::ThinkMain() {
    const int s = turn_;
    const int w = board_.side();
    const ThinkViewState& view = *env_.view_state;
    const bool learning = env_.settings != nullptr ? env_.settings->learn.load() != 0 : true;
    const bool pondering = ponder_;
    // 1-2. The style of the side and its book.
    const PlayStyle style = TurnPlayStyle(view, -s, env_.ini_path);
    const std::string style_book = style.GetBookFileName(view.user_book);
    const TurnContext turn = Context(s);
    OpenBook(ThinkBookPath(view, turn, style_book, env_.program_folder));

    // 3. Level cut on short time.
    if (ApplyLevelCut(clocks_[s], player_kind_[s] == GameSetup::kComputer, strength_[s]))
        DebugLog() << "残り時間の不足により思考レベルを下げます" << std::endl;

    const move_word m = current_->engine_move();
    const move_word match = is_null_move(m) ? 0xffffffffu : m;
    move_list found;
    int v = 0;
    bool pondered = false;

    // 4. An answer prepared by pondering.
    for (int i = 0; i < kPredictions && !is_null_move(predicted_moves_[i]); ++i) {
        if (move_body(predicted_moves_[i]) != move_body(match)) continue;
        DebugLog() << "予想あたり!" << std::endl;
        for (move_word x : predicted_lines_[i]) found.push_back(x);
        v = predicted_values_[i];
        if (learning && style.IsDefaultStyle() && !found.empty())
            Learn(NearestLevel(strength_[s]), w == FIRST ? v : -v, found.first()->move);
        pondered = true;
        break;
    }
    if (!pondered) {
        if (move_body(pondering_move_) == move_body(match) && !is_null_move(pondering_move_)) {
            if (pondering) DebugLog() << "予想中の手" << std::endl;
        } else {
            if (pondering) DebugLog() << "予想はずれ" << std::endl;
            searcher_.new_search();
            if (learning && view.view_mode != ViewMode::next_move_hint)
                learn_.to_trans_table(board_.key(), searcher_.trans_table(), NearestLevel(strength_[s]));
        }

        // 5. Repetition guard: the engine's own move that led into a repetition in which it lost material.
        last_forbidden_ = ForbidRepetitionLoss(3);
        // 6. The game so far, then the checks that would carry on a perpetual check (their positions are in it).
        StoreGameHistory(s);
        ForbidPerpetualCheck();

        // 7. Budget; a teaching game plays weaker when ahead and stronger when behind.
        int budget = static_cast<int>(strength_[s]);
        if (teaching_) {
            move_list probe;
            const int tv = searcher_.search(board_, 1200, probe, 0, 0, 0, opening_mask_[s], true, true, nullptr, 0);
            const int x = std::clamp(static_cast<int>(0.1 * (w == FIRST ? tv : -tv)), -100, 100);
            budget = std::max(100, budget - x);
            searcher_.new_game();
        }
        // 8. Style weights and book probe.
        const std::array<int, 4> weights = TurnStyleWeights(view, turn, style);
        const bool probe = TurnProbesBook(view, turn);
        // 9. Search.
        v = searcher_.search(board_, budget, found, 0, 0, 0, opening_mask_[s], probe, true, weights.data(), m);
        if (teaching_ && budget < 1300 && !found.empty() && board_.is_legal(found.first()->move)) {
            const move_word f = found.first()->move;
            board_.do_move(f);
            move_list reply;
            int u = searcher_.search(board_, 1200, reply, 0, 0, 0, 0, true, true, nullptr, 0);
            if (!(v > 99997)) u = std::min(u, 99997);
            if (!(v < -99997)) u = std::max(u, -99997);
            board_.undo_move();
            if (!searcher_.control().stop.is_raised()) {
                v = u;
                found.clear();
                found.push_back(f);
                for (const auto* p = reply.first(); p != reply.sentinel(); p = p->next)
                    if (p->move != BOOK_MARKER) found.push_back(p->move);
            }
        }
        if (!searcher_.control().stop.is_raised() && !teaching_ && learning && style.IsDefaultStyle() && !found.empty())
            Learn(NearestLevel(budget), w == FIRST ? v : -v, found.first()->move);
    }

    // 10. Result and the resignation rule.
    // A pass inside a searched line ends what can be shown of it.
    line_ = to_vector(found);
    if (auto pass = std::find_if(line_.begin() + (line_.empty() ? 0 : 1), line_.end(), is_null_move); pass != line_.end())
        line_.erase(pass, line_.end());
    if (line_.empty()) line_.push_back(0);
    value_ = v;
    const move_word first = line_.front();
    bool resign = ResignsByMove(board_, first);
    const bool only_certain = board_.in_check() || teaching_ || view.next_move_battle;
    if (!resign && ResignsByValue(w == FIRST ? v : -v, only_certain)) resign = true;
    resign_ = resign;

    // 11. Report.
    if (!resign) DebugLog() << (teaching_ ? "指導手は " : "最善手は ") << move_to_text(first) << std::endl << std::endl;
    // 12. The style's book again; engines of different strengths do not share a table.
    OpenBook(style_book.empty() ? env_.program_folder + "original.hjs" : style_book);
    if (player_kind_[0] == GameSetup::kComputer && player_kind_[1] == GameSetup::kComputer &&
        strength_[0] != strength_[1])
        searcher_.new_game();
    post_message(env_.view, UM_THINK_DONE, s, 0);
}

bool ThinkController::OnThinkDone() {
    if (!busy_) return false;
    clocks_[turn_].Stop();
    kill_timer(env_.view, TIMER_THINK_LIMIT);
    if (result_known_) result_known_ = false;
    else JoinWorker();
    PostResult();
    std::vector<move_word> expected = line_;
    if (!resign_ && !expected.empty()) expected.erase(expected.begin());
    std::vector<std::string> texts;
    BuildPV(expected, texts, current_);
    current_->evals[0].value = value_;
    current_->evals[0].pv = texts;
    busy_ = false;
    return true;
}

void ThinkController::EndTurnWith(move_word move, bool resign) {
    clocks_[turn_].Stop();
    // The ponderer, or an engine think that the opponent's move overtook: neither may go on searching.
    if (result_known_) result_known_ = false;
    else JoinWorker();
    line_.assign(1, move);
    resign_ = resign;
}

bool ThinkController::OnOpponentMove(move_word move, bool resign) {
    if (!busy_) return false;
    EndTurnWith(move, resign);
    PostResult();
    busy_ = false;
    return true;
}

std::optional<bool> ThinkController::MakeUserMove(move_word move) {
    if (!busy_) return std::nullopt;
    EndTurnWith(move, false);
    const bool mate = MakeResultMove();
    busy_ = false;
    return mate;
}

void ThinkController::AbortThink() {
    if (!busy_) return;
    kill_timer(env_.view, TIMER_THINK_LIMIT);
    clocks_[turn_].Pause();
    JoinWorker();
    busy_ = false;
    result_known_ = false;
    turn_ = side_index(board_.side());
}

void ThinkController::PostResult() {
    const int w = board_.side();
    if (resign_) {
        DebugLog() << (w == FIRST ? "先手" : "後手") << "が投了しました。" << (w == FIRST ? "後手" : "先手")
                   << "の勝ちです。" << std::endl;
        winner_ = 1 - turn_;
        post_message(env_.view, UM_GAME_OVER, w, 0);
        return;
    }
    const int mover = side_index(w);
    const bool mate = MakeResultMove();
    post_message(env_.view, UM_MOVE_MADE, mover, mate ? 1 : 0);
}

bool ThinkController::MakeResultMove() {
    // The best book move of the position before the move, for the mover's book comment.
    move_word best = 0;
    int best_weight = 0;
    std::vector<joseki_move_pair> moves;
    if (searcher_.joseki_file().find_moves(board_.key(), moves)) {
        for (const auto& e : moves) {
            const int weight = static_cast<int>(move_cost(e.move));
            if (joseki_mark(e.mark) == 0 && weight > best_weight) {
                best = e.move;
                best_weight = weight;
            }
        }
    }
    const int mover = side_index(board_.side());
    book_comments_[mover].push_back(move_to_ki2_text(move_body(best), board_, current_->engine_move()));
    ApplyMove(line_);
    history_[mover].push_back(record_of(position_key::from_board(board_)));
    current_->kind = node_move;
    current_->time = clocks_[mover].turn_seconds();
    // The mover's kind is kept beside the move as the record's carried word (1 human, 0 engine).
    current_->carried_word = static_cast<std::uint32_t>(player_kind_[mover]);
    const move_word made = line_.front();
    return board_.in_check() && is_checkmate(0, board_, made);
}

void ThinkController::ApplyMove(const std::vector<move_word>& line) {
    if (line.empty()) return;
    std::vector<std::string> texts;
    BuildPV(line, texts);
    const move_word m = line.front();
    const int mover = board_.side();
    if (both_kings_on_board(board_)) board_.do_move(m);
    else board_.do_move_fast(m);
    board_.refresh();
    kifu_node_data data = kifu_node_data::from_move(m, mover);
    data.notation = texts.empty() ? std::string() : texts.front();
    const position_key& key = board_.key();
    data.key = {key.low, key.high, key.hand};
    current_ = current_->add_child(data, true);
    if (board_.in_check()) current_->check = 1;
}

bool ThinkController::GotoNode(kifu_node* node) {
    kifu_position position;
    record_.set_position_at(node, position);
    return GotoNode(node, position);
}

bool ThinkController::GotoNode(kifu_node* node, const kifu_position& position) {
    if (!set_up_engine_board(board_, position.pieces(), position.side())) return false;
    current_ = node;
    return true;
}

void ThinkController::BuildPV(const std::vector<move_word>& line, std::vector<std::string>& texts,
                              const kifu_node* node) {
    if (line.empty()) return;
    if (node == nullptr) node = current_;
    texts.clear();
    const move_word first = line.front();
    texts.push_back(move_to_ki2_text(first, board_, node->engine_move()));
    if (first == BOOK_MARKER) return;
    board_.do_move_fast(first);
    if (line.size() > 1) {
        if (line[1] == BOOK_MARKER) {
            texts.push_back("定跡手");
        } else {
            std::size_t made = 0;
            move_word previous = first;
            for (std::size_t i = 1; i < line.size() && line[i] != BOOK_MARKER; ++i) {
                texts.push_back(move_to_ki2_text(line[i], board_, previous));
                board_.do_move_fast(line[i]);
                previous = line[i];
                ++made;
            }
            for (; made > 0; --made) board_.undo_move_fast();
        }
    }
    board_.undo_move_fast();
}

bool ThinkController::PlayGivenMove(kifu_tree* answer) {
    if (busy_) return false;
    busy_ = true;
    searcher_.control().stop.clear();
    resign_ = false;
    turn_ = side_index(board_.side());
    line_.assign(1, 0);
    value_ = 0;
    clocks_[turn_].Start();
    result_known_ = true;
    if (player_kind_[turn_] == GameSetup::kHuman) return true;
    std::vector<move_word> line;
    int n = 0;
    kifu_node* found = nullptr;
    if (answer != nullptr) {
        piece_list pieces;
        board_.get_position(pieces);
        kifu_position position;
        if (position.set(pieces, board_.side())) found = answer->extend_from_source(position);
    }
    if (found != nullptr) {
        if (kifu_node* next = found->next(); next != nullptr && next->kind == node_move) {
            line.push_back(next->engine_move());
            for (kifu_node* p = next; p != nullptr && p->kind == node_move; p = p->next()) ++n;
        }
    } else {
        move_list reply;
        n = solve_check_reply(searcher_.mate_table(), 0, 100000, board_, reply);
        line = to_vector(reply);
    }
    line_ = line.empty() ? std::vector<move_word>{0} : line;
    // No reply at all is a resignation too: a null move is never made on the board.
    resign_ = n == 0 || line.empty();
    post_message(env_.view, UM_THINK_DONE, turn_, 0);
    return true;
}

void ThinkController::StorePrediction(int i, move_word move, const std::vector<move_word>& line, int value) {
    if (i < 0 || i >= kPredictions) return;
    predicted_moves_[i] = move;
    predicted_lines_[i] = line;
    predicted_values_[i] = value;
}

std::string ThinkController::LastJosekiComment() const {
    const auto& comments = book_comments_[1 - side_index(board_.side())];
    return comments.empty() ? std::string(kNoJosekiComment) : comments.back();
}
