#include "explain.h"

#include <algorithm>
#include <array>

#include "core/shogiban.h"
#include "records/notation.h"
#include "mate/dfpn.h"
#include "mate/mate_table.h"
#include "claims.h"
#include "core/movegen.h"

namespace {

constexpr int kMateCheckNodes = 200'000;
constexpr int kThreatNodes = 20'000;

} // namespace

int owner_at(const shogiban& board, int sq) {
    const int o = board.occupant(sq);
    return o == 1 ? FIRST : o == 2 ? SECOND : 1;  // 1: nobody's
}

namespace {

bool gold_mover(int kind) {
    return kind == GOLD || kind == PRO_SILVER || kind == PRO_KNIGHT || kind == PRO_LANCE || kind == TOKIN;
}

bool slides(int kind) {
    return kind == ROOK || kind == DRAGON || kind == BISHOP || kind == HORSE || kind == LANCE;
}

// The step and slide directions of a kind for the first player (rank 1 is ahead); the second player's are turned.
void directions(int kind, std::vector<int>& steps, std::vector<int>& rays) {
    const int n = -17, s = 17, e = -1, w = 1;
    const std::vector<int> orthogonal{n, s, e, w}, diagonal{n + e, n + w, s + e, s + w};
    if (gold_mover(kind))
        steps = {n, n + e, n + w, e, w, s};
    else if (kind == SILVER)
        steps = {n, n + e, n + w, s + e, s + w};
    else if (kind == KING)
        steps = {n, n + e, n + w, e, w, s, s + e, s + w};
    else if (kind == KNIGHT)
        steps = {2 * n + e, 2 * n + w};
    else if (kind == PAWN)
        steps = {n};
    else if (kind == LANCE)
        rays = {n};
    else if (kind == ROOK || kind == DRAGON)
        rays = orthogonal;
    else if (kind == BISHOP || kind == HORSE)
        rays = diagonal;
    if (kind == DRAGON)
        steps = diagonal;
    if (kind == HORSE)
        steps = orthogonal;
}

int step_for(int owner, int step) { return owner == FIRST ? step : -step; }

} // namespace

int piece_value(int kind) {
    static constexpr std::array<int, 16> values{0, 100, 10, 14, 8, 12, 0, 6, 5, 6, 4, 6, 3, 6, 1, 6};
    return values[kind & 15];
}

namespace {

std::string square_text(int sq) { return std::string(file_name(file_of(sq))) + rank_name(rank_of(sq)); }

// "２二の銀": a piece by its square.
std::string piece_on(const shogiban& board, int sq) {
    return square_text(sq) + "の" + piece_name(board.kind_at(sq));
}

std::string join(const std::vector<std::string>& items, const char* sep = "・") {
    std::string out;
    for (const std::string& s : items)
        out += (out.empty() ? "" : sep) + s;
    return out;
}

bool attacks(const shogiban& board, int from, int target) {
    const std::vector<int> a = piece_attacks(board, from);
    return std::find(a.begin(), a.end(), target) != a.end();
}

} // namespace

std::vector<int> attackers_of(const shogiban& board, int target, int side) {
    std::vector<int> out;
    for (int sq = 0; sq <= 180; ++sq)
        if (is_playing_square(sq) && owner_at(board, sq) == side && attacks(board, sq, target))
            out.push_back(sq);
    return out;
}

namespace {

// The king's neighbouring squares it may not enter: taken by its own pieces, or attacked by the other side.
struct king_box {
    std::vector<int> own, covered, free;
};

king_box box_of(const shogiban& board, int king, int defender) {
    king_box box;
    const int attacker = ~defender;
    for (int step : {-18, -17, -16, -1, 1, 16, 17, 18}) {
        const int sq = king + step;
        if (!is_playing_square(sq))
            continue;
        if (owner_at(board, sq) == defender)
            box.own.push_back(sq);
        else if (!attackers_of(board, sq, attacker).empty())
            box.covered.push_back(sq);
        else
            box.free.push_back(sq);
    }
    return box;
}

bool in_zone(int sq, int side) { return side == FIRST ? rank_of(sq) <= 3 : rank_of(sq) >= 7; }

// The move's text with its square always named ("▲２二銀成", never "同").
std::string move_text(const shogiban& board, move_word m) { return move_to_ki2_text(m, board, 0); }

// An answer to `previous` as a sentence names it: "同" where it lands on the square just moved to.
std::string answer_text(const shogiban& board, move_word m, move_word previous) {
    return move_to_sentence_text(m, board, previous);
}

// The squares between two squares on one line, empty when they are adjacent or not aligned.
std::vector<int> between(int a, int b) {
    const int df = file_of(b) - file_of(a), dr = rank_of(b) - rank_of(a);
    if (!(df == 0 || dr == 0 || df == dr || df == -dr))
        return {};
    const int n = std::max(std::abs(df), std::abs(dr));
    const int step = (df > 0 ? 1 : df < 0 ? -1 : 0) + 17 * (dr > 0 ? 1 : dr < 0 ? -1 : 0);
    std::vector<int> out;
    for (int k = 1; k < n; ++k)
        out.push_back(a + k * step);
    return out;
}

// The reply is the only legal move of the side to move.
bool only_move(shogiban& board, move_word reply) {
    move_list moves(0);
    return generate_legal_moves(board, moves) == 1 && move_body(moves.first()->move) == move_body(reply);
}

// Every legal answer to the check interposes: no king step, no capture of a checker.
bool only_interpositions(shogiban& board, const std::vector<int>& checkers, int king) {
    move_list moves(0);
    if (generate_legal_moves(board, moves) == 0)
        return false;
    for (const list_node& n : moves)
        if (!is_drop(n.move) && (move_from(n.move) == king ||
                                 std::find(checkers.begin(), checkers.end(), move_to(n.move)) != checkers.end()))
            return false;
    return true;
}

// The move just made (the board's last) took back a piece: the move before it took one on the same square.
bool takes_back(shogiban& board, move_word m) {
    if (board.ply() < 1 || is_drop(m) || board.occupant(move_to(m)) == OCC_EMPTY)
        return false;
    const move_word previous = board.move_at(board.ply() - 1);
    if (is_null_move(previous) || move_to(previous) != move_to(m))
        return false;
    board.undo_move();
    const bool took = board.occupant(move_to(previous)) != OCC_EMPTY;
    board.do_move(previous);
    return took;
}

} // namespace

std::vector<int> piece_attacks(const shogiban& board, int sq) {
    const int owner = owner_at(board, sq);
    std::vector<int> out;
    if (owner == 1)
        return out;
    std::vector<int> steps, rays;
    directions(board.kind_at(sq), steps, rays);
    for (int s : steps)
        if (is_playing_square(sq + step_for(owner, s)))
            out.push_back(sq + step_for(owner, s));
    for (int r : rays)
        for (int to = sq + step_for(owner, r); is_playing_square(to); to += step_for(owner, r)) {
            out.push_back(to);
            if (board.occupant(to) != OCC_EMPTY)
                break;
        }
    return out;
}

std::string mate_explanation(shogiban& board, const std::vector<move_word>& line, mate_table& table) {
    const int attacker = board.side(), defender = ~attacker;
    std::string notation;
    for (std::size_t i = 0; i < line.size(); ++i) {
        notation += move_to_ki2_text(line[i], board, i ? line[i - 1] : 0);
        board.do_move(line[i]);
    }
    for (std::size_t i = 0; i < line.size(); ++i)
        board.undo_move();
    const int n = static_cast<int>(line.size());
    std::string text = "正解手順は " + notation + " まで、" + std::to_string(n) + "手詰です。\n";
    std::vector<std::string> ideas;
    int played = 0;
    for (int i = 0; i < n; i += 2) {
        const move_word m = line[i];
        const int to = move_to(m);
        const bool last = i + 1 >= n;
        const std::string plain = move_text(board, m);
        const std::string what = (i == 0 ? "初手" : "") + plain;
        const int kind_before = is_drop(m) ? move_kind(m) : board.kind_at(move_from(m));
        const int king_before = board.king_square(defender);
        const king_box before = box_of(board, king_before, defender);
        // An unpromoted move where promoting was open: does the promoted one mate too?
        bool promotion_fails = false, promotion_checks = false;
        if (!last && !is_drop(m) && !move_promotes(m) && can_promote_kind(kind_before) &&
            (in_zone(move_from(m), attacker) || in_zone(to, attacker))) {
            const move_word promoted = make_move(move_from(m), to, move_kind(m) + 1, true);
            if (board.is_legal(promoted)) {
                board.do_move(promoted);
                promotion_checks = board.in_check();
                if (promotion_checks) {
                    table.clear();
                    move_list proof(0);
                    promotion_fails = dfpn(table, 0, kMateCheckNodes, board, position_key::from_board(board), attacker,
                                           proof, false) == MATE_NONE;
                } else {
                    promotion_fails = true;
                }
                board.undo_move();
            }
        }
        board.do_move(m);
        ++played;
        const int king = board.king_square(defender);
        const std::vector<int> checkers = attackers_of(board, king, attacker);
        const bool mover_checks = std::find(checkers.begin(), checkers.end(), to) != checkers.end();
        if (checkers.size() >= 2) {
            ideas.push_back(what + "は両王手で、玉は逃げるしかありません。");
        } else if (!mover_checks && !checkers.empty()) {
            ideas.push_back(what + "と動いて" + piece_on(board, checkers[0]) + "の利きを通す開き王手です。");
        }
        if (promotion_fails)
            ideas.push_back(what + "と成らないのが肝心で、" + square_text(to) +
                            (promotion_checks ? "で成ると詰みません。" : "で成ると王手になりません。"));
        if (last) {
            const king_box box = box_of(board, king, defender);
            std::string end = "最後は" + plain;
            const int head = king + (defender == FIRST ? -17 : 17);
            if (board.kind_at(to) == GOLD && to == head)
                end += "の頭金";
            end += "で詰みです。";
            // The escape squares other pieces than the mating one take, grouped by the piece.
            std::vector<std::pair<int, std::vector<std::string>>> guards;
            std::vector<std::string> own;
            for (int sq : box.covered) {
                const std::vector<int> by = attackers_of(board, sq, attacker);
                if (by.empty() || sq == to || std::find(by.begin(), by.end(), to) != by.end())
                    continue;
                auto g = std::find_if(guards.begin(), guards.end(), [&](const auto& x) { return x.first == by[0]; });
                if (g == guards.end())
                    guards.push_back({by[0], {square_text(sq)}});
                else
                    g->second.push_back(square_text(sq));
            }
            for (int sq : box.own)
                own.push_back(square_text(sq));
            std::vector<std::string> covered;
            for (const auto& [sq, squares] : guards)
                covered.push_back(join(squares) + "は" + piece_on(board, sq));

            if (!covered.empty())
                end += "玉の逃げ道のうち" + join(covered, "、") + "が押さえています。";
            if (!own.empty())
                end += join(own) + "は玉方自身の駒でふさがっています。";
            // A mating piece next to the king needs a support, or the king takes it.
            const std::vector<int> support = attackers_of(board, to, attacker);
            const bool beside =
                std::abs(file_of(to) - file_of(king)) <= 1 && std::abs(rank_of(to) - rank_of(king)) <= 1;
            if (!support.empty() && beside)
                end += plain + "は" + piece_on(board, support[0]) + "が支えているので玉で取れません。";
            ideas.push_back(end);
            break;
        }
        const move_word reply = line[i + 1];
        const std::string reply_text = move_text(board, reply);
        const int reply_from = move_from(reply);
        const bool captures_here = !is_drop(reply) && move_to(reply) == to;
        const bool king_moves = !is_drop(reply) && reply_from == king;
        if (captures_here && king_moves) {
            ideas.push_back(what + "は玉に取らせる捨て駒で、玉を" + square_text(to) + "へ引っ張り出します。");
        } else if (captures_here) {
            const std::string by = piece_name(board.kind_at(reply_from));
            const int distance = std::max(std::abs(file_of(to) - file_of(king)), std::abs(rank_of(to) - rank_of(king)));
            const int left = std::max(std::abs(file_of(reply_from) - file_of(king)),
                                      std::abs(rank_of(reply_from) - rank_of(king)));
            if (distance == 1)
                ideas.push_back(what + "は" + by + "で取らせる捨て駒で、" + square_text(to) + "を玉方の" + by +
                                "でふさいで玉の逃げ道をなくします。");
            else if (left == 1)
                ideas.push_back(what + "は" + by + "で取らせる捨て駒で、玉のそばの" + square_text(reply_from) +
                                "から" + by + "を引きはがします。");
            else
                ideas.push_back(what + "は" + square_text(reply_from) + "の" + by + "で取らせる捨て駒で、" + by +
                                "の利きをそらします。");
        } else if (!king_moves) {
            const std::vector<int> gap = between(checkers.empty() ? to : checkers[0], king);
            const bool far = gap.size() >= 1;
            const bool interposes = std::find(gap.begin(), gap.end(), move_to(reply)) != gap.end();
            // Interposing is forced only where no king step and no capture of the checker is legal; the piece
            // interposed is the line's, not the only one.
            if (interposes && only_interpositions(board, checkers, king))
                ideas.push_back(what + (far && is_drop(m) ? "と離して打つと" : "の王手に") + "、玉方は合駒をするしかなく、" +
                                reply_text + "と合駒します。");
            else {
                writer_claim_log().rewritten(CLAIM_INTERPOSITION);
                ideas.push_back("~" + what + "の王手に、玉方は" + reply_text + (interposes ? "と合駒します。" : "と応じます。"));
            }
        } else {
            const king_box after = box_of(board, king, defender);
            std::vector<std::string> taken;
            for (int sq : before.free)
                if (std::find(after.free.begin(), after.free.end(), sq) == after.free.end() && sq != to &&
                    king == king_before)
                    taken.push_back(square_text(sq));
            if (!taken.empty() && only_move(board, reply))
                ideas.push_back("~" + what + "で玉の逃げ道の" + join(taken) + "を押さえ、" + reply_text +
                                "と逃げる一手にします。");
            else if (!taken.empty()) {
                writer_claim_log().rewritten(CLAIM_ONLY_ESCAPE);
                ideas.push_back("~" + what + "で玉の逃げ道の" + join(taken) + "を押さえます。" + reply_text +
                                "と逃げます。");
            }
            else
                ideas.push_back("~" + what + "の王手で玉を" + square_text(move_to(reply)) + "へ追い込みます。");
        }
        board.do_move(reply);
        ++played;
    }
    for (int k = 0; k < played; ++k)
        board.undo_move();
    // What the problem turns on (sacrifices, interpositions, discovered checks, non-promotions) is said in full;
    // the king's chase ('~') only while the explanation stays short.
    int key = 0;
    for (const std::string& s : ideas)
        key += s[0] != '~';
    int room = std::max(0, 4 - key);
    for (const std::string& s : ideas)
        if (s[0] != '~')
            text += s + "\n";
        else if (room-- > 0)
            text += s.substr(1) + "\n";
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

namespace {

// The enemy pieces the piece on `sq` attacks, most valuable first.
std::vector<int> targets_of(const shogiban& board, int sq) {
    const int owner = owner_at(board, sq);
    std::vector<int> out;
    for (int t : piece_attacks(board, sq))
        if (owner_at(board, t) == ~owner)
            out.push_back(t);
    std::sort(out.begin(), out.end(),
              [&](int a, int b) { return piece_value(board.kind_at(a)) > piece_value(board.kind_at(b)); });
    return out;
}

bool defended(const shogiban& board, int sq) { return !attackers_of(board, sq, owner_at(board, sq)).empty(); }

// A pin or skewer by the slider on `sq`: the first enemy piece on a line and a more (pin) or less (skewer)
// valuable enemy piece behind it.
std::string line_motif(const shogiban& board, int sq, const std::string& what) {
    const int owner = owner_at(board, sq);
    const int kind = board.kind_at(sq);
    if (!slides(kind))
        return {};
    std::vector<int> steps, rays;
    directions(kind, steps, rays);
    for (int r : rays) {
        const int step = step_for(owner, r);
        int front = 0;
        for (int to = sq + step; is_playing_square(to); to += step) {
            if (board.occupant(to) == OCC_EMPTY)
                continue;
            if (owner_at(board, to) != ~owner)
                break;
            if (!front) {
                front = to;
                continue;
            }
            const int vf = piece_value(board.kind_at(front)), vb = piece_value(board.kind_at(to));
            if (board.kind_at(front) == KING)
                return what + "は王手で、玉が逃げると後ろの" + piece_on(board, to) + "が取れる串刺しです。";
            if (vb > vf && vb >= 5)
                return what + "で" + piece_on(board, front) + "を" +
                       (board.kind_at(to) == KING ? "玉" : piece_on(board, to)) +
                       "の前に釘付けにするピンです。";
            if (vf > vb && vf >= 8)
                return what + "は" + piece_on(board, front) + "に当て、逃げれば後ろの" + piece_on(board, to) +
                       "を取る串刺しです。";
            break;
        }
    }
    return {};
}

} // namespace

// Whether the side not to move would mate by force if it moved again now (the side to move passing): a mate
// threat against the side to move. Never when that side is in check.
bool threatened(shogiban& board, mate_table& table) {
    if (board.in_check())
        return false;
    const int attacker = ~board.side();
    board.do_move(0);
    table.clear();
    move_list proof(0);
    const bool mate =
        dfpn(table, 0, kThreatNodes, board, position_key::from_board(board), attacker, proof, false) >= 0;
    board.undo_move();
    return mate;
}

std::string move_motif(shogiban& board, move_word m, mate_table* table) {
    const bool threat_before = table && threatened(board, *table);
    board.do_move(m);
    const bool threat_after = table && threatened(board, *table);
    board.undo_move();
    bool weak = false;  // a motif that only says where the piece goes
    const int mover = board.side();
    const int to = move_to(m);
    const std::string what = move_text(board, m);
    const int captured = is_drop(m) ? 0 : board.kind_at(to);
    const int kind_before = is_drop(m) ? move_kind(m) : board.kind_at(move_from(m));
    const int own_king = board.king_square(mover);
    const move_word previous = board.ply() > 0 ? board.move_at(board.ply() - 1) : 0;
    const bool recapture = captured && previous && takes_back(board, m);
    if (captured && previous && !is_null_move(previous) && move_to(previous) == to && !recapture)
        writer_claim_log().rewritten(CLAIM_RECAPTURE);
    // Was the square the move leaves or lands on attacked near the own king before?
    const int near_before = own_king > 0 ? static_cast<int>(box_of(board, own_king, mover).covered.size()) : 0;
    // The own pieces (gold or more, or next to the king) the other side attacks where nothing guards them.
    auto hanging = [&] {
        std::vector<int> out;
        for (int sq = 0; sq <= 180; ++sq)
            if (is_playing_square(sq) && owner_at(board, sq) == mover && board.kind_at(sq) != KING &&
                piece_value(board.kind_at(sq)) >= 3 && !attackers_of(board, sq, ~mover).empty() &&
                attackers_of(board, sq, mover).empty())
                out.push_back(sq);
        return out;
    };
    const std::vector<int> hanging_before = hanging();
    board.do_move(m);
    std::string s;
    const int king = board.king_square(~mover);
    const std::vector<int> targets = targets_of(board, to);
    std::vector<int> valuable;
    for (int t : targets)
        if (board.kind_at(t) == KING || (piece_value(board.kind_at(t)) >= 5 && (!defended(board, t) ||
                                         piece_value(board.kind_at(t)) > piece_value(board.kind_at(to)))))
            valuable.push_back(t);
    const bool check = std::find(targets.begin(), targets.end(), king) != targets.end();
    const int ahead = to + (mover == FIRST ? -17 : 17);
    const std::string line = line_motif(board, to, what);
    if (valuable.size() >= 2) {
        s = check ? what + "は王手で、同時に" + piece_on(board, valuable[1]) + "を狙う王手飛車取りです。"
                  : what + "は" + piece_on(board, valuable[0]) + "と" + piece_on(board, valuable[1]) + "の両取りです。";
        if (check && board.kind_at(valuable[1]) != ROOK && board.kind_at(valuable[1]) != DRAGON)
            s = what + "は王手で、同時に" + piece_on(board, valuable[1]) + "も狙う両取りです。";
    } else if (captured && recapture) {
        s = what + "は" + piece_name(captured) + "を取り返して、駒の損を取り戻す手です。";
    } else if (captured) {
        s = what + "で" + square_text(to) + "の" + piece_name(captured) +
            (piece_value(captured) >= 8 ? "を取り、大きな駒得になります。" : "を取って駒得します。");
        if (!line.empty())
            s += line.substr(what.size() + std::string("で").size()).insert(0, "さらに");
    } else if (kind_before == PAWN && is_drop(m) && is_playing_square(ahead) && owner_at(board, ahead) == ~mover) {
        move_list replies(0);
        generate_legal_moves(board, replies);
        const bool takeable = std::any_of(replies.begin(), replies.end(),
                                          [&](const list_node& n) { return !is_drop(n.move) && move_to(n.move) == to; });
        if (board.kind_at(ahead) == PAWN)
            s = what + "は" + square_text(ahead) + "の歩に合わせる合わせの歩で、歩の交換から筋を開けます。";
        else if (takeable)
            s = what + "は" + piece_on(board, ahead) + "の頭を叩く叩きの歩で、取らせて形を乱します。";
        else {
            writer_claim_log().rewritten(CLAIM_PAWN_TESUJI);
            s = what + "は" + piece_on(board, ahead) + "の頭に歩を打って" + piece_name(board.kind_at(ahead)) +
                "に当て、取られない歩で圧迫します。";
        }
    } else if (kind_before == PAWN && is_drop(m) && in_zone(to, mover)) {
        s = what + "は次の" + square_text(ahead) + "での成りを見せる垂れ歩です。";
    } else if (kind_before == PAWN && is_drop(m)) {
        s = what + "は歩を打って相手の駒の利きを止める、受けの歩です。";
    } else if (kind_before == PAWN && !is_drop(m) && !captured && is_playing_square(ahead) &&
               owner_at(board, ahead) == ~mover && board.kind_at(ahead) == PAWN) {
        s = what + "は突き捨てで、" + square_text(ahead) + "の歩と交換して筋を開けます。";
    } else if (!line.empty()) {
        s = line;
    } else if (check) {
        s = what + "は王手で、" + (box_of(board, king, ~mover).free.empty() ? "玉の逃げ道を狭めます。"
                                                                             : "相手の応手を限定します。");
    } else if (kind_before == KING) {
        const king_box box = box_of(board, to, mover);
        int guards = 0;
        for (int sq : box.own)
            guards += board.kind_at(sq) == GOLD || board.kind_at(sq) == SILVER;
        s = guards >= 2 ? what + "は玉を金銀の囲いの中へ入れて固める手です。"
                        : what + "は玉の早逃げで、相手の攻めから遠ざけます。";
    } else if (own_king > 0 && (kind_before == GOLD || kind_before == SILVER) &&
               std::max(std::abs(file_of(to) - file_of(own_king)), std::abs(rank_of(to) - rank_of(own_king))) <= 1) {
        s = what + "は" + piece_name(kind_before) + "を玉に寄せて囲いを固める手です。";
    } else if (own_king > 0 && static_cast<int>(box_of(board, own_king, mover).covered.size()) < near_before) {
        s = what + "で玉の周りへの相手の利きを消し、玉を守ります。";
    } else if (const std::vector<int> saved = [&] {
                   std::vector<int> out, now = hanging();
                   for (int sq : hanging_before)
                       if (sq != move_from(m) && std::find(now.begin(), now.end(), sq) == now.end())
                           out.push_back(sq);
                   return out;
               }();
               !saved.empty()) {
        s = what + "で、狙われていた" + piece_on(board, saved[0]) + "を守ります。";
    } else if (!targets.empty() && piece_value(board.kind_at(targets[0])) > piece_value(board.kind_at(to))) {
        s = what + "で" + piece_on(board, targets[0]) + "に当て、" + piece_name(board.kind_at(targets[0])) +
            "取りをかけます。";
    } else if (!targets.empty() && !defended(board, targets[0]) && board.kind_at(targets[0]) != PAWN) {
        s = what + "で守りのない" + piece_on(board, targets[0]) + "を狙います。";
    } else if (kind_before == PAWN && !is_drop(m) && !captured) {
        const int reach = mover == FIRST ? 10 - rank_of(to) : rank_of(to);  // 6: the fourth rank from the enemy
        s = reach >= 6 ? what + "は歩を伸ばして" + square_text(to) + "から相手陣に迫る手です。"
            : reach == 5 ? what + "は" + square_text(to) + "の位を取り、相手の駒の進出を抑える手です。"
                         : what + "は歩を突いて、後ろの駒の通り道を開ける手です。";
    } else if (move_promotes(m)) {
        weak = true;
        s = what + "は成り込みで、" + square_text(to) + "の駒の働きを高めます。";
    } else if (is_drop(m)) {
        weak = true;
        s = what + "は" + square_text(to) + "に駒を打って利きを足し、急所を押さえる手です。";
    } else {
        weak = true;
        s = what + "で" + piece_name(board.kind_at(to)) + "を" + square_text(to) + "へ活用し、次の狙いを作ります。";
    }
    board.undo_move();
    if (threat_after && weak)
        s = what + "は詰めろで、次に相手の玉を詰ます狙いです。";
    else if (threat_after)
        s += what + "は同時に詰めろにもなっています。";
    else if (threat_before && weak)
        s = what + "で相手の詰めろを防ぎ、自玉を守ります。";
    return s;
}

std::string refutation_text(shogiban& board, move_word other, move_word reply) {
    if (other == 0 || reply == 0)
        return {};
    const std::string other_text = move_text(board, other);
    board.do_move(other);
    const std::string reply_text = answer_text(board, reply, other);
    const std::string named = move_text(board, reply);
    std::string motif = move_motif(board, reply);
    board.undo_move();
    // The reply was named a moment ago: its motif goes on without naming it again.
    if (motif.starts_with(named + "で")) {
        motif.erase(0, named.size() + std::string("で").size());
        // "▲X で、…" leaves the comma that followed the name.
        if (motif.starts_with("、"))
            motif.erase(0, std::string("、").size());
    } else if (motif.starts_with(named + "は")) {
        motif.replace(0, named.size(), "この手");
    }
    return other_text + "には" + reply_text + "と返されます。" + motif;
}
