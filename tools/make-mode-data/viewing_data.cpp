/*
 * Fills the program folder with the viewers' texts, records and pictures, then reads the results
 * back and compares them with the lists. BuildViewingData runs four steps in a fixed order: the
 * texts are copied, the records are written, and then the tournament and meijin steps load those
 * copied lists and check the records they name. g_written_results carries each record's result
 * from the writing step to the checks, keyed by the exact path string. The first fault prints a
 * message through fail and ends the build. PrintViewingOpenings stands apart and just reads the
 * source games.
 */
#include "viewing_data.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "analysis/opening_type.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/scramble.h"
#include "platform/text_encoding.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_array.h"
#include "records/kifu_tree.h"
#include "tools/make-pictures/viewing_pictures.h"
#include "viewing/bracket.h"
#include "viewing/famous_list.h"
#include "viewing/kisen.h"
#include "viewing/league_list.h"

#include <QGuiApplication>

namespace {

namespace fs = std::filesystem;

// The result each laid-out record was written with, by path ("先手", "後手", "千日手"): the KIF reader stops at
// the result line, so a read-back record does not say it.
std::map<std::string, std::string> g_written_results;

// Returns false so that a caller can report and leave in one statement, "return fail(...)".
bool fail(const std::string& what) {
    std::cerr << "make-mode-data viewing: " << what << "\n";
    return false;
}

// Empty fields are kept, so a column's index never shifts: "a TAB TAB b" gives three fields with
// the middle one empty. Blank lines and lines starting with '#' give no row, and a row has at
// least one field.
std::vector<std::vector<std::string>> tab_lines(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::string text;
    read_whole_file(path, text);
    std::istringstream in(to_lf(text));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(std::move(fields));
    }
    return rows;
}

// "先手", "後手" or "千日手" as the record's line ends; empty for anything else.
std::string record_result(kifu_tree& record) {
    // Only a result node at the end of the main line counts. A record that simply stops after a
    // move gives the empty text, which lay_out_records then compares with the result listed for
    // it.
    const kifu_node* end = record.root().line_end();
    if (end->kind == node_result) {
        switch (end->result_winner()) {
        case 1: return "先手";
        case 2: return "後手";
        case 3: return "千日手";
        default: return {};
        }
    }
    return {};
}

// Counts move nodes on the main line only. The walk starts after the root, and a closing result
// node adds nothing, so the number can be compared between a record that has its result and one
// read back without it.
int line_moves(const kifu_tree& record) {
    int n = 0;
    for (const kifu_node* p = record.root().next(); p; p = p->next())
        n += p->kind == node_move;
    return n;
}

bool read_game(const std::string& source, const std::string& game, kifu_tree& record) {
    std::string text;
    if (!read_whole_file(source + "/games/" + game + ".csa", text))
        return fail("no game " + game);
    csa_filter filter;
    kifu_node* shown = nullptr;
    if (!filter.read(to_lf(text), record, shown))
        return fail("game " + game + ": " + filter.error());
    return true;
}

// Reads a laid-out record back as the board reads it.
bool read_back(const std::string& path, kifu_tree& record) {
    kaki_kifu_filter filter;
    kifu_node* shown = nullptr;
    // A ".dat" record is scrambled and must be unscrambled and decoded before the filter can parse
    // it; other names go straight to the filter's file reader. The length test comes first because
    // size() - 4 would wrap round on a shorter path.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0) {
        std::string bytes;
        return ReadScrambledFile(path, bytes) && filter.read(decode_record_bytes(bytes), record, shown);
    }
    return filter.read_file(path, record, shown);
}

bool copy_texts(const fs::path& source, const fs::path& program) {
    for (const char* top : {"kumoya", "meijin"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".txt" && ext != ".csv"))
                continue;
            const fs::path target = program / fs::relative(entry.path(), source);
            fs::create_directories(target.parent_path());
            std::string text;
            // Line ends are brought to LF before CR LF is made, so a source that already has CR LF
            // does not get its CR doubled. The conversion to CP932 comes last, on the finished
            // text.
            if (!read_whole_file(entry.path().string(), text) ||
                !write_file_atomic(target.string(), utf8_to_cp932(to_crlf(to_lf(text)))))
                return fail("cannot copy " + entry.path().string());
        }
    }
    return true;
}

bool lay_out_records(const std::string& source, const std::string& program, int& count) {
    std::map<std::string, std::map<int, std::string>> comments;
    // Comments are gathered by game and then by ply. Several lines for one ply are joined in file
    // order with CR LF between them: "a" and then "b" for the same ply become "a", CR LF, "b",
    // with no break before the first.
    for (const auto& row : tab_lines(source + "/comments.txt"))
        if (row.size() >= 3)
            comments[row[0]][std::stoi(row[1])] += (comments[row[0]][std::stoi(row[1])].empty() ? "" : "\r\n") + row[2];
    // The columns are the destination below the program folder, the game's number, the first and
    // second player's names, and the expected result. One game may serve several destinations
    // under different names, as it is read anew for each row.
    for (const auto& row : tab_lines(source + "/records.txt")) {
        if (row.size() < 5)
            return fail("records.txt: a short line");
        const std::string& dest = row[0];
        kifu_tree record;
        if (!read_game(source, row[1], record))
            return false;
        // The result is checked here, while the CSA game still has its result node; after the KIF
        // is written it can no longer be read from the file.
        if (record_result(record) != row[4])
            return fail(dest + ": game " + row[1] + " ends " + record_result(record) + ", not " + row[4]);
        record.first_name = row[2];
        record.second_name = row[3];
        int ply = 0;
        // Ply 0 is the root, so a comment for ply 0 stands before the first move and one for ply 1
        // belongs to the first move. A comment whose ply lies beyond the line's end is not placed.
        for (kifu_node* node = &record.root(); node; node = node->next(), ++ply) {
            const auto it = comments[row[1]].find(ply);
            if (it != comments[row[1]].end())
                node->comment = it->second;
        }
        std::string text;
        kaki_kifu_filter filter;
        filter.write(text, record, &record.root());
        const std::string path = program + dest;
        fs::create_directories(fs::path(path).parent_path());
        const bool scrambled = dest.size() > 4 && dest.compare(dest.size() - 4, 4, ".dat") == 0;
        if (scrambled ? !WriteScrambledFile(path, utf8_to_cp932(to_crlf(text))) : !write_record_file(path, text))
            return fail("cannot write " + path);
        // The later checks build their paths as program folder plus relative name and look them up
        // here, so the destination column must be spelled the same way, without a leading slash.
        g_written_results[path] = row[4];
        // Round trip: the file just written is read as the viewers would read it, and must give
        // the same number of moves and the same first name before it counts.
        kifu_tree back;
        if (!read_back(path, back) || line_moves(back) != line_moves(record) || back.first_name != row[2])
            return fail(path + " does not read back");
        ++count;
    }
    return true;
}

// The initials of a display name: the first character of each blank-separated part.
std::string initials_of(const std::string& name) {
    std::string out;
    bool start = true;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The UTF-8 length of the character comes from its lead byte, so a whole character is
        // copied and never a part of one: 0xE3 lies between 0xE0 and 0xEF and gives 3 bytes. Only
        // the ASCII blank separates parts; "Ab Cd" gives "AC", and repeated blanks change nothing.
        const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (name[i] == ' ')
            start = true;
        else if (start) {
            out += name.substr(i, n);
            start = false;
        }
        i += n;
    }
    return out;
}

// The record's name on the side that made its last move (the result line of a KIF names no winner).
std::string last_mover_name(kifu_tree& record) {
    // Steps back over a closing node that is not a move, then takes the side from the owner at the
    // move's destination. A record without moves gives the empty name. Callers use the last mover
    // as the winner, which holds for games the loser ends without moving, and they treat draws
    // separately.
    kifu_node* node = record.root().line_end();
    if (node->kind != node_move && node->prev())
        node = node->prev();
    if (node->kind != node_move)
        return {};
    return node->move.to.owner() == FIRST ? record.first_name : record.second_name;
}



bool check_record(const std::string& path, const std::string& winner_name, bool draw) {
    kifu_tree record;
    if (!read_back(path, record))
        return fail(path + " is missing or does not read");
    // A draw cannot be seen in the file, so it is taken from the results noted while writing. A
    // path not written in this run yields an empty entry and therefore fails as a draw.
    if (draw ? g_written_results[path] != "千日手" : last_mover_name(record) != winner_name)
        return fail(path + ": the winner is not " + (draw ? std::string("a draw") : winner_name));
    return true;
}

bool lay_out_tournament(const std::string& program, int& games) {
    const std::string kumoya = program + "kumoya/";
    std::map<std::string, std::string> players;  // key -> name
    // Finding the first non-digit at index 4 proves that four digits come first, so stoi below
    // cannot fail. "2007Y" gives season 1 and part 0; "2008B" gives season 2 and part 2.
    for (const std::string& folder : EnumerateFiles(kumoya, false)) {
        // Season folders only: four digits of the year and the part's letter.
        if (folder.size() != 5 || folder.find_first_not_of("0123456789") != 4 ||
            std::string("YHB").find(folder[4]) == std::string::npos)
            continue;
        const int season = std::stoi(folder.substr(0, 4)) - 2006;
        const int part = folder[4] == 'Y' ? 0 : folder[4] == 'H' ? 1 : 2;
        // The part decides the concrete type behind the pointer: part 2 is cast to Kisen_Ban
        // below, and parts 0 and 1 to Kisen. The casts are unchecked, so this pairing has to stay
        // in step with LoadKisen.
        std::unique_ptr<Kisen_Base> kisen = LoadKisen(program, season, part);
        // A player who appears in several seasons is kept once, under the name met first, and so
        // gets one pair of portraits after the loop.
        for (const KisenPlayer& p : kisen->players)
            players.emplace(p.key, p.name);
        const std::string kifu = kumoya + folder + "/kifu/";
        if (part == 2) {
            const auto& ban = static_cast<const Kisen_Ban&>(*kisen);
            // Up to five games, in files "1.kif" to "5.kif". A result of -1 is a slot with no game
            // to check; any other value is the index in ban.keys of the winner.
            for (int j = 0; j < 5; ++j) {
                if (ban.results[j] == -1)
                    continue;
                if (!check_record(kifu + std::to_string(j + 1) + ".kif", kisen->PlayerName(ban.keys[ban.results[j]]), false))
                    return false;
                ++games;
            }
        } else {
            const auto& groups = static_cast<const Kisen&>(*kisen).groups;
            if (static_cast<int>(groups.size()) > MaxBracketGroups(part))
                return fail(folder + ": too many groups");
            for (std::size_t g = 0; g < groups.size(); ++g) {
                const BracketDrawing d = LayOutBracket(groups[g], 640);
                if (!d.valid)
                    return fail(folder + ": group " + std::to_string(g + 1) + " breaks the layout rules");
                // A bracket game can have several records, one for each replay entry, and the
                // entry's letter goes into the file name. Entries with 's' or 'j' must be draws;
                // the others must be won by the game's winner. A game without marks uses the
                // letter 'n' and stops after its first record.
                for (const BracketGame& game : d.games) {
                    const auto entries = ReplayEntries(game.marks);
                    for (std::size_t e = 0; e < entries.size(); ++e) {
                        const char letter = game.marks.empty() ? 'n' : entries[e].second;
                        const std::string file = kifu + BracketFileName(static_cast<int>(g), game,
                                                                        ReplaySuffix(static_cast<int>(e), letter));
                        if (!check_record(file, kisen->PlayerName(game.winner), letter == 's' || letter == 'j'))
                            return false;
                        ++games;
                        if (game.marks.empty())
                            break;
                    }
                }
            }
        }
        const std::string title = "第" + std::to_string(season) + "期 クモヤ女子オープン";
        if (!MakeSeasonTitle(kumoya + folder + "/title.bmp", title, KansyoPartName(part)))
            return fail("cannot draw " + folder + "/title.bmp");
    }
    for (const auto& [key, name] : players)
        if (!MakePortrait(kumoya + "kishi/" + key + ".bmp", key, initials_of(name), 160, 200) ||
            !MakePortrait(kumoya + "kishi/" + key + "-s.bmp", key, initials_of(name), 100, 120))
            return fail("cannot draw the portrait of " + key);
    return true;
}

bool lay_out_meijin(const std::string& program, int& rows) {
    LeagueData league;
    league.Load(program);
    // rows goes up in the loop's own step, so a row is counted only once its checks have passed.
    for (std::size_t i = 0; i < league.games.size(); ++i, ++rows) {
        const league_row& r = league.games[i];
        kifu_tree record;
        const std::string path = program + "meijin/" + league.GameFileName(static_cast<int>(i));
        if (!read_back(path, record))
            return fail(path + " is missing or does not read");
        // A record whose player is written as "＠" or "@" agrees with whatever name the list gives;
        // otherwise the names must be equal.
        auto same = [](const std::string& in_record, const std::string& listed) {
            return in_record == listed || in_record == "＠" || in_record == "@";
        };
        if (!same(record.first_name, r[4]) || !same(record.second_name, r[5]))
            return fail(path + ": the players differ from the list");
        // The draw is asked about first, because a drawn game also has a last mover and would
        // otherwise be read as a win for that side.
        const std::string result = g_written_results[path] == "千日手"                ? "千日手"
                                   : last_mover_name(record) == record.first_name ? "先手"
                                                                                  : "後手";
        // Columns 6 and 7 of the list hold the result and the number of moves. The count is
        // compared as text, so the list must write it as a plain decimal without leading zeros.
        if (result != r[6] || std::to_string(line_moves(record)) != r[7])
            return fail(path + ": the result or the moves differ from the list");
    }
    FamousData famous;
    famous.Load(program);
    // Here both names must match exactly, with no allowance for "＠", and neither the result nor
    // the number of moves is compared.
    for (const famous_row& r : famous.games) {
        kifu_tree record;
        const std::string path = program + "meijin/meikyoku/" + FamousGameFileName(r);
        if (!read_back(path, record) || record.first_name != r[3] || record.second_name != r[4])
            return fail(path + " is missing, does not read or names other players");
        ++rows;
    }
    std::set<std::string> drawn;
    // Several names may share one key. insert().second is true only the first time a key is met,
    // so its portrait is drawn once, with the initials of that first name.
    for (const auto& [name, key] : famous.keys)
        if (drawn.insert(key).second &&
            !MakePortrait(program + "meijin/kishi/" + key + "-s.bmp", key, initials_of(name), 100, 120))
            return fail("cannot draw the portrait of " + key);
    return true;
}

}  // namespace

int BuildViewingData(const std::string& source, const std::string& program_folder) {
    // The pictures' fonts need the GUI application.
    static int argc = 1;
    static char name[] = "make-mode-data";
    static char* argv[] = {name, nullptr};
    // Qt allows a single application object in a process, so one that exists already is used. The
    // new one is never deleted, and its arguments are static because Qt goes on referring to them.
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
    // Paths below are made by plain concatenation and also serve as keys of g_written_results, so
    // the closing slash is settled once, here.
    std::string program = program_folder;
    if (program.empty() || program.back() != '/')
        program += '/';
    fs::create_directories(program + "kumoya/kishi");
    fs::create_directories(program + "meijin/kishi");
    int records = 0, games = 0, rows = 0;
    // The order matters: the loaders in the last two steps read the lists copied by the first, and
    // their checks need the files and results of the second. A false result skips the remaining
    // steps.
    if (!copy_texts(source, program) || !lay_out_records(source, program, records) ||
        !lay_out_tournament(program, games) || !lay_out_meijin(program, rows))
        return 1;
    std::printf("viewing: %d records, %d tournament games and %d list rows checked\n", records, games, rows);
    return 0;
}

int PrintViewingOpenings(const std::string& source) {
    for (int n = 1; n < 1000; ++n) {  // the numbers may have gaps where a slot went
        char name[16];
        // Pads to at least two digits: 7 becomes "07" and 123 stays "123".
        std::snprintf(name, sizeof name, "%02d", n);
        const std::string path = source + "/games/" + name + ".csa";
        if (!FileExists(path))
            continue;
        kifu_array array;
        if (!load_csa_array(path, array))
            continue;
        classify_opening(array);
        // side_text takes 0 for the first player and -1 for the second. The classification has to
        // run before it is asked.
        std::printf("%s\t%s\t%s\n", name, array.side_text(0).c_str(), array.side_text(-1).c_str());
    }
    return 0;
}
