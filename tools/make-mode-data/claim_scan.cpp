/*
 * Runs the claim checker over the shipped comments and reports what it finds. Problem records come
 * from the program folder and are checked along their main line; the viewers' commentary comes as
 * table rows, which are grouped by game and checked against that game's moves. Both ways end in
 * scan::comment, which feeds one log, one fault list and one text count, printed together at the
 * end. A record that cannot be read ends the run at once with result 1, before that summary.
 */
#include "claim_scan.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "claims.h"
#include "core/shogiban.h"
#include "mate/mate_table.h"
#include "platform/file_io.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"

namespace {

namespace fs = std::filesystem;

// The sentence of a comment by its index (sentences end at 「。」 or a line's end).
std::string sentence_of(const std::string& text, int index) {
    // Skips `index` sentence ends, then cuts out the next sentence. npos is the largest size, so
    // std::min picks whichever end mark comes first, or npos when neither is left. 「。」 takes 3
    // bytes in UTF-8 and is kept in the result; a line break takes 1 and is left out. An index
    // past the last sentence gives an empty string.
    std::size_t begin = 0;
    for (int k = 0; k < index && begin != std::string::npos; ++k) {
        const std::size_t stop = std::min(text.find("。", begin), text.find('\n', begin));
        begin = stop == std::string::npos ? stop : stop + (text.compare(stop, 3, "。") == 0 ? 3 : 1);
    }
    if (begin == std::string::npos)
        return {};
    const std::size_t stop = std::min(text.find("。", begin), text.find('\n', begin));
    return text.substr(begin, stop == std::string::npos ? std::string::npos : stop - begin + (text.compare(stop, 3, "。") == 0 ? 3 : 0));
}

struct scan {
    claim_log log;
    std::vector<std::string> faults;
    // One table serves all texts of the run.
    mate_table table{1u << 18};
    int texts = 0;
    bool show = false;

    void comment(const std::string& where, const shogiban& start, const std::vector<move_word>& line, int ply,
                 const std::string& text) {
        ++texts;
        const std::vector<claim_verdict> verdicts = check_comment(start, line, ply, text, table);
        log.add(verdicts);
        for (const claim_verdict& v : verdicts)
            if (!v.holds)
                faults.push_back(where + " ply " + std::to_string(ply) + ": " + claim_name(v.kind) + ": " + v.why);
            else if (show)
                std::printf("true: %s ply %d: %s: %s\n", where.c_str(), ply, claim_name(v.kind),
                            sentence_of(text, v.sentence).c_str());
    }

    // Every comment of a record's main line, the root's at ply 0.
    bool record(const std::string& where, const kifu_tree& tree) {
        shogiban start;
        if (!tree.set_up_board(start))
            return false;
        std::vector<move_word> line;
        // Comments are collected first and checked after the walk, because a comment may name
        // moves that come later in the record, so the checker needs the whole line.
        std::vector<std::pair<int, std::string>> comments;
        int ply = 0;
        for (const kifu_node* n = &tree.root(); n; n = n->next()) {
            // Only move nodes raise the ply. A comment on another kind of node is filed under the
            // last move before it.
            if (n != &tree.root() && n->kind == node_move) {
                line.push_back(n->engine_move());
                ++ply;
            }
            if (!n->comment.empty())
                comments.push_back({ply, n->comment});
        }
        for (const auto& [p, text] : comments)
            comment(where, start, line, p, text);
        return true;
    }
};

std::vector<fs::path> records_under(const fs::path& folder, const char* extension) {
    std::vector<fs::path> out;
    // A folder that does not exist counts as empty, not as an error.
    if (!fs::exists(folder))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().extension() == extension)
            out.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes the sampling by `every` pick the same
    // files on each run.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

int check_shipped_claims(const std::string& program, const std::string& viewing, int every, bool show) {
    scan s;
    s.show = show;
    // The generated problems' texts as they are laid out: the books, the battles, the opening quiz, the dojo.
    for (const char* folder : {"books", "tsumebattle", "ittebattle", "josekitsugi", "meijindojo/itte"}) {
        const std::vector<fs::path> files = records_under(fs::path(program) / folder, ".kif");
        // `every` must be 1 or more, as it is a step here and a divisor below. Counting restarts
        // in each folder: with every = 10 and 25 files, those at 0, 10 and 20 are read.
        for (std::size_t i = 0; i < files.size(); i += static_cast<std::size_t>(every)) {
            kifu_tree tree;
            kifu_node* shown = nullptr;
            kaki_kifu_filter filter;
            if (!filter.read_file(files[i].string(), tree, shown) || !s.record(files[i].string(), tree)) {
                std::fprintf(stderr, "check-claims: cannot read %s\n", files[i].string().c_str());
                return 1;
            }
        }
    }
    // The viewers' commentary from its source: the games and "game TAB ply TAB text".
    std::map<std::string, std::vector<std::pair<int, std::string>>> by_game;
    std::ifstream in(fs::path(viewing) / "comments.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // With no first tab, a + 1 wraps to 0 and the second search fails too, so the test below
        // catches both. Tabs after the second stay in the text.
        const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        by_game[line.substr(0, a)].push_back({std::atoi(line.substr(a + 1, b - a - 1).c_str()), line.substr(b + 1)});
    }
    int game_index = 0;
    for (const auto& [game, rows] : by_game) {
        // Sampling is by game, in name order; a chosen game has all its rows checked.
        if (game_index++ % every)
            continue;
        const std::string path = (fs::path(viewing) / "games" / (game + ".csa")).string();
        std::string text;
        kifu_tree tree;
        kifu_node* shown = nullptr;
        csa_filter filter;
        shogiban start;
        if (!read_whole_file(path, text) || !filter.read(text, tree, shown) || !tree.set_up_board(start)) {
            std::fprintf(stderr, "check-claims: cannot read %s\n", path.c_str());
            return 1;
        }
        std::vector<move_word> line;
        for (const kifu_node* n = tree.root().next(); n && n->kind == node_move; n = n->next())
            line.push_back(n->engine_move());
        for (const auto& [ply, comment] : rows)
            s.comment("comments.txt game " + game, start, line, ply, comment);
    }
    std::printf("%d texts checked (every %d)\n%s", s.texts, every, s.log.text().c_str());
    for (const std::string& f : s.faults)
        std::printf("false: %s\n", f.c_str());
    return s.faults.empty() ? 0 : 1;
}
