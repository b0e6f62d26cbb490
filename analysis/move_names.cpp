/*
 * Turns shogi positions and candidate moves into named features for the maximum-entropy text
 * model. Each routine reads facts from the board, builds strings from them and appends these to a
 * maxent_text_sample, either as indicators or as name and value pairs. The names are the link
 * between training and classification, so a changed spelling, table entry or threshold no longer
 * matches the weights of an existing model. Moves are described from the position before they are
 * played. Where the position afterwards is needed, do_move is paired with undo_move, so the caller
 * gets its board back unchanged.
 */
#include "analysis/move_names.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/movegen.h"
#include "search/move_model.h"
#include "search/see.h"

// Indexed by piece kind, in step with piece_letters and kind_codes below: a change in the
// numbering of kinds has to reach all three tables.
const char* const move_piece_names[16] = {"DM", "OU", "HI", "RY", "KA", "UM", "DM", "KI",
                                          "GI", "NG", "KE", "NK", "KY", "NY", "FU", "TO"};

namespace {

// The letters must stay lower-case ASCII, because move_piece_letter makes the opponent's form by
// subtracting 32. Kinds 0 and 6 share the king's 'o'; the other kinds have a letter each.
constexpr char piece_letters[] = "oohrauokgnymelft";

// +1 for the first player, -1 for the second: offsets and differences are multiplied by it.
int mirror_sign(int side) { return side == FIRST ? 1 : -1; }
// Turns the board round for the second player: 3 becomes 7, and 5 stays 5. Applying it twice gives
// the coordinate back.
int mirrored_coordinate(int c, int side) { return side == FIRST ? c : 10 - c; }

// The arguments go straight to snprintf, so a std::string has to be passed as c_str(). Results
// longer than 63 characters are cut at the end of the buffer.
std::string format(const char* pattern, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Walks the circular list of the side's attack entries on the square. The list ends where it
// began, at its head, so a square without attackers skips the loop and gives false.
bool has_slider_entry(const shogiban& b, int sq, int side) {
    const std::uint32_t head = shogiban::list_head(sq, side);
    for (std::uint32_t e = b.first_entry(head); e != head; e = b.entry(e).next)
        if (b.entry(e).slides() && b.entry(e).direct()) return true;
    return false;
}

// Tells the two owners apart on occupied squares only: an empty square would come out as SECOND.
// Callers therefore test for an empty square, or walk on to an occupied one, before they ask.
int owner_of(const shogiban& b, int sq) { return b.occupant(sq) == 1 ? FIRST : SECOND; }

bool is_slider_kind(int kind) {
    return kind == ROOK || kind == DRAGON || kind == BISHOP || kind == HORSE || kind == LANCE;
}

// The sliding steps of a piece kind for the side (a lance looks ahead only).
std::vector<int> slide_steps(int kind, int side) {
    // The first player moves towards lower ranks, so one rank ahead is -17 for it and +17 for the
    // second player. The other sliders have symmetric step sets and need no sign. The last return
    // serves bishop and horse, and would serve any non-slider too, so callers check is_slider_kind
    // first.
    const int s = mirror_sign(side);
    if (kind == LANCE) return {-17 * s};
    if (kind == ROOK || kind == DRAGON) return {-17, 17, -1, 1};
    return {-18, -16, 16, 18};
}

}  // namespace

char move_piece_letter(int kind, int owner, int side_to_move) {
    const char c = piece_letters[kind & 15];
    return owner == side_to_move ? c : static_cast<char>(c - 32);
}

std::string movepred_local_pattern(const shogiban& board, int square, int radius) {
    const int side = board.side(), s = mirror_sign(side);
    std::string out;
    for (int dr = -radius; dr <= radius; ++dr)
        for (int df = -radius; df <= radius; ++df) {
            // Multiplying by s turns the picture half round for the second player: with dr = -1
            // and df = 0 it reads square + 17, which is that player's square ahead. Equal
            // situations of both sides thus give equal strings.
            const int sq = square + s * (17 * dr + df);
            if (!is_playing_square(sq)) out += '#';
            else if (board.occupant(sq) == OCC_EMPTY) out += '.';
            else out += move_piece_letter(board.kind_at(sq), owner_of(board, sq), side);
        }
    // These marks follow the (2r + 1) x (2r + 1) picture characters, so with radius 1 they start
    // at the tenth. Their position tells them from the letters 'M' and 'E' inside the picture,
    // which stand for an opponent's NK and KY.
    if (board.count_attackers(square, side) > 0) out += 'M';
    if (board.count_attackers(square, ~side) > 0) out += 'E';
    return out;
}

void movepred_neighbour_pattern(const shogiban& board, move_word move, const std::string& prefix,
                                maxent_text_sample& out) {
    const int side = board.side(), s = mirror_sign(side);
    const int to = move_to(move), from = move_from(move);
    int number = 0;
    for (int offset : {-18, -17, -16, -1, 0, 1, 16, 17, 18}) {
        // Counts before the tests below, so skipped squares use up their number too. The square
        // straight ahead is always 2 and the destination itself would be 5, whatever else is empty
        // or off the board.
        ++number;
        const int sq = to + s * offset;
        if (sq == to || (!is_drop(move) && sq == from) || !is_playing_square(sq) || board.occupant(sq) == OCC_EMPTY)
            continue;
        std::string name = "U" + std::to_string(number) + move_piece_letter(board.kind_at(sq), owner_of(board, sq), side) + prefix;
        if (is_drop(move)) name += 'd';
        out.indicator_features.push_back(name);
    }
}

void movepred_relative_pieces(const shogiban& board, move_word move, int radius, maxent_text_sample& out) {
    const int side = board.side(), s = mirror_sign(side);
    // A drop has no origin. The -1 cannot match a piece below, since squares up to 1 are skipped
    // before the comparison matters.
    const int to = move_to(move), from = is_drop(move) ? -1 : move_from(move);
    const char mover = move_piece_letter(move_kind(move), side, side);
    for (int c = 0; c < 2; ++c) {
        const int owner = side_word(c);
        for (int p = board.pieces[PIECE_LIST_HEAD + c].next; p != PIECE_LIST_HEAD + c; p = board.pieces[p].next) {
            const int sq = board.pieces[p].square;
            // Leaves out entries without a playing square and the moving piece itself. A piece
            // about to be captured stays in and appears as an opponent's piece with offset 0.
            if (sq <= 1 || sq == from) continue;
            const int kind = board.pieces[p].kind;
            const int df = file_of(sq) - file_of(to), dr = rank_of(sq) - rank_of(to);
            if (kind != KING && (std::abs(df) > radius || std::abs(dr) > radius)) continue;
            // File differences lie within -8..8, so 17 * dr + df is different for each pair, even
            // for a distant king. One file up and one rank down in number gives -16 for the first
            // player and 16 for the second.
            out.indicator_features.push_back(format(owner == side ? "%cM%c%d" : "%cE%c%d", mover,
                                                    move_piece_letter(kind, owner, side), s * (17 * dr + df)));
        }
    }
}

maxent_text_sample position_sample_features(const shogiban& board, bool second_moved) {
    maxent_text_sample out;
    out.label = second_moved ? "-" : "+";
    // Files and ranks stay absolute here, unlike in the move features: the owner is spelled out as
    // S or G, and board.side() is not read. Which side moved is told by the label alone.
    const int k1 = board.king_square(FIRST), k2 = board.king_square(SECOND);
    const std::string s = format("S%d%dOU_", file_of(k1), rank_of(k1));
    const std::string g = format("G%d%dOU_", file_of(k2), rank_of(k2));
    for (int c : {1, 0}) {
        for (int p = board.pieces[PIECE_LIST_HEAD + c].next; p != PIECE_LIST_HEAD + c; p = board.pieces[p].next) {
            // A negative square is read as 0, so that file_of and rank_of get a valid argument.
            // Pieces of one side and kind with such squares yield the same name, repeated once for
            // each piece.
            const int sq = std::max(board.pieces[p].square, 0);
            const std::string piece = format("%s%d%d%s", c == 0 ? "S" : "G", file_of(sq), rank_of(sq),
                                             move_piece_names[board.pieces[p].kind & 15]);
            out.indicator_features.push_back("#####_" + piece);
            out.indicator_features.push_back(s + piece);
            out.indicator_features.push_back(g + piece);
        }
    }
    return out;
}

int position_sample_generator(shogiban& board, move_word recorded, maxent_model& model, std::mt19937& random) {
    // Wraps the model in a callback so that the sampling rules exist once, in the overload below.
    return position_sample_generator(board, recorded, random,
                                     [&model](const maxent_text_sample& s) { model.add_sample(s); });
}

int position_sample_generator(shogiban& board, move_word recorded, std::mt19937& random,
                              const std::function<void(const maxent_text_sample&)>& add) {
    // Both tests come before the move generation and the shuffle, so a rejected position costs
    // little and leaves the random generator untouched.
    if (board.eval.phase() >= 20 || see(board, recorded, true) > 0) return 0;
    move_list moves;
    generate_moves_or_evasions(board, moves);
    std::vector<move_word> v;
    // Both sides of the later comparison with the recorded move go through move_body, so anything
    // a list entry carries besides the body cannot make equal moves look different.
    for (const list_node& n : moves) v.push_back(move_body(n.move));
    if (v.size() < 2) return 0;
    // The recorded move stays in the list. With 30 moves it comes first in about one shuffle of
    // 30, and then the position gives one sample instead of two.
    std::shuffle(v.begin(), v.end(), random);
    // Read before do_move, while side() still names the mover. If the first player moves, the
    // recorded move's position is labelled "+" and the alternative's "-", although the same side
    // made both moves.
    const bool second = board.side() == SECOND;
    board.do_move(move_body(recorded));
    add(position_sample_features(board, second));
    board.undo_move();
    if (v.front() == move_body(recorded)) return 1;
    board.do_move(v.front());
    add(position_sample_features(board, !second));
    board.undo_move();
    return 2;
}

namespace {

// The named features of one move, added in order by the steps below; the facts of the move they share are read
// once.
struct named_move_features {
    // References to the caller's objects, so a named_move_features must not outlive the call that
    // builds it.
    maxent_text_sample& out;
    bool clamp;
    shogiban& board;
    const move_context& context;
    move_word move, prev;
    // Kept from the position before the move. add_attack_features relies on that while the move is
    // played on the board.
    int side, opponent, s;
    int from, to;
    bool drop;
    int kind;
    std::string x;
    // Zero means none: no captured piece, or no king on the board, in which case the features for
    // that king are skipped.
    int phase, captured, enemy_king, own_king;

    // Members are initialised in the order of their declaration, and later ones use earlier ones:
    // opponent and s need side, x needs kind, captured needs drop and to. Keep that order when
    // adding fields, and construct the object before the move is played.
    named_move_features(maxent_text_sample& out, bool clamp, shogiban& board, const move_context& context,
                        move_word move, move_word prev)
        : out(out), clamp(clamp), board(board), context(context), move(move), prev(prev), side(board.side()),
          opponent(~side), s(mirror_sign(side)), from(move_from(move)), to(move_to(move)), drop(is_drop(move)),
          kind(move_kind(move)), x(move_piece_names[kind]), phase(board.eval.phase()),
          captured(drop ? 0 : board.kind_at(to)), enemy_king(board.king_square(opponent)),
          own_king(board.king_square(side)) {}

    void add(const std::string& name) { out.indicator_features.push_back(name); }
    void value(const std::string& name, double v) { out.real_features.emplace_back(name, v); }

    // The piece moved or dropped, and a drop straight into the fight.
    void add_kind_features() {
        add((drop ? "Kkd" : "Kd") + x);
        if (drop && board.count_attackers(to, side) > 0 && board.count_attackers(to, opponent) > 0 &&
            mirrored_coordinate(rank_of(to), side) == 3)
            add("Buchikomi" + x);
    }

    // How the move answers the opponent's last one: near it, fleeing it, taking back on its square.
    void add_last_move_features() {
        if (is_null_move(prev)) return;
        const int d = square_distance(to, move_to(prev));
        if (d <= 3) add("LMDt" + std::to_string(d));
        if (!drop) {
            // A distance of 0 cannot come up here, since the origin holds the mover's own piece,
            // and distances above 2 give no name.
            const int f = square_distance(from, move_to(prev));
            if (f == 1 || f == 2) add("LMDf" + std::to_string(f));
            // Looks for the piece that has just moved among the opponent's direct attackers of the
            // origin. Together with a positive threat value there, this means the move takes a
            // piece away from a threat made by the last move.
            const std::uint32_t head = shogiban::list_head(from, opponent);
            bool attacker = false;
            for (std::uint32_t e = board.first_entry(head); e != head; e = board.entry(e).next)
                attacker |= board.entry(e).direct() && static_cast<int>(board.entry(e).attacker) == move_to(prev);
            if (attacker && context.threat[move_context::cell(from)] > 0) add("LMatkNige" + x);
        }
        if (to == move_to(prev) && board.count_attackers(to, side) == 0) {
            const int prev_kind = unpromoted_kind(move_kind(prev));
            if (board.count_attackers(to, opponent) == 0) add("LMfD");
            else if (prev_kind == LANCE || prev_kind == PAWN) add("LMfD-");
        }
    }

    // Captures, promotions and escapes from threatened squares.
    void add_capture_and_escape_features() {
        // The factor 0.001 brings costs in the hundreds or thousands near the 0/1 size of the
        // indicators: 500 becomes 0.5.
        value("MVVAL", move_cost(move) * 0.001);
        if (to == context.best_capture_square) add("MaxCP");
        if (captured != 0) {
            if (enemy_king != 0 && square_distance(to, enemy_king) == 1) add("CapDef");
            add(std::string("Cap") + move_piece_names[captured] + "by" + x);
        }
        if (move_promotes(move)) add("Nari" + x);
        if (!drop && context.threat[move_context::cell(from)] > 0) {
            // Away from the most threatened square, or from another threatened one: into danger ("-") or not.
            if (from == context.threatened_square) add("MaxEsc" + x);
            else add((board.count_attackers(to, opponent) > 0 ? "Esc-" : "Esc") + x);
        }
    }

    // Sliders' lines the move opens, blocks or shields.
    void add_line_features() {
        // An own slider that reaches the origin is stopped there by the moving piece, so leaving
        // the square lets its line run on.
        if (!drop && has_slider_entry(board, from, side)) add("OpnLgKiki");
        if (board.occupant(to) == OCC_EMPTY && has_slider_entry(board, to, opponent))
            add((board.in_check() ? "BlkLgKiki+" : "BlkLgKiki") + x);
        {
            const std::uint32_t head = shogiban::list_head(to, opponent);
            bool shields = false;
            for (std::uint32_t e = board.first_entry(head); e != head && !shields; e = board.entry(e).next) {
                const attack_entry& a = board.entry(e);
                if (!a.slides() || !a.direct()) continue;
                // The direction in which the slider arrives, carried on beyond the destination. An
                // attacker two ranks away, with a difference of 34, gives a step of 17.
                const int step = unit_step(to - static_cast<int>(a.attacker));
                int sq = to + step;
                while (is_playing_square(sq) && board.occupant(sq) == OCC_EMPTY) sq += step;
                // The first piece behind the destination decides: it must be the mover's own and
                // under threat. The walk also stops at the origin, but that piece is the one
                // moving, so it does not count as shielded.
                shields = is_playing_square(sq) && sq != from && owner_of(board, sq) == side &&
                          context.threat[move_context::cell(sq)] > 0;
            }
            if (shields) add("Ai" + x);
        }
    }

    // The squares themselves: from and to by phase, the surroundings, drops and pawn pushes into the enemy camp.
    void add_square_features() {
        if (phase <= 31) {
            // Squares are absolute here, so the second player's moves get a G. FU from 77 to 76
            // without promotion gives "CM7776FU0_", and the second player's FU from 33 to 34 gives
            // "CM3334FU0G_". A drop has only its destination and no promotion digit.
            std::string cm = drop ? format("CM%d%d%s", file_of(to), rank_of(to), x.c_str())
                                  : format("CM%d%d%d%d%s%d", file_of(from), rank_of(from), file_of(to), rank_of(to),
                                           x.c_str(), move_promotes(move) ? 1 : 0);
            if (side == SECOND) cm += "G";
            add(cm + "_");
            if (!drop) add(format("Pos%d%d%s", file_of(to), rank_of(to), x.c_str()));
        }
        if (phase < 64) {
            // Both pictures show the board before the move, so the moving piece is still in the
            // centre of the "fm_" picture, and also in the first one if it starts next to the
            // destination.
            add(x + "_to_" + movepred_local_pattern(board, to, 1));
            if (!drop) add("fm_" + movepred_local_pattern(board, from, 1));
        }
        // Runs from -4 on the far rank to 4 on the mover's back rank. A second player's drop on
        // rank 7 gives 10 - 7 - 5 = -2. Drops count from -2, the enemy's three ranks, while pawn
        // moves, promoted pawns included, count from -1, one rank earlier.
        const int rank_from_middle = mirrored_coordinate(rank_of(to), side) - 5;
        if (drop && rank_from_middle < -1) add(format("Uchikomi%s%d", x.c_str(), rank_from_middle));
        if (!drop && unpromoted_kind(kind) == PAWN && rank_from_middle < 0) add(format("Futara%d", rank_from_middle));
    }

    // Nearness of the destination to both kings.
    void add_king_distance_features() {
        // Nearness to the kings, weighted by the moving piece's worth in pawns.
        const char letter = move_piece_letter(kind, side, side);
        // With the factor 0.0134 below, a piece value of 500 gives 5 * 0.0134 = 0.067. The cap of
        // 1 is reached only from a value of about 7463.
        const double worth = piece_value[kind] / 100.0;
        for (const auto& [king, tag] : {std::pair{enemy_king, "RCE"}, std::pair{own_king, "RCM"}}) {
            if (king == 0) continue;
            // The file distance has no sign, so left and right of the king share a name. The rank
            // difference keeps its sign in the mover's view: one file aside and two ranks short of
            // the enemy king ends in "12", two ranks past it in "1-2".
            std::string name = format("%s%c%d%d", tag, letter, std::abs(file_of(to) - file_of(king)),
                                      s * (rank_of(to) - rank_of(king)));
            if (drop) name += "d";
            value(name, std::min(1.0, worth * 0.0134));
        }
    }

    // The exchange on the destination, its defenders and attackers, and the piece kinds that say more.
    void add_exchange_features() {
        const int exchange = see(board, move, false);
        // With clamp set, an exchange of 1200 gives 0.8 instead of 1.2. The sign is not affected,
        // so SS+ and SS- come out the same either way, and an even exchange adds neither.
        value("MVSCR", (clamp ? std::clamp(exchange, -800, 800) : exchange) * 0.001);
        if (exchange > 0) add("SS+");
        if (exchange < 0) add("SS-");
        if (!drop && enemy_king != 0)
            add(format("EouD%dto%d", square_distance(from, enemy_king), square_distance(to, enemy_king)));
        if (board.count_attackers(to, opponent) > 0) add(drop && kind == LANCE ? "nKikiKY" : "nKiki");
        // A piece moving on the board is itself one of the attackers of its destination, so a
        // second one is needed for support. A dropped piece is not, so one is enough.
        if (board.count_attackers(to, side) > (drop ? 0 : 1)) add("Himo");
        if (!drop && own_king != 0 && (kind == GOLD || kind == SILVER) &&
            square_distance(to, own_king) < square_distance(from, own_king))
            add("Kinyori");
        if (unpromoted_kind(kind) == LANCE && !move_promotes(move)) add("KY");
        if (drop && kind == PAWN) add("i_Fu");
        if (drop && kind == LANCE) add("i_Ky");
        // The enemy king one file away or on the same file, one rank from the destination or level with it.
        if (enemy_king != 0 && std::abs(file_of(to) - file_of(enemy_king)) <= 1) {
            // Positive when the king is further ahead: a first player's piece landing on rank 4
            // with the king on rank 3 gives 1, and the mirrored case gives 1 for the second player
            // too.
            const int dy = s * (rank_of(to) - rank_of(enemy_king));
            if (dy >= -1 && dy <= 1) add(format("kEouY%d", dy));
        }
    }

    // Lances left behind or exposed, and skewers.
    void add_lance_and_skewer_features() {
        // A lance still on its starting square (an edge file, the back rank) that moves.
        if (!drop && kind == LANCE && mirrored_coordinate(rank_of(from), side) == 9 &&
            (file_of(from) == 1 || file_of(from) == 9))
            add("iKY");
        // A lance that stops with an empty square in front, where the opponent's pawn in hand can strike it.
        if (unpromoted_kind(kind) == LANCE && !move_promotes(move) && board.hand_count(opponent, H_PAWN) > 0) {
            // One rank forward in the mover's direction. At the far edge this is no playing
            // square, so the board test has to come before the occupancy test.
            const int ahead = to - s * 17;
            if (is_playing_square(ahead) && board.occupant(ahead) == OCC_EMPTY) add("TatakareKY");
        }
        // A skewer: along a line of the moved piece, an opponent's piece with a more valuable one behind it.
        if (is_slider_kind(kind)) {
            bool skewer = false;
            for (int step : slide_steps(kind, side)) {
                // The origin counts as empty in both walks, because the piece will have left it by
                // the time its line matters.
                int sq = to + step;
                while (is_playing_square(sq) && (board.occupant(sq) == OCC_EMPTY || sq == from)) sq += step;
                // The walk ends on an occupied square or off the board, so owner_of is asked about
                // real pieces only. An own piece in front ends this direction.
                if (!is_playing_square(sq) || owner_of(board, sq) != opponent) continue;
                int behind = sq + step;
                while (is_playing_square(behind) && (board.occupant(behind) == OCC_EMPTY || behind == from)) behind += step;
                // The comparison is strict: two pieces of equal value in line are no skewer. One
                // matching direction is enough for the name.
                skewer |= is_playing_square(behind) && owner_of(board, behind) == opponent &&
                          piece_value[board.kind_at(behind)] > piece_value[board.kind_at(sq)];
            }
            if (skewer) add("Kushi");
        }
    }

    // What the moved piece attacks, supports and repels from its destination.
    void add_attack_features() {
        // Pieces the moved piece attacks from its destination.
        board.do_move(move);
        bool attacks = false, supported_attack = false;
        // The chain runs through the attacks that start from a square, whereas list_head gathers
        // those aimed at one. It is read after do_move, so it describes the moved piece on its new
        // square.
        const std::uint32_t chain = shogiban::chain_head(to);
        for (std::uint32_t e = board.entry(chain).chain; e != chain; e = board.entry(e).chain) {
            const attack_entry& a = board.entry(e);
            const int t = static_cast<int>(a.target);
            // The test for an empty square must precede owner_of. Attacks on the king are left
            // out, so a bare check does not count as "Atk".
            if (!a.direct() || board.occupant(t) == OCC_EMPTY || owner_of(board, t) != opponent || board.kind_at(t) == KING)
                continue;
            attacks = true;
            // The moved piece is one of the attackers counted, so more than one means that another
            // piece backs the attack.
            supported_attack |= board.count_attackers(t, side) > 1;
        }
        // A gold or silver of the side to move without a defender before the move that has one after it.
        bool newly_supported = false;
        for (int offset : {-18, -17, -16, -1, 1, 16, 17, 18}) {
            const int sq = to + offset;
            if (!is_playing_square(sq) || sq == from || board.occupant(sq) == OCC_EMPTY || owner_of(board, sq) != side)
                continue;
            const int k = board.kind_at(sq);
            if (k != GOLD && k != SILVER) continue;
            // Steps back to the position before the move to count the old defenders, then plays
            // the move again. The pair must stay together, because the rest of the loop and the
            // code after it need the position after the move. Do not hold a reference to an attack
            // entry across it.
            board.undo_move();
            const bool alone = board.count_attackers(sq, side) == 0;
            board.do_move(move);
            // Any new defender counts, not just the moved piece: an own line opened by the move is
            // enough.
            newly_supported |= alone && board.count_attackers(sq, side) > 0;
        }
        // Opponent's pieces the moved piece repels: those it attacks that attack a piece of the side to move.
        int repelled = 0;
        // Starts again from the head, since the board may have been undone and replayed in the
        // loop above.
        for (std::uint32_t e = board.entry(chain).chain; e != chain; e = board.entry(e).chain) {
            const attack_entry& a = board.entry(e);
            const int t = static_cast<int>(a.target);
            if (!a.direct() || board.occupant(t) == OCC_EMPTY || owner_of(board, t) != opponent || board.kind_at(t) == KING)
                continue;
            const std::uint32_t targets = shogiban::chain_head(t);
            bool threatens = false;
            for (std::uint32_t f = board.entry(targets).chain; f != targets && !threatens; f = board.entry(f).chain) {
                const attack_entry& b = board.entry(f);
                const int u = static_cast<int>(b.target);
                // The moved piece on its new square is a valid target too, so an opponent's piece
                // that attacks it back also counts as repelled.
                threatens = b.direct() && board.occupant(u) != OCC_EMPTY && owner_of(board, u) == side;
            }
            repelled += threatens;
        }
        // From here on the board is as the caller left it. The names below depend only on the
        // flags gathered above.
        board.undo_move();
        if (attacks) add("Atk");
        if (supported_attack) add("AtkSupport");
        if (newly_supported) add("UkiKGhimo");
        if (repelled == 1) add("Hajiki1");
        if (repelled >= 2) add("Hajiki2");
    }
};

}  // namespace

void score_move_named(maxent_text_sample& out, bool clamp, int thread, shogiban& board, const move_context& context,
                      move_word move, move_word prev) {
    (void)thread;
    // The constructor reads the facts shared by the steps, so it must see the board before the
    // move. The steps append to out without clearing it, and their order is the order of the names
    // in the sample.
    named_move_features f(out, clamp, board, context, move, prev);
    f.add_kind_features();
    f.add_last_move_features();
    f.add_capture_and_escape_features();
    f.add_line_features();
    f.add_square_features();
    f.add_king_distance_features();
    f.add_exchange_features();
    f.add_lance_and_skewer_features();
    f.add_attack_features();
}

namespace {

// Piece kinds 0..15 as the ten codes of the numeric names (promoted minor pieces count as gold).
constexpr int kind_codes[16] = {0, 0, 1, 2, 3, 4, 0, 5, 6, 5, 7, 5, 8, 5, 9, 5};

// The destination's code relative to a king: mirrored rank difference, the king's distance from file 5, the
// file code and the piece-kind code.
int king_relative_code(int to, int king, int side, int kind) {
    const int s = mirror_sign(side);
    const int kf = file_of(king), tf = file_of(to);
    int file_code = std::abs(tf - kf);
    const bool same_side = (tf - 5) * (kf - 5) > 0;
    // Squares further from file 5 than the king, on its own side, get the codes its distance to
    // the other files leaves free. With the king on file 8, files 8 down to 1 give 0 to 7 and file
    // 9 gives 3 - 4 + 9 = 8. A position mirrored left to right has the same code.
    if (same_side && std::abs(tf - 5) > std::abs(kf - 5)) file_code = std::abs(kf - 5) - std::abs(tf - 5) + 9;
    const int dy = s * (rank_of(to) - rank_of(king));
    // dy + 8 lies in 0..16, the file code in 0..8 and the kind code in 0..9, so the factors 17, 9
    // and 16 keep the parts apart. King on 59, FU to 76: dy is -3 and the file code 2, so ((-3 + 0
    // + 8) * 9 + 2) * 16 + 9 = 761.
    return ((dy + std::abs(kf - 5) * 17 + 8) * 9 + file_code) * 16 + kind_codes[kind & 15];
}

// The class 0..7 of a unit step in the order -16, -17, -18, -1, 16, 17, 18, 1 (mirrored for the side).
int direction_class(int from, int to, int side) {
    // The sign makes directions relative to the mover: straight ahead is -17 for both players and
    // gives class 1.
    const int step = mirror_sign(side) * unit_step(to - from);
    static constexpr int order[8] = {-16, -17, -18, -1, 16, 17, 18, 1};
    for (int i = 0; i < 8; ++i)
        if (order[i] == step) return i;
    // A step missing from the table shares class 0 with -16.
    return 0;
}

// The code of a square's content for the "happou" names: 20 off the board, else the piece-kind code, + 10 for an
// opponent's piece.
int content_code(const shogiban& board, int sq, int side) {
    if (!is_playing_square(sq)) return 20;
    // Expects an occupied square, as the walk in movepred_feature_names ensures. An own king gives
    // 0 and the opponent's 10; no piece reaches 20, which stays free for the edge.
    return kind_codes[board.kind_at(sq) & 15] + (owner_of(board, sq) == side ? 0 : 10);
}

}  // namespace

void movepred_feature_names(maxent_text_sample& out, shogiban& board, move_word move, move_word prev) {
    const int side = board.side(), opponent = ~side, s = mirror_sign(side);
    const int from = move_from(move), to = move_to(move);
    const bool drop = is_drop(move);
    const int kind = move_kind(move);
    const std::string x = move_piece_names[kind];
    // The share runs from 0 at phase 0 to 1 at phase 127 and splits the paired features below
    // between their "j" and "s" names.
    const double w = board.eval.phase() / 127.0;
    auto add = [&](const std::string& name) { out.indicator_features.push_back(name); };
    // A twin pair: the "j" name weighted by the phase share, the "s" name by the rest.
    auto twin = [&](const std::string& stem, const std::string& tail, double v) {
        // The two values add up to v: with v = 0.5 and w = 0.25 they are 0.125 and 0.375. If both
        // names have the same weight, the pair acts like one feature that ignores the phase.
        out.real_features.emplace_back(stem + "j" + tail, v * w);
        out.real_features.emplace_back(stem + "s" + tail, v * (1 - w));
    };
    twin("MVVAL", "", move_cost(move) * 0.001);
    if (board.count_attackers(to, side) > 0) add("to_masu_fkiki");
    if (has_slider_entry(board, to, side)) add("to_masu_flong");
    if (board.count_attackers(to, opponent) > 0) add("to_masu_ekiki");
    if (has_slider_entry(board, to, opponent)) add("to_masu_elong");
    if (drop) {
        twin("Kkd", x, 1);
    } else {
        if (board.count_attackers(from, side) > 0) add("f_masu_fkiki");
        if (has_slider_entry(board, from, side)) add("f_masu_flong");
        if (board.count_attackers(from, opponent) > 0) add("f_masu_ekiki");
        if (has_slider_entry(board, from, opponent)) add("f_masu_elong");
        twin("Kd", x, 1);
        // The exchange on the origin is worked out only when the opponent attacks that square, and
        // the name is added only if the result is positive.
        if (board.count_attackers(from, opponent) > 0 && see_sequence(board, from, opponent, {}, true) > 0)
            add("escape");
        const int captured = board.kind_at(to);
        const int enemy_king = board.king_square(opponent);
        if (captured != 0) {
            if (enemy_king != 0 && square_distance(to, enemy_king) == 1) add("CapDef");
            add(std::string("Cap") + move_piece_names[captured] + "by" + x);
        }
        if (move_promotes(move)) twin("Nari", x, 1);
    }
    if (!is_null_move(prev)) {
        twin("LMD", format("=%d", square_distance(to, move_to(prev))), 1);
        if (!drop) twin("LMDF", format("=%d", square_distance(from, move_to(prev))), 1);
    }
    // Always limited to -0.8..0.8 here; there is no switch like clamp in score_move_named.
    twin("MVSCR", "", std::clamp(see(board, move, false), -800, 800) * 0.001);
    const int own_king = board.king_square(side), enemy_king = board.king_square(opponent);
    if (own_king != 0) twin("idf", format("=%d", king_relative_code(to, own_king, side, kind)), 1);
    if (enemy_king != 0) twin("ide", format("=%d", king_relative_code(to, enemy_king, side, kind)), 1);
    // Adding 2 to the direction class keeps 0 free for drops and 1 for the knight case. A step
    // straight ahead, class 1, becomes 3.
    const int shape = drop ? 0 : unpromoted_kind(kind) == KNIGHT && !move_promotes(move) ? 1 : 2 + direction_class(from, to, side);
    for (const auto& [king, stem] : {std::pair{own_king, "foupp"}, std::pair{enemy_king, "eoupp"}}) {
        if (king == 0) continue;
        // The first five numbers are single digits, so they need no separators. The second
        // player's king on 51 and its FU going from 33 to 34 turn into 59 and 76, with kind code 9
        // and shape 3: "foupp59769_3".
        const std::string tail = format("%d%d%d%d%d_%d", mirrored_coordinate(file_of(king), side),
                                        mirrored_coordinate(rank_of(king), side), mirrored_coordinate(file_of(to), side),
                                        mirrored_coordinate(rank_of(to), side), kind_codes[kind & 15], shape);
        out.real_features.emplace_back(std::string(stem) + tail + "j", w);
        out.real_features.emplace_back(std::string(stem) + tail + "s", 1 - w);
    }
    for (int offset : {-16, -17, -18, -1, 16, 17, 18, 1}) {
        const int step = s * offset;
        int sq = to + step;
        std::string stem = "happou";
        // An empty neighbour, or the origin that the piece leaves, sends the walk on to the first
        // piece or the edge, and the R in the stem marks that it lies further away. The walk also
        // guarantees that content_code never sees an empty square.
        if (is_playing_square(sq) && (board.occupant(sq) == OCC_EMPTY || sq == from)) {
            stem = "happouR";
            while (is_playing_square(sq) && (board.occupant(sq) == OCC_EMPTY || sq == from)) sq += step;
        }
        // Prints the unmirrored offset, so both players share the names. Kind code 1 with the
        // board edge directly ahead gives "happou1_-17_20"; with the enemy king further along that
        // line it gives "happouR1_-17_10".
        const std::string name = format("%s%d_%d_%d", stem.c_str(), kind_codes[kind & 15], offset, content_code(board, sq, side));
        out.real_features.emplace_back(name + "j", w);
        out.real_features.emplace_back(name + "s", 1 - w);
    }
}
