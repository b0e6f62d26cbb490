#include "training/wrong_answer.h"

#include <algorithm>

#include "core/movegen.h"
#include "core/position_key.h"
#include "core/shogiban.h"
#include "mate/dfpn.h"
#include "mate/mate_table.h"
#include "records/kifu_tree.h"
#include "records/notation.h"
#include "search/search_rules.h"
#include "search/searcher.h"

namespace {

// Whether `explanation` already answers `move` ("▲５六歩には△同歩と返されます", a drop also written "▲５六歩打には").
bool names_reply_to(const std::string& explanation, const std::string& move) {
    return explanation.find(move + "には") != std::string::npos ||
           explanation.find(move + "打には") != std::string::npos;
}

// Nodes of one df-pn proof that a reply leaves no mate: the problems are short, and a proof that runs out only
// leaves the sentence unsaid.
constexpr long long kNoMateBudget = 200'000;
constexpr std::uint32_t kNoMateTableEntries = 1u << 17;
// Replies tried after a move that gave no check, king moves and captures first.
constexpr std::size_t kRepliesTried = 16;

// Whether df-pn proves that `attacker`, to move on `board`, has no mate.
bool proved_no_mate(mate_table& table, shogiban& board, int attacker) {
    table.clear();
    move_list line(0);
    return dfpn(table, 0, kNoMateBudget, board, position_key::from_board(board), attacker, line, false) == MATE_NONE;
}

// How the defence's reply (on `board`, before it) is told: a capture takes, a king move runs, a drop against a
// check interposes, anything else defends.
const char* reply_verb(const shogiban& board, move_word reply) {
    if (!is_drop(reply) && board.occupant(move_to(reply)) != 0)
        return "と取られて";
    if (!is_drop(reply) && move_from(reply) == board.king_square(board.side()))
        return "と逃げられて";
    if (is_drop(reply) && board.in_check())
        return "と合駒をされて";
    return "と受けられて";
}

// A reply of the defence, to move on `board`, after which df-pn proves no mate; 0 when none of those tried is.
move_word escaping_reply(mate_table& table, shogiban& board, int attacker) {
    move_list legal(0);
    generate_legal_moves(board, legal);
    const int king = board.king_square(board.side());
    std::vector<move_word> replies;
    for (const auto* p = legal.first(); p != legal.sentinel(); p = p->next)
        replies.push_back(move_body(p->move));
    auto rank = [&](move_word m) {
        return !is_drop(m) && move_from(m) == king ? 0 : !is_drop(m) && board.occupant(move_to(m)) != 0 ? 1 : 2;
    };
    std::stable_sort(replies.begin(), replies.end(), [&](move_word a, move_word b) { return rank(a) < rank(b); });
    if (replies.size() > kRepliesTried)
        replies.resize(kRepliesTried);
    for (move_word reply : replies) {
        board.do_move(reply);
        const bool escapes = proved_no_mate(table, board, attacker);
        board.undo_move();
        if (escapes)
            return reply;
    }
    return 0;
}

// "▲X" + "には△Y と逃げられて詰みません。" for a reply on `board` (before it) that follows `move`.
std::string escape_sentence(const shogiban& board, move_word move, move_word reply) {
    return move_to_sentence_text(reply, board, move) + reply_verb(board, reply) + "詰みません。";
}

// The sentence that refutes the played line, or empty when the search proves nothing.
std::string refutation(mate_table& table, shogiban board, const std::vector<move_word>& played) {
    const int attacker = board.side();
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (board.side() != attacker) {
            board.do_move(played[i]);
            continue;
        }
        const move_word move = played[i];
        // The move named by its square: the sentence does not show the move before it.
        const std::string move_text = move_to_ki2_text(move, board, 0);
        board.do_move(move);
        const bool check = board.in_check();
        // The reply played, where it escapes; else, after a move that gave no check or ended the line, one found.
        const move_word reply = i + 1 < played.size() ? move_body(played[i + 1]) : 0;
        move_word escape = 0;
        if (reply != 0) {
            board.do_move(reply);
            if (proved_no_mate(table, board, attacker))
                escape = reply;
            board.undo_move();
        }
        if (escape == 0 && (reply == 0 || !check))
            escape = escaping_reply(table, board, attacker);
        if (!check) {
            if (escape == 0)
                return move_text + "は王手ではありません。詰将棋は王手の連続で詰ませます。";
            return move_text + "は王手ではないので、" + escape_sentence(board, move, escape);
        }
        if (escape != 0)
            return move_text + "には" + escape_sentence(board, move, escape);
        if (reply == 0)
            break;
        board.do_move(reply);
        ++i;
    }
    return {};
}

// The first attacker move off the answer and the reply played to it: "▲X には△Y と応じられます。", or empty.
std::string first_move_off(shogiban board, const std::vector<move_word>& played, const std::vector<move_word>& answer) {
    const int attacker = board.side();
    std::size_t i = 0;
    while (i < played.size() && i < answer.size() && move_body(played[i]) == move_body(answer[i]))
        board.do_move(played[i++]);
    if (i >= played.size() || answer.empty() || board.side() != attacker)
        return {};
    std::string text = move_to_ki2_text(played[i], board, 0);
    board.do_move(played[i]);
    if (i + 1 < played.size())
        return text + "には" + move_to_sentence_text(played[i + 1], board, played[i]) + "と応じられます。";
    return text + "は正解手順と違う手です。";
}

// A line in the notation of the sentences around it ("▲５一龍△６一銀▲６二金").
std::string line_text(shogiban board, const std::vector<move_word>& line) {
    std::string text;
    move_word previous = 0;
    for (move_word m : line) {
        text += move_to_sentence_text(m, board, previous);
        board.do_move(m);
        previous = m;
    }
    return text;
}

} // namespace

std::string WithoutReplies(const std::string& explanation) {
    const std::string stop = "。";
    std::string out;
    std::size_t line_start = 0;
    while (line_start <= explanation.size()) {
        std::size_t line_end = explanation.find('\n', line_start);
        if (line_end == std::string::npos)
            line_end = explanation.size();
        const std::string line = explanation.substr(line_start, line_end - line_start);
        std::string kept;
        bool dropped_first = false;
        for (std::size_t at = 0; at < line.size();) {
            std::size_t end = line.find(stop, at);
            end = end == std::string::npos ? line.size() : end + stop.size();
            const std::string sentence = line.substr(at, end - at);
            const std::size_t there = sentence.find("には");
            if (there != std::string::npos && sentence.find("と返され", there) != std::string::npos) {
                if (at == 0)
                    dropped_first = true;
            } else if (!dropped_first) {
                kept += sentence;
            }
            at = end;
        }
        if (!kept.empty())
            out += (out.empty() ? "" : "\n") + kept;
        if (line_end == explanation.size())
            break;
        line_start = line_end + 1;
    }
    return out;
}

std::string WrongNextMoveText(Searcher& searcher, const shogiban& before, move_word played,
                              const std::string& explanation, int depth, const WrongMoveTexts& judged) {
    shogiban board(before);
    const int mover = board.side();
    const std::string played_text = move_to_ki2_text(played, board, 0);
    // A reply the explanation gives to this very move was judged when the problem was made: it stands alone.
    if (names_reply_to(explanation, played_text))
        return explanation;
    auto with_explanation = [&](const std::string& text) {
        const std::string rest = WithoutReplies(explanation);
        return rest.empty() ? text : text + "\n" + rest;
    };
    for (const auto& [move, text] : judged)
        if ((move & 0x1fffff) == (played & 0x1fffff) && !text.empty())
            return with_explanation(text);
    board.do_move(played);
    move_list legal(0);
    if (generate_legal_moves(board, legal) == 0)
        return explanation;
    searcher.new_game();
    move_list pv(0);
    const int v = searcher.search(board, depth, pv);
    searcher.new_game();
    if (pv.empty() || (pv.first()->move & 0x1fffff) == 0 || !board.is_legal(move_body(pv.first()->move)))
        return explanation;
    const move_word reply = move_body(pv.first()->move);
    const bool takes = !is_drop(reply) && board.occupant(move_to(reply)) != 0;
    // The search's value is the first player's; the mover is mated where it is below NOT_LOSING for them.
    const bool mates = (mover == FIRST ? v : -v) < NOT_LOSING;
    if (!takes && !mates)
        return explanation;
    return with_explanation(played_text + "には" + move_to_sentence_text(reply, board, played) +
                            (mates ? "と返されて詰まされます。" : "と取られます。"));
}

std::string WrongLastMoveText(Searcher& searcher, const kifu_tree& record, const std::string& explanation,
                              const WrongMoveTexts& judged) {
    const std::vector<move_word> line = RecordLineFrom(record);
    shogiban board;
    if (line.empty() || !RecordBoardAt(record, static_cast<int>(line.size()) - 1, board))
        return explanation;
    return WrongNextMoveText(searcher, board, move_body(line.back()), explanation, 600, judged);
}

std::string WrongMateText(const shogiban& before, const std::vector<move_word>& played,
                          const std::vector<move_word>& answer, const std::string& explanation) {
    // A table of its own: the engine's obeys the stop byte a finished game may have left raised.
    mate_table table(kNoMateTableEntries);
    table.use_from_one_thread();
    std::string text = refutation(table, before, played);
    if (text.empty())
        text = first_move_off(before, played, answer);
    std::string shown = explanation;
    if (shown.empty() && !answer.empty())
        shown = "正解手順は " + line_text(before, answer) + " まで、" + std::to_string(answer.size()) + "手詰です。";
    if (text.empty() || shown.empty())
        return text + shown;
    return text + "\n" + shown;
}

std::string WrongVerdictText(const std::string& reason, const std::string& bare) {
    return reason.empty() ? bare : "不正解です。\n" + reason;
}

std::vector<move_word> RecordLineFrom(const kifu_tree& record, int from) {
    std::vector<move_word> out;
    int ply = 0;
    for (const kifu_node* n = record.root().next(); n && n->kind == node_move; n = n->next())
        if (ply++ >= from)
            out.push_back(move_body(n->engine_move()));
    return out;
}

bool RecordBoardAt(const kifu_tree& record, int ply, shogiban& board) {
    if (!record.set_up_board(board))
        return false;
    const std::vector<move_word> line = RecordLineFrom(record);
    if (ply > static_cast<int>(line.size()))
        return false;
    for (int i = 0; i < ply; ++i)
        board.do_move(line[i]);
    return true;
}
