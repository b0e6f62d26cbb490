/*
 * Judges Japanese comments on shogi moves by testing the phrases in them against the board.
 * check_comment splits a text into sentences, finds the moves each one names, places them on the
 * record's line or beside it, and hands the placed move to check_move_sentence; stated figures go
 * to check_value_sentence, which needs no board. Each verdict carries the index of its sentence,
 * and keep_true_sentences uses it to leave false sentences out. Phrases that are not looked for
 * give no verdict. The mate table belongs to the caller, but mated_by_force clears it, so nothing
 * in it outlasts a check.
 */
#include "claims.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "core/movegen.h"
#include "core/shogiban.h"
#include "explain.h"
#include "mate/dfpn.h"
#include "mate/mate_table.h"
#include "records/notation.h"

namespace {

// Enough for the mates of the texts (a few plies deep); a threat the solver cannot settle here is not claimed.
constexpr int kThreatNodes = 20'000;
// Spent anew on each legal reply when a text says a threat cannot be stopped. A search that ends
// without a mate makes the claim false.
constexpr int kUnstoppableNodes = 50'000;

bool has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Splits UTF-8 text by the lead byte of each character: "▲" starts with 0xe2 and so takes 3 bytes.
// No byte is lost, so the pieces joined again give the same text; keep_true_sentences relies on
// that.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// The moves go through move_body, the form check_move_sentence also gives `reply` before comparing
// the two.
std::vector<move_word> legal_moves(shogiban& board) {
    move_list list(0);
    generate_legal_moves(board, list);
    std::vector<move_word> out;
    for (const list_node& n : list)
        out.push_back(move_body(n.move));
    return out;
}

// `attacker`, the side to move, mates by force from here.
bool mated_by_force(shogiban& board, mate_table& table, int attacker, long long nodes) {
    // Cleared so that no result from another position or another attacker is reused. A negative
    // answer from the solver counts as no mate.
    table.clear();
    move_list proof(0);
    return dfpn(table, 0, nodes, board, position_key::from_board(board), attacker, proof, false) >= 0;
}

// The side to move has a move that leaves the other side no legal reply while in check.
bool mate_in_one(shogiban& board) {
    for (move_word m : legal_moves(board)) {
        board.do_move(m);
        move_list replies(0);
        // Being in check is part of the test: a side that merely has no legal move is not counted
        // as mated. The result is taken before undo_move restores the board.
        const bool mate = board.in_check() && generate_legal_moves(board, replies) == 0;
        board.undo_move();
        if (mate)
            return true;
    }
    return false;
}

bool slides(int kind) {
    return kind == ROOK || kind == DRAGON || kind == BISHOP || kind == HORSE || kind == LANCE;
}

// The kinds a piece name in a sentence may mean (飛 and 飛車 alike; 竜 and 龍).
struct name_kind {
    const char* name;
    int kind;
};
// The first name that fits wins, so 成銀, 成桂 and 成香 must stand before 銀, 桂 and 香: a text ending in
// 成銀 also ends in 銀.
constexpr name_kind kNames[] = {
    {"飛車", ROOK}, {"成銀", PRO_SILVER}, {"成桂", PRO_KNIGHT}, {"成香", PRO_LANCE}, {"玉", KING}, {"王", KING},
    {"飛", ROOK},   {"龍", DRAGON},       {"竜", DRAGON},       {"角", BISHOP},     {"馬", HORSE}, {"金", GOLD},
    {"銀", SILVER}, {"桂", KNIGHT},       {"香", LANCE},        {"歩", PAWN},       {"と", TOKIN},
};

// The piece named just before `pos` in the text (its kind), 0 when none.
int kind_named_before(const std::string& text, std::size_t pos) {
    // Compares bytes that end exactly at `pos`. In 「飛車を取って」 the phrase starts at byte 6 and the 6
    // bytes before it are 飛車, so the answer is ROOK. Callers take 0 to mean that any piece will
    // do.
    for (const name_kind& n : kNames) {
        const std::size_t len = std::string(n.name).size();
        if (pos >= len && text.compare(pos - len, len, n.name) == 0)
            return n.kind;
    }
    return 0;
}

// Only the dragon and the horse are led back; promoted silvers, knights, lances and pawns keep
// their own kind.
int base_kind(int kind) {
    switch (kind) {
    case DRAGON: return ROOK;
    case HORSE: return BISHOP;
    default: return kind;
    }
}

// Rook and dragon stand for each other in both directions, as do bishop and horse. Other kinds
// must match exactly: 銀 does not fit a promoted silver.
bool same_piece(int named, int on_board) {
    return named == on_board || (named == TOKIN && on_board == TOKIN) || base_kind(named) == on_board ||
           (named == ROOK && on_board == DRAGON) || (named == BISHOP && on_board == HORSE);
}

// The reason is kept only for a false claim. The sentence index is filled in later by
// check_comment.
claim_verdict verdict(claim_kind kind, bool holds, const std::string& why = {}) {
    return {kind, holds, holds ? std::string() : why};
}

// Did the board's last move take a piece on `sq`?
bool previous_took_on(shogiban& board, int sq) {
    // Takes the last move back, looks at the square and plays the move again, so the board is
    // unchanged on return. It has to run before the move under test is made, since it looks only
    // at the latest move.
    if (board.ply() < 1)
        return false;
    const move_word previous = board.move_at(board.ply() - 1);
    if (is_null_move(previous) || move_to(previous) != sq)
        return false;
    board.undo_move();
    const bool took = board.occupant(sq) != OCC_EMPTY;
    board.do_move(previous);
    return took;
}

// The two sides are bitwise complements of each other, so ~owner is the opponent.
std::vector<int> enemy_targets(const shogiban& board, int sq) {
    std::vector<int> out;
    const int owner = owner_at(board, sq);
    for (int t : piece_attacks(board, sq))
        if (owner_at(board, t) == ~owner)
            out.push_back(t);
    return out;
}

// The first two enemy pieces on a line from the slider on `sq`, for each of its lines that holds two.
std::vector<std::pair<int, int>> lines_through(const shogiban& board, int sq) {
    std::vector<std::pair<int, int>> out;
    const int owner = owner_at(board, sq);
    if (!slides(board.kind_at(sq)))
        return out;
    for (int t : piece_attacks(board, sq)) {
        if (owner_at(board, t) != ~owner)
            continue;
        const int df = file_of(t) - file_of(sq), dr = rank_of(t) - rank_of(sq);
        // Neighbouring files differ by 1 and neighbouring ranks by 17 in square numbers. A target
        // 3 files up and 3 ranks down in number gives a step of 1 - 17 = -16.
        const int step = (df > 0 ? 1 : df < 0 ? -1 : 0) + 17 * (dr > 0 ? 1 : dr < 0 ? -1 : 0);
        // Goes on behind the first enemy piece. Empty squares are passed over and the next piece
        // ends the walk; a pair is stored only if that piece is an enemy too.
        for (int to = t + step; is_playing_square(to); to += step) {
            if (board.occupant(to) == OCC_EMPTY)
                continue;
            if (owner_at(board, to) == ~owner)
                out.push_back({t, to});
            break;
        }
    }
    return out;
}

} // namespace

// The names stand in the order of the claim_kind values. A kind added without a name here would
// yield a null pointer.
const char* claim_name(claim_kind kind) {
    static constexpr const char* names[CLAIM_KINDS] = {
        "only-escape", "interposition", "mated", "unstoppable-threat", "mate-threat", "recapture", "capture",
        "check", "attack", "fork", "pin", "pawn-tesuji", "castle", "refutation-reply", "value"};
    return names[kind];
}

// Expects the board as it stands before `move`. What depends on that position is read first, then
// the move is made once and each phrase group adds its own verdict, so a sentence can give none or
// several. `reply` is 0 when the sentence names no second move.
std::vector<claim_verdict> check_move_sentence(shogiban& board, move_word move, move_word reply,
                                               const std::string& s, mate_table& table) {
    std::vector<claim_verdict> out;
    const int mover = board.side(), enemy = ~mover;
    const int to = move_to(move);
    // Read before do_move, which puts the moving piece on this square. A drop captures nothing.
    const int captured = is_drop(move) ? 0 : board.kind_at(to);
    // The kind before any promotion; the pawn shapes below ask what was moved, not what it became.
    const int kind_before = is_drop(move) ? move_kind(move) : board.kind_at(move_from(move));
    // The phrase is tested first because the threat costs a search, and a search is wasted on
    // sentences that do not speak of one.
    const bool threat_before = has(s, "詰めろを防") && threatened(board, table);
    const bool took_back = captured && previous_took_on(board, to);
    board.do_move(move);
    const std::vector<move_word> replies = legal_moves(board);
    const int king = board.king_square(enemy);
    const std::vector<int> checkers = king > 0 ? attackers_of(board, king, mover) : std::vector<int>{};

    // Needs exactly one legal reply, and the text must have named that very move. Without a named
    // reply the claim fails.
    if (has(s, "逃げる一手"))
        out.push_back(verdict(CLAIM_ONLY_ESCAPE, replies.size() == 1 && replies[0] == move_body(reply),
                              std::to_string(replies.size()) + " legal replies"));
    if (has(s, "合駒をするしか")) {
        // Holds only in check, with a legal reply left, and when no reply moves the king or takes
        // a checking piece. Drops pass without a test, as they can do neither.
        bool all = !checkers.empty() && !replies.empty();
        for (move_word r : replies)
            if (!is_drop(r) && (move_from(r) == king ||
                                std::find(checkers.begin(), checkers.end(), move_to(r)) != checkers.end()))
                all = false;
        out.push_back(verdict(CLAIM_INTERPOSITION, all, "a king move or a capture of the checker is legal"));
    }
    if (has(s, "詰んで") || has(s, "で詰みです") || has(s, "詰みとなり")) {
        // A mate as problems count it: only interpositions are left, and the mate goes on after each (a futile
        // interposition is not a defence).
        bool mated = board.in_check();
        // With no replies the loop does not run and being in check settles it. Otherwise each
        // reply must be an interposition that still leads to mate; one king move or capture of a
        // checker is enough to refute the claim.
        for (move_word r : replies) {
            if (!mated)
                break;
            if (move_from(r) == king || std::find(checkers.begin(), checkers.end(), move_to(r)) != checkers.end()) {
                mated = false;
                continue;
            }
            board.do_move(r);
            // The one-move test comes first and spares the solver when the mate is immediate.
            mated = mate_in_one(board) || mated_by_force(board, table, mover, kThreatNodes);
            board.undo_move();
        }
        out.push_back(verdict(CLAIM_MATED, mated, std::to_string(replies.size()) + " legal replies"));
    }
    // The order of these branches matters: 「受けのない詰めろ」 and 「詰めろを防」 both contain 詰めろ, so the plain
    // word is tried last and a sentence gets only one verdict about threats.
    if (has(s, "受けのない詰めろ") || has(s, "必至")) {
        bool all = !replies.empty();
        // Each legal reply must leave the mover a forced mate. The first one that does not ends
        // the search, and having no reply at all does not count as an unstoppable threat.
        for (move_word r : replies) {
            if (!all)
                break;
            board.do_move(r);
            all = mated_by_force(board, table, mover, kUnstoppableNodes);
            board.undo_move();
        }
        out.push_back(verdict(CLAIM_UNSTOPPABLE, all, "a reply the solver finds no mate after"));
    } else if (has(s, "詰めろを防")) {
        // Before the move its side would be mated if it passed; now that the other side is to move, it mates no more.
        const bool still = !board.in_check() && mated_by_force(board, table, enemy, kThreatNodes);
        // Both halves are needed: a threat stood before the move, and no forced mate is found
        // after it. A move that gives check passes the second half without a search.
        out.push_back(verdict(CLAIM_THREAT, threat_before && !still, "no threat met"));
    } else if (has(s, "詰めろ")) {
        out.push_back(verdict(CLAIM_THREAT, threatened(board, table), "no mate if the opponent passes"));
    }
    // A sentence about taking back is judged only as a recapture; the capture test is skipped for
    // it.
    if (has(s, "取り返")) {
        out.push_back(verdict(CLAIM_RECAPTURE, took_back, "the move before took nothing on this square"));
    } else if (has(s, "を取って") || (has(s, "を取り、") && !has(s, "位を取り")) || has(s, "を取った") || has(s, "駒得")) {
        // npos is the largest value, so this is the earlier of the two phrases that is present.
        // The piece name is looked for directly before it; with none there, any capture satisfies
        // the claim.
        const std::size_t at = std::min({s.find("を取"), s.find("駒得")});
        const int named = at == std::string::npos ? 0 : kind_named_before(s, at);
        out.push_back(verdict(CLAIM_CAPTURE, captured && (!named || same_piece(named, captured)),
                              captured ? "another piece is taken" : "the move takes nothing"));
    }
    if (has(s, "王手")) {
        // 王手 is also part of 両王手 and 開き王手, so all three come here. A double check needs two
        // checkers; a discovered check needs at least one, none of them the moved piece.
        const bool moved_checks = std::find(checkers.begin(), checkers.end(), to) != checkers.end();
        bool ok = !checkers.empty();
        if (has(s, "両王手"))
            ok = checkers.size() >= 2;
        else if (has(s, "開き王手"))
            ok = ok && !moved_checks;
        out.push_back(verdict(CLAIM_CHECK, ok, "no such check"));
    }
    const std::vector<int> targets = enemy_targets(board, to);
    if (has(s, "両取り")) {
        // Pawns count only if the text itself speaks of a fork of pawns. Attacking a silver and a
        // pawn gives 1 and fails; attacking a king and a silver gives 2 and holds.
        int pieces = 0;
        for (int t : targets)
            pieces += board.kind_at(t) != PAWN || has(s, "歩の両取り");
        out.push_back(verdict(CLAIM_FORK, pieces >= 2, "the moved piece attacks fewer than two pieces"));
    }
    // The first phrase found, in the order of this list, is judged and ends the loop. Sentences
    // about a fork are passed over, since the test above has dealt with them.
    for (const char* word : {"に当て", "取りをかけ", "を狙います", "取りを兼ね"}) {
        const std::size_t at = s.find(word);
        if (at == std::string::npos || has(s, "両取り"))
            continue;
        const int named = kind_named_before(s, at);
        bool ok = !targets.empty();
        // With a piece named, one of the attacked pieces must be of that kind; without a name any
        // attacked enemy piece will do.
        if (named)
            ok = std::any_of(targets.begin(), targets.end(), [&](int t) { return same_piece(named, board.kind_at(t)); });
        out.push_back(verdict(CLAIM_ATTACK, ok, "the moved piece does not attack the piece named"));
        break;
    }
    if (has(s, "ピン") || has(s, "釘付け") || has(s, "串刺し")) {
        bool ok = false;
        for (const auto& [front, back] : lines_through(board, to)) {
            // The order of worth tells the two shapes apart. 串刺し wants the front piece worth at
            // least as much as the one behind, or a king in front; a pin wants the more valuable
            // piece behind.
            const int vf = piece_value(board.kind_at(front)), vb = piece_value(board.kind_at(back));
            ok = ok || (has(s, "串刺し") ? vf >= vb || board.kind_at(front) == KING : vb > vf);
        }
        out.push_back(verdict(CLAIM_PIN, ok, "no two pieces on the moved piece's line"));
    }
    if (has(s, "叩きの歩") || has(s, "合わせの歩") || has(s, "垂れ歩") || has(s, "突き捨て")) {
        // The square in front of the pawn: rank numbers fall as the first side advances and rise
        // for the other, and one rank is 17.
        const int ahead = to + (mover == FIRST ? -17 : 17);
        const bool pawn = kind_before == PAWN;
        const bool faces = is_playing_square(ahead) && owner_at(board, ahead) == enemy;
        const bool takeable = std::any_of(replies.begin(), replies.end(),
                                          [&](move_word r) { return !is_drop(r) && move_to(r) == to; });
        // Three of the shapes are drops and the last is a push that captures nothing. The dangling
        // pawn must face no enemy piece and be near promotion: for the first side rank 4 passes,
        // as its next step enters the zone of ranks 1 to 3, while rank 5 does not.
        bool ok = false;
        if (has(s, "叩きの歩"))
            ok = pawn && is_drop(move) && faces && takeable;
        else if (has(s, "合わせの歩"))
            ok = pawn && is_drop(move) && faces && board.kind_at(ahead) == PAWN;
        else if (has(s, "垂れ歩"))
            ok = pawn && is_drop(move) && !faces && (mover == FIRST ? rank_of(to) <= 4 : rank_of(to) >= 6);
        else
            ok = pawn && !is_drop(move) && !captured && faces && board.kind_at(ahead) == PAWN && takeable;
        out.push_back(verdict(CLAIM_PAWN_TESUJI, ok, takeable || !faces ? "not that pawn shape" : "no piece can take the pawn"));
    }
    if (has(s, "囲いを固め") || has(s, "金銀の囲い")) {
        const int own_king = board.king_square(mover);
        int guards = 0;
        // The eight squares around the king. Only unpromoted silvers and golds of the mover count;
        // two are needed, or one when the text says 寄せて, a piece being brought closer.
        for (int step : {-18, -17, -16, -1, 1, 16, 17, 18})
            if (own_king > 0 && is_playing_square(own_king + step) && owner_at(board, own_king + step) == mover &&
                (board.kind_at(own_king + step) == GOLD || board.kind_at(own_king + step) == SILVER))
                ++guards;
        out.push_back(verdict(CLAIM_CASTLE, guards >= 2 || (has(s, "寄せて") && guards >= 1),
                              "fewer golds and silvers beside the king"));
    }
    if (has(s, "と返され"))
        out.push_back(verdict(CLAIM_REPLY, reply && std::find(replies.begin(), replies.end(), move_body(reply)) != replies.end(),
                              "the reply is not legal"));
    // Gives the caller the board it passed in. Nothing between do_move and here returns early, and
    // new tests must keep to that.
    board.undo_move();
    return out;
}

// Compares words with the figures beside them and never looks at a board, so it can run on
// sentences that name no move. The patterns are static and are therefore compiled once.
std::vector<claim_verdict> check_value_sentence(const std::string& s) {
    std::vector<claim_verdict> out;
    // 「先手有利（+520）」: the side named and the sign agree; 互角 within 150 of level.
    static const std::regex standing(R"((先手|後手)?(互角|やや有利|有利|優勢|勝勢)（([+-]?\d+)）)");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), standing); it != std::sregex_iterator(); ++it) {
        const int v = std::atoi((*it)[3].str().c_str());
        const std::string side = (*it)[1].str(), word = (*it)[2].str();
        // 互角 holds below 300 either way: +256 fits, +300 does not. For a named side only the sign
        // counts: 先手有利（+520） holds and 先手有利（-40） fails. The strength of the word is not measured
        // here.
        bool ok = word == "互角" ? std::abs(v) < 300 : (side == "先手") == (v > 0) && v != 0;
        out.push_back(verdict(CLAIM_SWING, ok, "the words do not fit " + std::to_string(v)));
    }
    // 「後手の差が-1181から…」: a side's lead is given as a positive figure from its side.
    static const std::regex gap(R"((先手|後手)の差が([+-]?\d+)から([+-]?\d+))");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), gap); it != std::sregex_iterator(); ++it)
        out.push_back(verdict(CLAIM_SWING, std::atoi((*it)[2].str().c_str()) > 0 && std::atoi((*it)[3].str().c_str()) > 0,
                              "a side's lead written with a negative number"));
    // 「互角のまま（+256→-201）」: both values within 互角.
    static const std::regex level(R"(互角のまま（([+-]?\d+)→([+-]?\d+)）)");
    // Both figures are tested alone, so +256→-201 holds although the swing between them is 457.
    for (auto it = std::sregex_iterator(s.begin(), s.end(), level); it != std::sregex_iterator(); ++it)
        out.push_back(verdict(CLAIM_SWING, std::abs(std::atoi((*it)[1].str().c_str())) < 300 &&
                                               std::abs(std::atoi((*it)[2].str().c_str())) < 300,
                              "a value outside 互角"));
    // 「疾風の解析では悪手で、先手有利（+690）から先手優勢（+1456）へ」: our engine's size word fits the swing it
    // states (the bounds of scripts/viewing_phrases.py).
    // The older form put the word first: 「この手はやや緩く、疾風の解析では…+256から-201へ」.
    static const std::regex sized(R"(疾風の解析では(大きな悪手|悪手|やや緩い手|小さな緩み)で、(.*))");
    static const std::regex sized_before(R"((大きな悪手|敗着につながる悪手|疑問手|やや緩く|小さな緩み)(?:で)?、疾風の解析では(.*))");
    static const std::regex value(
        R"(（([+-]?\d+)(?:→([+-]?\d+))?）|(先手|後手)の勝ち（詰みあり）|([+-]\d+)から([+-]\d+)へ)");
    std::smatch m;
    // The newer form is tried first; `m` keeps the groups of whichever pattern matched. Both put
    // the size word in group 1 and the figures in the rest.
    if (std::regex_search(s, m, sized) || std::regex_search(s, m, sized_before)) {
        const std::string rest = m[2].str();
        std::vector<int> values;
        for (auto it = std::sregex_iterator(rest.begin(), rest.end(), value); it != std::sregex_iterator(); ++it) {
            // A win by mate has no figure, so it stands as 30000 for the first side and -30000 for
            // the second. A step from +690 to it is then 29310, which calls for the strongest
            // word.
            if ((*it)[3].matched) {
                values.push_back((*it)[3].str() == "先手" ? 30000 : -30000);
            } else if ((*it)[4].matched) {
                values.push_back(std::atoi((*it)[4].str().c_str()));
                values.push_back(std::atoi((*it)[5].str().c_str()));
            } else {
                values.push_back(std::atoi((*it)[1].str().c_str()));
            }
            if ((*it)[2].matched)
                values.push_back(std::atoi((*it)[2].str().c_str()));
        }
        // The older wordings are folded into the names that the table below can return; otherwise
        // they could never match.
        std::string word = m[1].str();
        if (word == "敗着につながる悪手" || word == "疑問手")
            word = "悪手";
        else if (word == "やや緩く")
            word = "やや緩い手";
        bool ok = values.size() >= 2;
        if (ok) {
            // From +690 to +1456 the swing is 766, between 400 and 799, so the fitting word is 悪手.
            // Only the size counts, not which side gained. Fewer than two figures leave the claim
            // false.
            const int loss = std::abs(values[1] - values[0]);
            const char* fits = loss >= 800 ? "大きな悪手" : loss >= 400 ? "悪手" : loss >= 150 ? "やや緩い手" : "小さな緩み";
            ok = word == fits;
        }
        out.push_back(verdict(CLAIM_SWING, ok, word + " does not fit the swing stated"));
    }
    return out;
}

namespace {

// A move written in a sentence: "▲７六歩", "△同　銀", "▲２二角成": its text and where it stands.
struct mention {
    std::string text;
    std::size_t begin;  // bytes
};

std::vector<mention> mentions(const std::string& s) {
    std::vector<mention> out;
    // Quoted titles and notes in brackets name moves without claiming anything of this board.
    std::vector<std::string> c = characters(s);
    int depth = 0;
    // Text inside the brackets is blanked rather than removed, so later characters keep their
    // places. The depth counter handles nested brackets, and a closing one without a partner is
    // ignored.
    for (std::string& ch : c) {
        if (ch == "「" || ch == "（")
            ++depth;
        else if ((ch == "」" || ch == "）") && depth > 0)
            --depth;
        else if (depth > 0)
            ch = ch.size() == 3 ? "＿" : "_";  // keeps each character's width in bytes
    }
    std::size_t byte = 0;
    std::vector<std::size_t> offset;
    for (const std::string& ch : c) {
        offset.push_back(byte);
        byte += ch.size();
    }
    auto in = [](const std::string& ch, std::initializer_list<const char*> set) {
        return std::any_of(set.begin(), set.end(), [&](const char* x) { return ch == x; });
    };
    // The bound guarantees c[i + 2], which the square test reads as c[j + 1].
    for (std::size_t i = 0; i + 2 < c.size(); ++i) {
        if (c[i] != "▲" && c[i] != "△")
            continue;
        std::size_t j = i + 1;
        // The destination is either 同 with optional blanks, or a full-width file digit and a rank
        // numeral. A mark followed by anything else is no move.
        if (c[j] == "同") {
            ++j;
            while (j < c.size() && (c[j] == "　" || c[j] == " "))
                ++j;
        } else if (in(c[j], {"１", "２", "３", "４", "５", "６", "７", "８", "９"}) &&
                   in(c[j + 1], {"一", "二", "三", "四", "五", "六", "七", "八", "九"})) {
            j += 2;
        } else {
            continue;
        }
        if (j < c.size() && c[j] == "成")
            ++j;  // 成銀, 成桂, 成香
        if (j >= c.size() || !in(c[j], {"玉", "王", "飛", "龍", "竜", "角", "馬", "金", "銀", "桂", "香", "歩", "と"}))
            continue;
        ++j;
        // Takes the words that may follow the piece. ▲２二角成 is read as mark, square, 角 and then 成
        // from this loop.
        while (j < c.size() && in(c[j], {"右", "左", "直", "上", "引", "寄", "行", "打", "不", "成", "入"})) {
            if (c[j] == "成" && j + 1 < c.size() && c[j + 1] == "り")
                break;  // 「成り込み」 is a word, not the move's
            ++j;
        }
        std::string text;
        for (std::size_t k = i; k < j; ++k)
            text += c[k];
        out.push_back({text, offset[i]});
    }
    return out;
}

// A move text as compared: no blanks, 竜 for 龍; `loose` also without the words that tell like pieces apart
// (a comment may leave them out).
std::string plain_move(const std::string& text, bool loose) {
    // Loose text drops only the words about direction and dropping: ▲３八金右 becomes ▲３八金. 成 and 不
    // stay in both forms, since they make a different move.
    std::string out;
    for (const std::string& ch : characters(text)) {
        if (ch == "　" || ch == " ")
            continue;
        if (loose && (ch == "打" || ch == "右" || ch == "左" || ch == "直" || ch == "上" || ch == "引" || ch == "寄" ||
                      ch == "行" || ch == "入"))
            continue;
        out += ch == "龍" ? "竜" : ch;
    }
    return out;
}

// The legal move of the board the text names, 0 when none: written exactly as the record writes it, else
// without its telling words.
move_word find_move(shogiban& board, const std::string& text) {
    const move_word previous = board.ply() > 0 ? board.move_at(board.ply() - 1) : 0;
    const std::vector<move_word> moves = legal_moves(board);
    // The exact pass must cover all moves before the loose one starts; otherwise the first of two
    // like pieces could be taken although the text tells them apart. In the loose pass the first
    // matching move wins.
    for (bool loose : {false, true}) {
        const std::string want = plain_move(text, loose);
        // Each move is written both without and with the previous move, so that a text may use
        // either wording.
        for (move_word m : moves)
            if (plain_move(move_to_ki2_text(m, board, 0), loose) == want ||
                (previous && plain_move(move_to_ki2_text(m, board, previous), loose) == want))
                return m;
    }
    return 0;
}

struct placed {
    std::vector<move_word> path;  // from the start to the board before the move
    // Stays 0 when the text could not be matched to a legal move; callers test this before using
    // the path.
    move_word move = 0;
};

// Replays the path on a copy, so `start` is never changed and each lookup gets its own board.
shogiban board_after(const shogiban& start, const std::vector<move_word>& path) {
    shogiban board(start);
    for (move_word m : path)
        board.do_move(m);
    return board;
}

} // namespace

// `ply` is the number of moves played where the comment stands, so line[ply - 1] is the move it
// belongs to and prefix(ply) is the position after it.
std::vector<claim_verdict> check_comment(const shogiban& start, const std::vector<move_word>& line, int ply,
                                         const std::string& comment, mate_table& table) {
    std::vector<claim_verdict> out;
    auto prefix = [&](int n) { return std::vector<move_word>(line.begin(), line.begin() + n); };
    // The line's moves a sentence may name, the node's own first.
    std::vector<int> near;
    // A comment at the start may speak of any move of the line. Elsewhere only three are near: at
    // ply 5 the indexes 4, 5 and 3 are tried in that order.
    if (ply == 0) {
        for (int i = 0; i < static_cast<int>(line.size()); ++i)
            near.push_back(i);
    } else {
        for (int i : {ply - 1, ply, ply - 2})
            if (i >= 0 && i < static_cast<int>(line.size()))
                near.push_back(i);
    }
    // 「およそ+270点）。次善の▲６五歩ではおよそ+430点で、0点の差」: the answer leads, by the gap stated.
    static const std::regex answer_value(R"(形勢は手番側から見ておよそ([+-]?\d+)点)");
    static const std::regex other_value(R"(ではおよそ([+-]?\d+)点で、(\d+)点の差)");
    std::smatch a, o;
    if (std::regex_search(comment, a, answer_value) && std::regex_search(comment, o, other_value)) {
        const int v0 = std::atoi(a[1].str().c_str()), v1 = std::atoi(o[1].str().c_str());
        const int gap = std::atoi(o[2].str().c_str());
        // The answer must be strictly better and the gap exact: +430 against +270 with a gap of
        // 160 holds, while equal values fail.
        claim_verdict v = verdict(CLAIM_SWING, v0 > v1 && gap == v0 - v1, "the other move is not behind by the gap stated");
        const std::size_t at = comment.substr(0, static_cast<std::size_t>(o.position(0))).size();
        // Counts the sentence ends before the match, which gives the same index as the split
        // further down.
        v.sentence = 0;
        for (const std::string& ch : characters(comment.substr(0, at)))
            v.sentence += ch == "。" || ch == "\n";
        out.push_back(v);
    }
    auto on_line = [&](const placed& p) {
        // True when the placed move is the record's own. The size test comes first, as the
        // comparison and the index below need the path to be shorter than the line.
        return p.move && p.path.size() < line.size() && std::equal(p.path.begin(), p.path.end(), line.begin()) &&
               line[p.path.size()] == p.move;
    };
    // The move spoken of last. It is carried from sentence to sentence so that one without a move
    // can go on about it.
    placed last;
    std::vector<std::string> sentences(1);
    for (const std::string& ch : characters(comment)) {
        sentences.back() += ch;
        if (ch == "。" || ch == "\n")
            sentences.emplace_back();
    }
    int index = -1;
    for (const std::string& s : sentences) {
        // Raised before the empty test, so that empty pieces count as well and the index agrees
        // with keep_true_sentences.
        ++index;
        if (s.empty())
            continue;
        const std::size_t first = out.size();
        // Its destructor writes the index into the verdicts added during this sentence, also when
        // a `continue` leaves the loop body early.
        struct stamp {
            std::vector<claim_verdict>& out;
            std::size_t first;
            int index;
            ~stamp() {
                for (std::size_t k = first; k < out.size(); ++k)
                    out[k].sentence = index;
            }
        } stamped{out, first, index};
        for (const claim_verdict& v : check_value_sentence(s))
            out.push_back(v);
        const std::vector<mention> named = mentions(s);
        placed subject;
        move_word reply = 0;
        // A move named is looked for as the line's move after the one named before, the line's moves near the
        // comment, a reply to the move named before, and another move where the comment stands.
        auto resolve = [&](const std::string& text, const placed* after) {
            std::vector<move_word> path;
            if (after && after->move) {
                shogiban here = board_after(start, after->path);
                if (!on_line(*after) && find_move(here, text) == after->move)
                    return *after;  // another move or a reply named before, named again
                path = after->path;
                path.push_back(after->move);
                const std::size_t n = path.size();
                // If the move named before lies on the line, the line's next move is the likeliest
                // meaning and is tried before all others.
                if (n < line.size() && std::equal(path.begin(), path.end(), line.begin())) {
                    shogiban b = board_after(start, path);
                    if (find_move(b, text) == line[n])
                        return placed{path, line[n]};
                }
            }
            // From a record's start the line is read in order: the moves after the last one named first.
            std::vector<int> order = near;
            // Starts the search behind the last move named. If that was index 3, its path has 3
            // moves and the order becomes 4, 5 and so on, then 0 to 3. The minimum keeps the
            // rotation within the list.
            if (ply == 0 && after && on_line(*after))
                std::rotate(order.begin(), order.begin() + std::min(order.size(), after->path.size() + 1), order.end());
            // 「最後は」 points at the end, so the final move is tried first.
            if (ply == 0 && has(s, "最後は") && !line.empty())
                order.insert(order.begin(), static_cast<int>(line.size()) - 1);
            // A place on the line counts only if the text resolves to exactly the move recorded
            // there, not just to some legal move.
            for (int i : order) {
                shogiban b = board_after(start, prefix(i));
                if (find_move(b, text) == line[i])
                    return placed{prefix(i), line[i]};
            }
            if (after && after->move) {
                shogiban b = board_after(start, path);
                if (const move_word m = find_move(b, text))
                    return placed{path, m};
            }
            // Last resort: a move played instead of the node's own, then one from the position
            // after it. An index equal to the line's length is allowed, as it means the final
            // position.
            for (int i : {ply - 1, ply}) {
                if (i < 0 || i > static_cast<int>(line.size()))
                    continue;
                shogiban b = board_after(start, prefix(i));
                if (const move_word m = find_move(b, text))
                    return placed{prefix(i), m};
            }
            return placed{};
        };
        if (!named.empty()) {
            subject = resolve(named[0].text, last.move ? &last : nullptr);
            if (!subject.move && has(s, "次")) {
                // Forgets the earlier move, so that following sentences without a move are not
                // judged against it.
                last = placed{};
                continue;  // a plan for later moves: 「次の▲２四歩で」
            }
            if (!subject.move) {
                out.push_back(verdict(CLAIM_REPLY, false, "no move " + named[0].text + " here"));
                continue;
            }
            placed second;
            // Only the first two moves named are resolved; the second is looked for as a
            // continuation of the first.
            if (named.size() >= 2)
                second = resolve(named[1].text, &subject);
            if (named.size() >= 2 && !second.move) {
                // a second move of the same side: 「▲２四歩や▲３四歩」
                shogiban b = board_after(start, subject.path);
                if (const move_word m = find_move(b, named[1].text))
                    second = placed{subject.path, m};
            }
            reply = second.move;
            // The next sentence continues from the second move when there is one.
            last = second.move ? second : subject;
            if (named.size() >= 2 && !second.move && !has(s, "次")) {
                out.push_back(verdict(CLAIM_REPLY, false, "no move " + named[1].text + " after " + named[0].text));
                continue;
            }
        } else {
            subject = last;  // a sentence that goes on about the move named before
            if (!subject.move)
                continue;
        }
        shogiban b = board_after(start, subject.path);
        for (claim_verdict& v : check_move_sentence(b, subject.move, reply, s, table)) {
            // The sentence is put before the reason, so a report can be understood without the
            // source text.
            if (!v.holds)
                v.why = s + " — " + v.why;
            out.push_back(v);
        }
    }
    return out;
}

// Drops each sentence that has at least one false claim and joins the others unchanged. Sentences
// without any verdict are kept.
std::string keep_true_sentences(const shogiban& start, const std::vector<move_word>& line, int ply,
                                const std::string& comment, mate_table& table, claim_log& log) {
    const std::vector<claim_verdict> verdicts = check_comment(start, line, ply, comment, table);
    std::vector<int> false_sentences;
    for (const claim_verdict& v : verdicts) {
        ++log.counts[v.kind][0];
        log.counts[v.kind][1] += v.holds;
        // A sentence with several false claims is noted once, and the drop is logged under the
        // kind of its first false claim.
        if (!v.holds && std::find(false_sentences.begin(), false_sentences.end(), v.sentence) == false_sentences.end()) {
            false_sentences.push_back(v.sentence);
            log.dropped(v.kind);
        }
    }
    // Splits at the same marks as check_comment, so the indexes agree. The mark goes with its
    // sentence: if 1 of the sentences 0, 1 and 2 is false, 0 and 2 are joined with their own
    // endings.
    std::string out, sentence;
    int index = 0;
    for (const std::string& ch : characters(comment)) {
        sentence += ch;
        if (ch == "。" || ch == "\n") {
            if (std::find(false_sentences.begin(), false_sentences.end(), index) == false_sentences.end())
                out += sentence;
            sentence.clear();
            ++index;
        }
    }
    // The rest after the last mark is a sentence too and has its own index.
    if (std::find(false_sentences.begin(), false_sentences.end(), index) == false_sentences.end())
        out += sentence;
    return out;
}

// Raises only the checked and true columns; the other two are not touched here.
void claim_log::add(const std::vector<claim_verdict>& verdicts) {
    for (const claim_verdict& v : verdicts) {
        ++counts[v.kind][0];
        counts[v.kind][1] += v.holds;
    }
}

// One row for each kind, also for those with no count, in the order of claim_kind.
std::string claim_log::text() const {
    std::string out = "claim kind            checked     true  rewritten  dropped\n";
    for (int k = 0; k < CLAIM_KINDS; ++k) {
        char row[128];
        std::snprintf(row, sizeof row, "%-20s %8d %8d %10d %8d\n", claim_name(static_cast<claim_kind>(k)),
                      counts[k][0], counts[k][1], counts[k][2], counts[k][3]);
        out += row;
    }
    return out;
}

// Created on the first call and kept until the program ends; callers share this one log and add to
// the same counts.
claim_log& writer_claim_log() {
    static claim_log log;
    return log;
}
