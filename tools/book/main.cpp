// book: makes and inspects opening book files (".hjs").
//   book create N PATH   an empty book with N buckets
//   book info PATH       the header and the file length
//   book dump PATH       every position and its moves as text
//   book check PATH      walks every chain; exit code 1 when the book is broken
//   book rebuild SRC DST N     the same positions and moves in a book of N buckets
//   book fit SRC DST BYTES     the same, with the bucket count that makes the book exactly BYTES long
//   book merge A B OUT SHARE   A and B merged into OUT as the merge command does; SHARE (0..100) is B's part
//                              of the weight where both hold a position, as the merge dialog's slider
//   book edit [--repair] PATH  applies the book window's operations read from standard input, one a line
//                              (a book `book check` calls broken only with --repair):
//       store M1 M2 ...   CSA moves from the start position, each stored in its position and played
//       kind ROW K | raise ROW | delete ROW | mark ROW BIT | undo   on the position the last line reached
//       commit | rollback
//     edits not committed at the end are rolled back
//   book corpus NAMES FILE...  the games of position files (gen-positions) as corpus lines on standard output,
//                              their first 40 plies; NAMES names the teachers in order ("fs,gps"), the line's
//                              source is "first-second"
//   book classify FILE...      each CSA record's opening types (first player, second player) and their names
//   book build CORPUS OUT [--bytes B | --buckets N] [--plies N] [--keep TYPES] [--factor TYPES:K]...
//              [--share-games N] [--bad FILE] [--also OUT [options]]...
//                              a book from a game corpus (analysis/book_corpus.h): TYPES are opening-type
//                              numbers 0..13 separated by commas, or "static" or "ranging"; --keep stores only
//                              the moves of sides of those types, --factor multiplies their weight by K; --bad
//                              marks the moves of a list `book verify` wrote bad (×); each --also makes one
//                              more book, with its own options, from the same reading of the corpus
//   book verify CORPUS OUT [--budget B] [--margin CP] [--plies N]
//                              searches the position after each distinct move of the corpus's first N plies
//                              (40) with the engine (budget B in 1/100 ply, 600) and writes the moves after
//                              which the mover is CP (300) or more behind: "MOVES VALUE" a line, MOVES the
//                              CSA moves from the start ending with the move, VALUE the mover's score
//   book rook-check BOOK MASK FILE...  for CSA records of games an engine played with the book and the
//                              opening-style mask MASK: each side's opening type, and whether its rook left
//                              its starting file within 20 plies on a book move (the probe's choice there) or
//                              on any move
//   book walk BOOK MASK [PLIES]  every line two players with the opening-style mask MASK (1 static rook, 2
//                              ranging rook) can draw from the book within PLIES (40) plies: the positions
//                              reached and the choices that take a rook off its starting file
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/book_corpus.h"
#include "analysis/joseki_commands.h"
#include "analysis/opening_type.h"
#include "core/evalmodel.h"
#include "core/movegen.h"
#include "core/shogiban.h"
#include "platform/folders.h"
#include "records/csa_filter.h"
#include "book/book_probe.h"
#include "book/joseki_file.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "platform/file_io.h"
#include "platform/string_utils.h"
#include "records/kifu_array.h"
#include "records/record_line_board.h"

namespace {

int usage() {
    std::fputs("usage: book create N PATH | book info PATH | book dump PATH | book check PATH |\n"
               "       book rebuild SRC DST N | book fit SRC DST BYTES | book merge A B OUT SHARE |\n"
               "       book edit [--repair] PATH < operations | book corpus NAMES FILE... | book classify FILE... |\n"
               "       book build CORPUS OUT [--bytes B | --buckets N] [--plies N] [--keep TYPES]\n"
               "                  [--factor TYPES:K]... [--share-games N] [--bad FILE] [--also OUT ...]... |\n"
               "       book verify CORPUS OUT [--budget B] [--margin CP] [--plies N] | book walk BOOK MASK [PLIES] |\n"
               "       book rook-check BOOK MASK FILE...\n",
               stderr);
    return 2;
}

// "77-76 kind 14" for a board move, "drop-55 kind 14" for a drop; squares as file and rank digits.
std::string move_text(uint32_t move) {
    uint32_t from = move & 0xff, to = (move >> 8) & 0xff;
    char text[64];
    char from_text[8] = "drop";
    if (from >= 2) std::snprintf(from_text, sizeof from_text, "%u%u", from % 17, from / 17);
    std::snprintf(text, sizeof text, "%s-%u%u kind %u%s", from_text, to % 17, to / 17, (move >> 16) & 0xf,
                  move & (1u << 20) ? " promote" : "");
    return text;
}

// A positive decimal number below 2^30; 0 when the text is not one.
uint32_t parse_count(const char* text) {
    char* end = nullptr;
    unsigned long long n = std::strtoull(text, &end, 10);
    return *text != '\0' && *end == '\0' && n < (1ull << 30) ? static_cast<uint32_t>(n) : 0;
}

// Writes a book of N buckets at the path, with every position and move of `source` when given.
int write_book(joseki_file* source, uint32_t buckets, const std::string& path) {
    joseki_temp temp(path);
    joseki_file book;
    bool ok = temp.ok() && book.create(temp.path(), buckets);
    for (uint32_t b = 0; ok && source && b < source->bucket_count(); ++b) {
        std::vector<joseki_node> nodes;
        ok = source->list_bucket(b, nodes);
        for (size_t i = 0; ok && i < nodes.size(); ++i) {
            position_key key{nodes[i].key_low, nodes[i].key_high, nodes[i].hand};
            std::vector<joseki_move_pair> moves;
            ok = source->find_moves(key, moves);
            for (size_t m = 0; ok && m < moves.size(); ++m) ok = book.add_move(key, moves[m]);
        }
    }
    if (!ok || !book.close() || !temp.publish(false)) {
        std::fprintf(stderr, "book: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

int create(const char* count, const std::string& path) {
    uint32_t n = parse_count(count);
    if (n == 0) {
        std::fprintf(stderr, "book: bad bucket count %s\n", count);
        return 2;
    }
    return write_book(nullptr, n, path);
}

// Says what the open found beside the book and left alone or read around (a journal), if anything.
void print_journal_notice(const joseki_file& book) {
    if (!book.journal_notice().empty()) std::fprintf(stderr, "book: %s\n", book.journal_notice().c_str());
}

// Opens a book read-only: nothing of it or its journal is written.
int open_book(joseki_file& book, const std::string& path) {
    const bool opened = book.open(path, 0);
    print_journal_notice(book);
    if (opened) return 0;
    std::fprintf(stderr, "book: %s is not a readable opening book\n", path.c_str());
    return 1;
}

int info(const std::string& path) {
    joseki_file book;
    if (int rc = open_book(book, path)) return rc;
    const joseki_header& h = book.header();
    std::printf("version %u\nbuckets %u\npositions %u\nmoves %u\nfree node head %u\nfree move head %u\nlength %llu\n",
                h.version, h.buckets, h.node_count, h.entry_count, h.free_nodes, h.free_entries,
                static_cast<unsigned long long>(book.committed_length()));
    return 0;
}

int dump(const std::string& path) {
    joseki_file book;
    if (int rc = open_book(book, path)) return rc;
    int rc = 0;
    for (uint32_t b = 0; b < book.bucket_count(); ++b) {
        std::vector<joseki_node> nodes;
        if (!book.list_bucket(b, nodes)) {
            std::printf("bucket %u: broken\n", b);
            rc = 1;
            continue;
        }
        for (const joseki_node& n : nodes) {
            std::printf("position %08x %08x %08x\n", n.key_low, n.key_high, n.hand);
            std::vector<joseki_move_pair> moves;
            if (!book.find_moves({n.key_low, n.key_high, n.hand}, moves)) {
                std::printf("  moves: broken\n");
                rc = 1;
            }
            for (const joseki_move_pair& m : moves)
                std::printf("  %s weight %u mark %u flags %08x\n", move_text(m.move).c_str(), joseki_weight(m.move),
                            joseki_mark(m.mark), m.mark & joseki_flag_mask);
        }
    }
    return rc;
}

// Prints the book's check; true when it passed.
bool print_check(joseki_file& book) {
    std::vector<std::string> report;
    if (book.check(report)) {
        std::printf("ok: %u positions, %u moves\n", book.position_count(), book.move_count());
        return true;
    }
    for (const std::string& line : report) std::printf("%s\n", line.c_str());
    return false;
}

int check(const std::string& path) {
    joseki_file book;
    if (int rc = open_book(book, path)) return rc;
    return print_check(book) ? 0 : 1;
}

// rebuild (fit false: the number is N) or fit (the number is the wanted length in bytes).
int rebuild(const std::string& source_path, const std::string& path, const char* number, bool fit) {
    joseki_file source;
    if (int rc = open_book(source, source_path)) return rc;
    uint32_t n = parse_count(number);
    if (fit) {
        // Without free records a book is its header, its bucket heads, its nodes and its entries.
        uint64_t content = 24 + 20ull * source.position_count() + 12ull * source.move_count();
        uint64_t bytes = std::strtoull(number, nullptr, 10);
        n = bytes > content && (bytes - content) % 4 == 0 && (bytes - content) / 4 < (1u << 30)
                ? static_cast<uint32_t>((bytes - content) / 4) : 0;
    }
    if (n == 0) {
        std::fprintf(stderr, "book: no bucket count fits %s\n", number);
        return 2;
    }
    return write_book(&source, n, path);
}

int merge(const std::string& a, const std::string& b, const std::string& out, const char* share_text) {
    char* end = nullptr;
    const long share = std::strtol(share_text, &end, 10);
    if (*share_text == '\0' || *end != '\0' || share < 0 || share > 100) {
        std::fprintf(stderr, "book: bad share %s\n", share_text);
        return 2;
    }
    joseki_file in_use;
    joseki_editor editor(in_use);
    std::string fname;
    book_session session{editor, fname, {GetProgramFolder(), GetUserFolder()}};
    book_step checked = CheckMergeInputs(a, b, out, session.folders);
    // The tool's caller named the output: an existing one is replaced (by a rename) without asking.
    if (!checked.done) {
        std::fprintf(stderr, "book: %s\n", checked.notice.text.c_str());
        return 1;
    }
    book_merge_run run(session);
    book_step step = run.Begin(a, b, out, static_cast<int>(share), [] { return commit_answer::no; });
    if (step.done) {
        int rc;
        while ((rc = run.Step()) == 1) {}
        step = run.Finish();
        if (step.done) {
            run.UseOutput(false);
            std::printf("merged %s and %s into %s\n", a.c_str(), b.c_str(), out.c_str());
            return 0;
        }
    }
    std::fprintf(stderr, "book: %s\n", step.notice.text.c_str());
    return 1;
}

// Edits a book; a broken one only when told to repair it, since an edit on a broken chain spreads the damage.
int edit(const std::string& path, bool repair) {
    joseki_file book;
    const bool opened = book.open(path, 1);
    print_journal_notice(book);
    if (!opened) {
        std::fprintf(stderr, "book: %s is not a writable opening book\n", path.c_str());
        return 1;
    }
    std::vector<std::string> report;
    if (!repair && !book.check(report)) {
        // The first problems say enough; `book check` lists them all.
        for (size_t i = 0; i < std::min<size_t>(report.size(), 10); ++i)
            std::fprintf(stderr, "book: %s: %s\n", path.c_str(), report[i].c_str());
        std::fprintf(stderr, "book: %s is broken and was left as it is; `book edit --repair` edits it anyway\n",
                     path.c_str());
        return 1;
    }
    joseki_editor editor(book);
    auto board = std::make_unique<shogiban>();
    editor.ShowPosition(*board);
    std::string line;
    int number = 0, rc = 0;
    while (rc == 0 && std::getline(std::cin, line)) {
        ++number;
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#') continue;
        int row = 0, value = 0;
        bool ok = true;
        if (op == "store") {
            board = std::make_unique<shogiban>();
            // A line may be longer than the board's move history: the walk restarts the board as it fills.
            record_line_board walk(*board);
            for (std::string text; ok && words >> text;) {
                const move_word move = csa_text_move(*board, text);
                ok = move != 0;
                if (!ok) break;
                editor.ShowPosition(*board);
                ok = editor.AddBookMove(move, *board) >= 0;
                walk.push(move);
            }
            editor.ShowPosition(*board);
        } else if (op == "kind") {
            ok = bool(words >> row >> value) && editor.SetMoveKind(row, value);
        } else if (op == "raise") {
            ok = bool(words >> row) && editor.RaiseWeight(row);
        } else if (op == "delete") {
            ok = bool(words >> row) && editor.DeleteMove(row);
        } else if (op == "mark") {
            ok = bool(words >> row >> value) && editor.ToggleStyleMark(row, value);
        } else if (op == "undo") {
            editor.Undo();
            editor.ShowPosition(*board);
        } else if (op == "commit" || op == "rollback") {
            ok = op == "commit" ? book.commit() : book.rollback();
            editor.ShowPosition(*board);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "book: line %d: cannot apply: %s\n", number, line.c_str());
            rc = 1;
        }
    }
    // What was not committed does not stay.
    if (!book.rollback() || !book.close()) {
        std::fprintf(stderr, "book: cannot write %s\n", path.c_str());
        return 1;
    }
    return rc;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, separator);) out.push_back(item);
    return out;
}

int corpus(const std::string& names_text, const std::vector<std::string>& files) {
    const std::vector<std::string> names = split(names_text, ',');
    int rc = 0;
    for (const std::string& path : files) {
        std::vector<position_game> games;
        std::string error;
        if (!read_position_file(path, games, error)) {
            std::fprintf(stderr, "book: %s\n", error.c_str());
            rc = 1;
            continue;
        }
        for (const position_game& g : games) {
            std::string source;
            for (std::uint8_t id : g.teacher) {
                if (!source.empty()) source += "-";
                source += id >= 1 && id <= names.size() ? names[id - 1] : "engine" + std::to_string(id);
            }
            corpus_game line;
            if (!corpus_game_from_positions(g, source, 40, line, error)) {
                std::fprintf(stderr, "book: %s: %s\n", path.c_str(), error.c_str());
                rc = 1;
                continue;
            }
            std::printf("%s\n", corpus_line(line).c_str());
        }
    }
    return rc;
}

// Reads a CSA record and names both sides' opening types; false, with the reason on stderr, for an unreadable one.
bool load_classified(const std::string& path, kifu_array& record, std::array<int, 2>& types) {
    if (!load_csa_array(path, record)) {
        std::fprintf(stderr, "book: %s is not a readable CSA record\n", path.c_str());
        return false;
    }
    classify_opening_moves(record, types);
    return true;
}

int classify(const std::vector<std::string>& files) {
    int rc = 0;
    for (const std::string& path : files) {
        kifu_array record;
        std::array<int, 2> types{};
        if (!load_classified(path, record, types)) {
            rc = 1;
            continue;
        }
        std::printf("%s: %d %d %s %s\n", path.c_str(), types[0], types[1], opening_type_name(types[0]).c_str(),
                    opening_type_name(types[1]).c_str());
    }
    return rc;
}

// "static", "ranging" or comma-separated type numbers as a bit set; 0 for bad text.
std::uint32_t parse_types(const std::string& text) {
    std::uint32_t bits = 0;
    for (const std::string& item : split(text, ',')) {
        int type = 0;
        if (item == "static" || item == "ranging") {
            for (int t = 0; t < opening_type_count(); ++t)
                if (opening_style_flags(t) == (item == "static" ? 1u : 2u)) bits |= 1u << t;
        } else if (ParseIntInRange(item, 0, opening_type_count() - 1, type)) {
            bits |= 1u << type;
        } else {
            return 0;
        }
    }
    return bits;
}

// One book of a build: its path and options.
struct book_order {
    std::string out;
    book_build_options options;
    std::uint64_t bytes = 0;
    std::uint32_t buckets = 0;
    std::string bad_path;
};

// Reads "OUT [options]" into `order`; false (after saying why) on a bad option.
bool parse_book_order(const std::vector<std::string>& args, book_order& order) {
    if (args.empty()) return false;
    order.out = args[0];
    for (size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return false;
        const std::string& arg = args[i];
        const std::string& value = args[i + 1];
        book_build_options& options = order.options;
        bool ok = true;
        if (arg == "--bytes") ok = ParseIntInRange(value, std::uint64_t{24}, std::uint64_t{1} << 40, order.bytes);
        else if (arg == "--buckets") ok = (order.buckets = parse_count(value.c_str())) != 0;
        else if (arg == "--plies") ok = ParseIntInRange(value, 1, 1000, options.plies);
        else if (arg == "--share-games") ok = ParseIntInRange(value, 1, 1000000, options.share_games);
        else if (arg == "--keep") ok = (options.keep_types = parse_types(value)) != 0;
        else if (arg == "--bad") order.bad_path = value;
        else if (arg == "--factor") {
            const auto colon = value.rfind(':');
            const std::uint32_t types = colon == std::string::npos ? 0 : parse_types(value.substr(0, colon));
            int factor = 0;
            ok = types != 0 && ParseIntInRange(value.substr(colon + 1), 0, 1000, factor);
            for (int t = 0; ok && t < opening_type_count(); ++t)
                if (types >> t & 1u) options.type_factor[static_cast<size_t>(t)] *= factor;
        } else {
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "book: bad %s %s\n", arg.c_str(), value.c_str());
            return false;
        }
    }
    return true;
}

// Marks the moves of a `book verify` list bad; the count of lines refused.
int add_bad_moves(const std::string& path, book_builder& builder, int& marked) {
    std::ifstream list(path, std::ios::binary);
    if (!list) {
        std::fprintf(stderr, "book: cannot read %s\n", path.c_str());
        return 1;
    }
    int number = 0, refused = 0;
    for (std::string line; std::getline(list, line);) {
        ++number;
        if (line.empty() || line[0] == '#' || line == "\r") continue;
        std::string error;
        if (!builder.add_bad_move(line.substr(0, line.find(' ')), error)) {
            std::fprintf(stderr, "book: %s:%d: %s\n", path.c_str(), number, error.c_str());
            ++refused;
            continue;
        }
        ++marked;
    }
    return refused;
}

// "book build CORPUS OUT [options] [--also OUT [options]]...": every book from one reading of the corpus.
int build(const std::string& corpus_path, const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<book_order> orders;
    for (size_t i = 0; i < args.size();) {
        size_t end = i + 1;
        while (end < args.size() && args[end] != "--also") ++end;
        orders.emplace_back();
        if (!parse_book_order(std::vector<std::string>(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(end)),
                              orders.back()))
            return usage();
        i = end + 1;
        if (end + 1 == args.size()) return usage();  // "--also" with nothing after it
    }
    if (orders.empty()) return usage();
    std::ifstream in(corpus_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "book: cannot read %s\n", corpus_path.c_str());
        return 1;
    }
    int plies = 0;
    std::vector<std::unique_ptr<book_builder>> builders;
    for (const book_order& order : orders) {
        builders.push_back(std::make_unique<book_builder>(order.options));
        plies = std::max(plies, order.options.plies);
    }
    int number = 0, games = 0, refused = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#' || line == "\r") continue;
        corpus_game game;
        replayed_game replayed;
        std::string error;
        if (!parse_corpus_line(line, game, error) || !replay_corpus_game(game, plies, replayed, error)) {
            std::fprintf(stderr, "book: %s:%d: %s\n", corpus_path.c_str(), number, error.c_str());
            ++refused;
            continue;
        }
        for (auto& builder : builders) builder->add(replayed);
        ++games;
    }
    for (size_t b = 0; b < orders.size(); ++b) {
        const book_order& order = orders[b];
        book_builder& builder = *builders[b];
        int listed = 0;
        if (!order.bad_path.empty()) refused += add_bad_moves(order.bad_path, builder, listed);
        std::uint32_t buckets = order.buckets;
        if (order.bytes != 0) buckets = builder.buckets_for_length(order.bytes);
        if (buckets == 0 && order.bytes == 0) buckets = static_cast<std::uint32_t>(builder.position_count() / 2 + 1);
        if (buckets == 0) {
            std::fprintf(stderr, "book: %zu positions and %zu moves do not fit in %llu bytes\n",
                         builder.position_count(), builder.move_count(), static_cast<unsigned long long>(order.bytes));
            return 1;
        }
        if (!builder.write(order.out, buckets)) {
            std::fprintf(stderr, "book: cannot write %s\n", order.out.c_str());
            return 1;
        }
        std::printf("%s: %zu positions, %zu moves, %zu marked bad, %u buckets\n", order.out.c_str(),
                    builder.position_count(), builder.move_count(), builder.bad_count(), buckets);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d games (%d refused), %zu books, %.1f s\n", games, refused, orders.size(), seconds);
    return refused == 0 ? 0 : 1;
}

int verify(const std::string& corpus_path, const std::string& out, const std::vector<std::string>& args) {
    int budget = 600, margin = 300, plies = 40;
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        bool ok = false;
        if (args[i] == "--budget") ok = ParseIntInRange(args[i + 1], 100, 100000, budget);
        else if (args[i] == "--margin") ok = ParseIntInRange(args[i + 1], 1, 100000, margin);
        else if (args[i] == "--plies") ok = ParseIntInRange(args[i + 1], 1, 1000, plies);
        if (!ok) return usage();
    }
    std::ifstream in(corpus_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "book: cannot read %s\n", corpus_path.c_str());
        return 1;
    }
    if (!evalmodel::load(GetProgramFolder() + "kifuu/default.evm")) {
        std::fprintf(stderr, "book: cannot read the engine's weights %skifuu/default.evm\n", GetProgramFolder().c_str());
        return 1;
    }
    std::vector<corpus_game> games;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#' || line == "\r") continue;
        std::string error;
        games.emplace_back();
        if (!parse_corpus_line(line, games.back(), error)) {
            std::fprintf(stderr, "book: %s:%d: %s\n", corpus_path.c_str(), number, error.c_str());
            return 1;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    std::size_t searched = 0;
    const std::vector<losing_move> losing =
        find_losing_moves(games, budget, margin, plies, searched, [](std::size_t n, std::size_t bad) {
            std::fprintf(stderr, "book: %zu moves searched, %zu losing\n", n, bad);
        });
    std::string report = "# Book moves the engine's search (budget " + std::to_string(budget) +
                         ") finds losing by " + std::to_string(margin) + " or more: MOVES VALUE\n";
    for (const losing_move& l : losing) report += l.moves + " " + std::to_string(l.value) + "\n";
    if (!write_file_atomic(out, report)) {
        std::fprintf(stderr, "book: cannot write %s\n", out.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu moves searched, %zu losing, %.0f s\n", out.c_str(), searched, losing.size(), seconds);
    return 0;
}

int rook_check(const std::string& path, const char* mask_text, const std::vector<std::string>& files) {
    int mask = 0;
    if (!ParseIntInRange(mask_text, 0, 3, mask)) return usage();
    joseki_file book;
    if (open_book(book, path) != 0) return 1;
    int rc = 0, sides = 0, book_left = 0, any_left = 0, static_sides = 0, ranging_sides = 0, other = 0;
    for (const std::string& file : files) {
        kifu_array record;
        std::array<int, 2> types{};
        if (!load_classified(file, record, types)) {
            rc = 1;
            continue;
        }
        auto board = std::make_unique<shogiban>();
        const book_probe_tests tests{[&board](std::uint32_t m) { return is_fully_legal(*board, move_body(m)); },
                                     [](std::uint32_t) { return false; }};
        std::array<int, 2> left_book{0, 0}, left_any{0, 0};  // the ply, 0 for never
        int book_plies = 0;
        for (int i = 1; i < record.size() && i <= 20; ++i) {
            const move_word m = record.move_at(i);
            if (m == 0 || !is_fully_legal(*board, m)) break;
            std::vector<joseki_move_pair> candidates;
            std::uint64_t total = 0;
            bool from_book = false;
            if (book_candidates(book, board->key(), static_cast<std::uint32_t>(mask), tests, candidates, total) && total > 0)
                for (const joseki_move_pair& c : candidates)
                    from_book = from_book || (joseki_weight(c.move) > 0 && move_body(c.move) == move_body(m));
            book_plies += from_book;
            const size_t mover = board->side() == FIRST ? 0 : 1;
            if (rook_leaves_home_file(move_to_csa(m, board->side()))) {
                if (left_any[mover] == 0) left_any[mover] = static_cast<int>(i);
                if (from_book && left_book[mover] == 0) left_book[mover] = static_cast<int>(i);
            }
            board->do_move(m);
        }
        std::printf("%s: %s %s, book plies %d, rook off its file on a book move at %d %d, on any move at %d %d\n",
                    file.c_str(), opening_type_name(types[0]).c_str(), opening_type_name(types[1]).c_str(), book_plies,
                    left_book[0], left_book[1], left_any[0], left_any[1]);
        for (size_t s = 0; s < 2; ++s) {
            ++sides;
            book_left += left_book[s] != 0;
            any_left += left_any[s] != 0;
            const std::uint32_t style = opening_style_flags(types[s]);
            static_sides += style == 1;
            ranging_sides += style == 2;
            other += style == 0;
        }
    }
    std::printf("mask %d: %d sides, rook off its file by ply 20: %d on a book move, %d on any move; "
                "static rook %d, ranging rook %d, other %d\n",
                mask, sides, book_left, any_left, static_sides, ranging_sides, other);
    return rc;
}

int walk(const std::string& path, const char* mask_text, const char* plies_text) {
    int mask = 0, plies = 40;
    if (!ParseIntInRange(mask_text, 0, 3, mask) || (plies_text && !ParseIntInRange(plies_text, 1, 1000, plies)))
        return usage();
    joseki_file book;
    if (open_book(book, path) != 0) return 1;
    const masked_walk w = walk_masked_book(book, static_cast<std::uint32_t>(mask), plies);
    std::printf("%s mask %d: %zu positions reached, %zu choices take a rook off its file%s%s\n", path.c_str(), mask,
                w.positions, w.rook_leaving, w.first_leaving.empty() ? "" : ", the first after ",
                w.first_leaving.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string command = argv[1];
    if (command == "create" && argc == 4) return create(argv[2], argv[3]);
    if ((command == "rebuild" || command == "fit") && argc == 5) return rebuild(argv[2], argv[3], argv[4], command == "fit");
    if (command == "merge" && argc == 6) return merge(argv[2], argv[3], argv[4], argv[5]);
    // The boards of a corpus are only replayed; their evaluation needs weights, not trained ones.
    if (command == "corpus" || command == "build" || command == "classify" || command == "walk" ||
        command == "rook-check")
        evalmodel::set_defaults();
    if (command == "rook-check" && argc >= 5)
        return rook_check(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    if (command == "walk" && (argc == 4 || argc == 5)) return walk(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if (command == "verify" && argc >= 4) return verify(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    if (command == "classify") return classify(std::vector<std::string>(argv + 2, argv + argc));
    if (command == "corpus" && argc >= 4) return corpus(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (command == "build" && argc >= 4) return build(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (command == "edit" && argc == 4 && std::string(argv[2]) == "--repair") return edit(argv[3], true);
    if (argc != 3) return usage();
    if (command == "edit") return edit(argv[2], false);
    if (command == "info") return info(argv[2]);
    if (command == "dump") return dump(argv[2]);
    if (command == "check") return check(argv[2]);
    return usage();
}
