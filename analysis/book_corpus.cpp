/*
 * Reads and writes corpus games as text, replays them on a board and gathers their moves into a
 * weighted opening book, with two searches that examine a book or a corpus for unwanted moves. A
 * game passes from parse_corpus_line through replay_corpus_game, which checks legality and works
 * out opening types, to book_builder::add, which merges its moves by position. Bad moves are
 * collected separately and joined to the stored ones only when counted or written. write() then
 * settles the style flags on a copy and hands it to joban_hash. Positions are identified
 * throughout by the three words of their key.
 */
#include "analysis/book_corpus.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "analysis/opening_type.h"
#include "core/movegen.h"
#include "core/shogiban.h"
#include "records/csa_filter.h"
#include "records/kifu_array.h"
#include "records/record_line_board.h"
#include "book/book_probe.h"
#include "book/joban_hash.h"
#include "book/joseki_file.h"
#include "search/root_search.h"
#include "search/searcher.h"

namespace {

// A sign, two digits for the origin square, two for the target and two letters for the piece:
// "+7776FU" is 1 + 2 + 2 + 2 characters.
constexpr std::size_t kCsaMove = 7;

}  // namespace

// The counterpart of parse_corpus_line, which splits at the first two spaces; a source that is
// empty or contains a space would not read back. Any result other than a win for either side is
// written as "=".
std::string corpus_line(const corpus_game& game) {
    std::string line = game.result == first_won ? "+" : game.result == second_won ? "-" : "=";
    line += " " + game.source + " ";
    for (const std::string& m : game.moves) line += m;
    return line;
}

// Clears the game first and fills it as it goes, so after a failure it may hold part of the line.
// A line with an empty move section is accepted as a game without moves.
bool parse_corpus_line(const std::string& line, corpus_game& game, std::string& error) {
    game = {};
    const auto first_space = line.find(' ');
    const auto second_space = first_space == std::string::npos ? first_space : line.find(' ', first_space + 1);
    // The first space must be at index 1, which forces a one-character result, and two spaces in a
    // row mean an empty source.
    if (first_space != 1 || second_space == std::string::npos || second_space == first_space + 1) {
        error = "not \"RESULT SOURCE MOVES\"";
        return false;
    }
    switch (line[0]) {
        case '+': game.result = first_won; break;
        case '-': game.result = second_won; break;
        case '=': game.result = drawn; break;
        default: error = "result \"" + line.substr(0, 1) + "\" is not +, - or ="; return false;
    }
    game.source = line.substr(first_space + 1, second_space - first_space - 1);
    std::string moves = line.substr(second_space + 1);
    while (!moves.empty() && (moves.back() == '\r' || moves.back() == ' ')) moves.pop_back();
    if (moves.size() % kCsaMove != 0) {
        error = "the moves are not 7-character CSA moves";
        return false;
    }
    for (std::size_t i = 0; i < moves.size(); i += kCsaMove) {
        // The number of moves already taken gives the expected side: even for the first player,
        // odd for the second.
        const char sign = game.moves.size() % 2 == 0 ? '+' : '-';
        if (moves[i] != sign) {
            error = "move " + std::to_string(game.moves.size() + 1) + " is not the " +
                    (sign == '+' ? "first" : "second") + " player's";
            return false;
        }
        game.moves.push_back(moves.substr(i, kCsaMove));
    }
    return true;
}

// Converts through replay_game, whose callback turns each move into CSA text for the side to move
// on the board it is given. A false return can leave the moves converted so far in the output.
bool corpus_game_from_positions(const position_game& game, const std::string& source, int max_plies,
                                corpus_game& out, std::string& error) {
    out = {};
    out.result = game.result;
    out.source = source;
    return replay_game(
        game,
        [&](shogiban& board, int ply, std::int16_t) {
            // Later plies are passed over without ending the replay.
            if (ply >= max_plies) return;
            const std::string usi = decode_usi_move(game.moves[static_cast<std::size_t>(ply)]);
            const move_word m = legal_usi_move(board, usi);
            if (m != 0) out.moves.push_back(move_to_csa(m, board.side()));
        },
        error);
}

std::uint32_t opening_style_flags(int type) {
    switch (type) {
        case OPENING_SHIKENBISHA: case OPENING_SANGENBISHA: case OPENING_MUKAIBISHA: case OPENING_NAKABISHA:
        case OPENING_AIFURIBISHA:
            return 2;
        case OPENING_OTHER:
            return 0;
        default:
            // Every type below OPENING_OTHER that is not listed above counts as static rook;
            // negative or larger values get no flag.
            return type >= 0 && type < OPENING_OTHER ? 1 : 0;
    }
}

// Compares the origin and target files only: "+2878HI" leaves file 2 and counts, "+2824HI" stays
// on it and does not. The rook need not be the one that started there; any rook or dragon of the
// mover on that file qualifies.
bool rook_leaves_home_file(const std::string& m) {
    if (m.size() != kCsaMove || m.compare(1, 2, "00") == 0) return false;
    const char home = m[0] == '+' ? '2' : '8';
    return (m.compare(5, 2, "HI") == 0 || m.compare(5, 2, "RY") == 0) && m[1] == home && m[3] != home;
}

// Walks the book depth first on a single board, playing and taking back each candidate. Moves that
// take the rook off its file are counted but not followed, so the result covers only lines in
// which both rooks have kept to their files.
masked_walk walk_masked_book(joseki_file& book, std::uint32_t mask, int max_plies) {
    masked_walk result;
    auto board = std::make_unique<shogiban>();
    record_line_board walked(*board);
    // Positions already entered, so transpositions are counted once and repetitions cannot make
    // the walk run on.
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> seen;
    std::string line;
    const book_probe_tests tests{[&board](std::uint32_t m) { return is_fully_legal(*board, move_body(m)); },
                                 [](std::uint32_t) { return false; }};
    std::function<void(int)> walk = [&](int ply) {
        const position_key key = board->key();
        // The ply limit is tested first, so a position met only at the limit is not marked as seen
        // and can still be walked when reached earlier in another line.
        if (ply >= max_plies || !seen.insert({key.low, key.high, key.hand}).second) return;
        std::vector<joseki_move_pair> candidates;
        std::uint64_t total = 0;
        if (!book_candidates(book, key, mask, tests, candidates, total)) return;
        ++result.positions;
        for (const joseki_move_pair& c : candidates) {
            if (joseki_weight(c.move) == 0) continue;  // never drawn
            const std::string text = move_to_csa(move_body(c.move), board->side());
            if (rook_leaves_home_file(text)) {
                // Counts every such move but records the line of the first one only.
                if (result.rook_leaving++ == 0) result.first_leaving = line + text;
                continue;
            }
            // The text and the board must advance and retreat together; the resize below removes
            // exactly the seven characters added here, keeping the line equal to the moves on the
            // board.
            line += text;
            walked.push(move_body(c.move));
            walk(ply + 1);
            walked.pop();
            line.resize(line.size() - kCsaMove);
        }
    };
    walk(0);
    return result;
}

// Searches each distinct pair of position and move once across all games, caching the value before
// the move per position so that several moves from one position share it. A losing move is
// reported with the line of the first game that reached it.
std::vector<losing_move> find_losing_moves(const std::vector<corpus_game>& games, int budget, int margin, int plies,
                                           std::size_t& searched,
                                           const std::function<void(std::size_t, std::size_t)>& progress) {
    using key_words = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    std::vector<losing_move> losing;
    searched = 0;
    Searcher searcher(1u << 20);
    // The search starts from a copy at ply 0.
    auto search_value = [&searcher, budget](const shogiban& board) {
        piece_list now;
        board.get_position(now);
        auto copy = std::make_unique<shogiban>();
        copy->set_position(now, board.side(), true);
        searcher.new_game();
        move_list pv;
        return search_by_budget(searcher.state(), *copy, budget, pv);
    };
    std::set<std::pair<key_words, std::uint32_t>> done;
    std::map<key_words, int> values;  // of the positions before the moves, for their movers
    for (const corpus_game& game : games) {
        auto board = std::make_unique<shogiban>();
        record_line_board line(*board);
        std::string moves;
        for (std::size_t i = 0; i < game.moves.size() && static_cast<int>(i) < plies; ++i) {
            const move_word m = csa_text_move(*board, game.moves[i]);
            // An unreadable or illegal move ends this game quietly; the moves before it have
            // already been examined.
            if (m == 0 || !is_fully_legal(*board, m)) break;
            moves += game.moves[i];
            // The key and the value before the move must both be taken before line.push changes
            // the board.
            const position_key key = board->key();
            const key_words before{key.low, key.high, key.hand};
            const bool fresh = done.insert({before, move_body(m)}).second;
            // Searched only for a new pair, which guarantees that the lookup in the margin test
            // below finds a real value.
            if (fresh && !values.count(before)) values[before] = search_value(*board);
            // Played even when the pair was searched before, since the later moves of this game
            // need the position.
            line.push(m);
            if (!fresh) continue;
            // The position's value is the side to move's: after the move, the mover's opponent's.
            const int value = -search_value(*board);
            // With a margin of 300, a fall from 100 to -350 is reported, being below both -300 and
            // -200. A fall from -200 to -350 is not, as it would have to reach -500.
            if (value <= -margin && value <= values[before] - margin) losing.push_back({moves, value});
            if (++searched % 1000 == 0 && progress) progress(searched, losing.size());
        }
    }
    return losing;
}

// Checks and replays the whole game, but stores steps only for the first plies. The same result
// can then feed several builders, provided their ply limits are no greater than the one used here.
bool replay_corpus_game(const corpus_game& game, int plies, replayed_game& out, std::string& error) {
    out = {};
    out.result = game.result;
    // A negative limit becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const std::size_t stored = std::min(game.moves.size(), static_cast<std::size_t>(std::max(plies, 0)));
    // Replay first: an illegal move refuses the whole game. The opening types look at every move.
    auto board = std::make_unique<shogiban>();
    record_line_board line(*board);
    // A CSA text is rebuilt alongside the replay for the opening classifier: PI sets up the
    // standard start and + gives the first player the move.
    std::string text = "PI\n+\n";
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        const move_word m = csa_text_move(*board, game.moves[i]);
        if (m == 0 || !is_fully_legal(*board, m)) {
            error = "ply " + std::to_string(i + 1) + ": " + game.moves[i] + " is not a legal move";
            return false;
        }
        if (i < stored) {
            // The key is taken before the push, so each step pairs a move with the position it was
            // played in.
            out.steps.emplace_back(board->key(), m);
            out.rook_leaves.push_back(rook_leaves_home_file(game.moves[i]));
            bool swung = false;
            // Steps by two from i % 2, looking only at the same side's earlier moves; the move at
            // i itself is not included.
            for (std::size_t j = i % 2; j < i; j += 2) swung = swung || rook_leaves_home_file(game.moves[j]);
            out.swung.push_back(swung);
        }
        line.push(m);
        // One closing step with move 0 keeps the position after the last stored move, so steps[i +
        // 1] exists for every stored move. With nothing stored, steps stays empty.
        if (i + 1 == stored) out.steps.emplace_back(board->key(), 0);
        text += game.moves[i] + "\n";
    }
    kifu_array record;
    // If the text cannot be read as a record, both types keep their default of 13.
    if (read_csa_array(text, record)) classify_opening_moves(record, out.types);
    // A side the classifier leaves at その他 whose rook never left its starting file (2 for the first player, 8
    // for the second) played static-rook moves all the same: the 居飛車 mask may choose them.
    for (std::size_t side = 0; side < 2; ++side) {
        out.flags[side] = opening_style_flags(out.types[side]);
        if (out.types[side] != OPENING_OTHER) continue;
        bool left = false;
        for (std::size_t i = side; i < game.moves.size(); i += 2) left = left || rook_leaves_home_file(game.moves[i]);
        if (!left) out.flags[side] = 1;
    }
    return true;
}

// Replays into a local object first, so an illegal move anywhere in the game leaves the builder
// untouched.
bool book_builder::add(const corpus_game& game, std::string& error) {
    replayed_game replayed;
    if (!replay_corpus_game(game, options_.plies, replayed, error)) return false;
    add(replayed);
    return true;
}

// Merges each stored move into the entry for its position, adding to the weight and the result
// counts. The filter works per side, so one player's moves may be stored while the opponent's are
// dropped; a move can therefore lead to a position the builder does not have.
void book_builder::add(const replayed_game& game) {
    const std::size_t stored = std::min(game.rook_leaves.size(), static_cast<std::size_t>(options_.plies));
    for (std::size_t i = 0; i < stored; ++i) {
        const std::size_t side = i % 2;
        const int type = game.types[side];
        // A type outside 0 to 13 is rejected before it is used as a shift count and as an index
        // into type_factor.
        if (type < 0 || type > 13 || !(options_.keep_types >> type & 1u) || options_.type_factor[type] <= 0) continue;
        const bool won = game.result == (side == 0 ? first_won : second_won);
        const bool lost = game.result == (side == 0 ? second_won : first_won);
        const position_key& key = game.steps[i].first;
        std::vector<entry>& moves = positions_[{key.low, key.high, key.hand}];
        const std::uint32_t body = move_body(game.steps[i].second);
        auto it = std::find_if(moves.begin(), moves.end(), [body](const entry& e) { return e.move == body; });
        if (it == moves.end()) {
            const position_key& next = game.steps[i + 1].first;
            // Successor and rook facts are set only when the entry is created. A later game
            // reaching the same position through another move order adds its counts but leaves
            // mover_swung as first recorded.
            it = moves.insert(moves.end(), entry{body});
            it->next = {next.low, next.high, next.hand};
            it->rook_leaves = game.rook_leaves[i];
            it->mover_swung = game.swung[i];
        }
        // Taking the rook off its starting file is never a static-rook move, whatever the game became.
        it->flags |= game.flags[side] & (it->rook_leaves ? ~1u : ~0u);
        // A win is worth 3, a draw 2 and a loss 1, times the factor of the side's type: a win with
        // factor 2 adds 6.
        it->weight += static_cast<std::uint32_t>((won ? 3 : lost ? 1 : 2) * options_.type_factor[type]);
        ++it->games;
        it->wins += won;
        it->losses += lost;
    }
}

std::size_t book_builder::move_count() const {
    std::size_t n = 0;
    for (const auto& [key, moves] : positions_) n += moves.size();
    return n;
}

// Counts only marked moves that some added game also stored; a bad move absent from the positions
// adds nothing.
std::size_t book_builder::bad_count() const {
    std::size_t n = 0;
    for (const auto& [key, moves] : positions_)
        for (const entry& e : moves) n += bad_.count({key, e.move});
    return n;
}

// Inverts the file's size formula: after the header, the nodes and the entries, each bucket takes
// 4 bytes. With 4096 bytes to spare the answer is 1024, with 4098 it is 0.
std::uint32_t book_builder::buckets_for_length(std::uint64_t bytes) const {
    const std::uint64_t content = joseki_file::header_size + std::uint64_t(joseki_file::node_size) * position_count() +
                                  std::uint64_t(joseki_file::entry_size) * move_count();
    // The first test also keeps the unsigned subtraction from wrapping when the wanted length is
    // too small; a result of 2^30 buckets or more is refused too.
    if (bytes <= content || (bytes - content) % 4 != 0 || (bytes - content) / 4 >= (1u << 30)) return 0;
    return static_cast<std::uint32_t>((bytes - content) / 4);
}

// Borrows the corpus parser by putting a dummy result and source in front of the moves. Since
// write() and bad_count() look the marks up later, a move may be marked before or after the games
// that contain it are added, and marking it twice changes nothing.
bool book_builder::add_bad_move(const std::string& moves, std::string& error) {
    corpus_game game;
    if (!parse_corpus_line("= bad " + moves, game, error)) return false;
    if (game.moves.empty()) {
        error = "no move";
        return false;
    }
    auto board = std::make_unique<shogiban>();
    record_line_board line(*board);
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        const move_word m = csa_text_move(*board, game.moves[i]);
        if (m == 0 || !is_fully_legal(*board, m)) {
            error = "ply " + std::to_string(i + 1) + ": " + game.moves[i] + " is not a legal move";
            return false;
        }
        // Only the last move is marked, with the key of the position it is played from, so this
        // must come before the push.
        if (i + 1 == game.moves.size()) {
            const position_key key = board->key();
            bad_.insert({{key.low, key.high, key.hand}, move_body(m)});
        }
        line.push(m);
    }
    return true;
}

bool book_builder::left_out(const entry& e) const {
    if (e.bad) return true;
    // The export's test (joban_hash::prepare_export) on the statistics write() gives it.
    if (e.games < static_cast<std::uint32_t>(options_.share_games) || e.games == 0) return false;
    const std::uint64_t draws = e.games - e.wins - e.losses;
    const std::uint64_t own = 2 * std::uint64_t(e.wins) + draws, other = 2 * std::uint64_t(e.losses) + draws;
    // The two sums together are twice the games. One win in ten gives 2 against 18, or 10 %, and
    // is left out; one win and one draw give 3 against 17, or 15 %, and stay.
    return own * 100 / (own + other) < 11;
}

// Decides for every position whether a player of this style can be kept in style from there on,
// and takes the flag off moves that lead elsewhere when a better flagged move exists. It reads
// e.bad through left_out, so the caller must fill that in first.
void book_builder::settle_style_lines(position_map& positions, std::uint32_t bit) const {
    enum state : std::uint8_t { open, visiting, settled, unsettled };
    std::map<key_words, state> states;
    // Where the probe falls back to every move, a move is harmless to a static-rook player when it keeps the rook
    // home, and to a ranging-rook player when it swings the rook or the rook has already left.
    auto harmless = [bit](const entry& e) { return bit == 1u ? !e.rook_leaves : e.rook_leaves || e.mover_swung; };
    // Depth-first; a position met again on its own path (a repetition) counts as settled.
    std::function<bool(const key_words&)> settle = [&](const key_words& key) {
        const auto found = positions.find(key);
        if (found == positions.end()) return true;
        // A new state starts as open. The reference stays valid while the recursion adds further
        // states, because a std::map does not move its elements.
        state& s = states[key];
        // Both settled and visiting answer true here, which is what ends the recursion on a
        // repetition.
        if (s != open) return s != unsettled;
        s = visiting;
        // The flagged moves that lead to settled positions keep the flag; when none does, all keep it (the
        // player with only one mask, against anyone, still keeps to its style's moves there).
        std::vector<entry*> flagged, good;
        // Moves left out of the weighting neither lose their flag nor help to settle the position.
        // Pointers to entries are kept during the recursion, which holds because no entry is added
        // or removed here.
        for (entry& e : found->second) {
            if (left_out(e) || !(e.flags & bit)) continue;
            flagged.push_back(&e);
            if (settle(e.next)) good.push_back(&e);
        }
        bool ok = !good.empty();
        // If one flagged move leads out of the book and another to an unsettled position, only the
        // first keeps its flag. If all lead to unsettled positions, all keep it and this position
        // is unsettled too.
        if (ok) {
            for (entry* e : flagged)
                if (std::find(good.begin(), good.end(), e) == good.end()) e->flags &= ~bit;
        } else if (flagged.empty()) {
            ok = true;
            // Without a flagged move, the position settles only if each remaining move is harmless
            // and leads to a settled position; one with no remaining moves settles as well.
            for (const entry& e : found->second)
                if (!left_out(e) && (!harmless(e) || !settle(e.next))) ok = false;
        }
        states[key] = ok ? settled : unsettled;
        return ok;
    };
    // Starts from each stored position in turn, so positions that no stored line reaches from the
    // start are settled too.
    for (const auto& [key, moves] : positions) settle(key);
}

// Works on a copy, so the flags collected by add() survive and the builder can take more games or
// be written again with another bucket count.
bool book_builder::write(const std::string& path, std::uint32_t buckets) const {
    position_map positions = positions_;
    // Must precede the settling below, which asks left_out about every move.
    for (auto& [key, moves] : positions)
        for (entry& e : moves) e.bad = bad_.count({key, e.move}) != 0;
    // The two styles are settled independently: each pass tests and clears only its own bit, and
    // neither reads the other's.
    settle_style_lines(positions, 1);
    settle_style_lines(positions, 2);
    joban_hash hash(buckets);
    for (const auto& [key, moves] : positions) {
        const position_key k{std::get<0>(key), std::get<1>(key), std::get<2>(key)};
        for (const entry& e : moves) {
            // Bit 30 carries the bad mark beside the style flags in the low bits.
            hash.add(k, {e.move, (e.bad ? 1u << 30 : 0u) | e.flags});
            joban_move* m = hash.find_move(k, e.move);
            m->count = e.weight;
            // The export's low-share test reads s1 against s5: the mover's points (a draw half a win) and its
            // opponent's, doubled. A move seen in too few games keeps zero statistics and its weight.
            if (e.games >= static_cast<std::uint32_t>(options_.share_games)) {
                const std::uint32_t draws = e.games - e.wins - e.losses;
                m->stats[0] = 2 * e.wins + draws;
                m->stats[4] = 2 * e.losses + draws;
            }
        }
    }
    // Has to follow the loop, since it works on the weights and statistics set there, and come
    // before the file is written.
    hash.prepare_export(false, true);
    return hash.export_book(path);
}
