#include "analysis/kifusyu_job.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <map>

#include "analysis/opening_type.h"
#include "core/movegen.h"
#include "core/shogiban.h"
#include "platform/folders.h"
#include "records/csa_filter.h"
#include "records/kif_header.h"
#include "records/kifu_tree.h"
#include "records/record_line_board.h"
#include "records/record_loading.h"

namespace {

constexpr const char* record_extensions[] = {".csa", ".kif", ".ki2", ".kifu", ".ki2u", nullptr};
constexpr std::uint32_t first_scan_buckets = 100000;
constexpr int unreadable_listed = 10;

// Characters of a UTF-8 text (header names are compared as decoded text, so lengths count characters).
size_t char_count(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool name_matches(const std::string& header, const std::string& target, bool partial) {
    if (!partial) return header == target;
    if (target.empty()) return true;
    if (char_count(header) < char_count(target)) return false;
    // UTF-8 is self-synchronising: a byte match of a whole text is a match by characters.
    return header.find(target) != std::string::npos;
}

// The extension of a path, lower-cased (".kif", ".kifu"); empty without one.
std::string kind_of(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
    std::string kind = path.substr(dot);
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return kind;
}

// Visits the record files of a folder tree in scan order with the progress units of the scan: total = files,
// plus 10 per subfolder when subfolders are scanned.
template <class Visit>
bool walk_folder(const kifusyu_progress& progress, const std::string& folder, bool subfolders, bool report,
                 Visit&& visit) {
    std::vector<std::string> files, subs;
    list_kifusyu_folder(folder, files, subs);
    if (!subfolders) subs.clear();
    const int total = static_cast<int>(files.size() + 10 * subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
        if (!walk_folder(progress, subs[i], subfolders, false, visit)) return false;
        if (progress.stop()) return false;
        if (report) progress.post(static_cast<int>(1000 * (i + 1) / total));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (report) progress.post(static_cast<int>(100 * (10 * subs.size() + i) / total));
        if (!visit(files[i])) return false;
    }
    return true;
}

} // namespace

void kifusyu_job::set_folder(const std::string& folder, bool subfolders) {
    folder_ = DirectoryExists(folder) ? folder : std::string();
    subfolders_ = subfolders;
}

int kifusyu_job::match_mask(const std::array<std::string, 2>& names) const {
    int mask = 0;
    for (int side = 0; side < 2; ++side)
        for (const std::string& target : names_)
            if (name_matches(names[side], target, partial_)) mask |= 1 << side;
    return mask;
}

bool kifusyu_job::run(const kifusyu_progress& progress) {
    if (hash_)
        hash_->clear();
    else
        hash_ = std::make_unique<joban_hash>(first_scan_buckets);
    tables_ = {};
    games_.clear();
    unreadable_.clear();
    cancelled_ = false;
    scan_folder(progress, folder_, true);
    return cancelled_ || progress.stop();
}

void kifusyu_job::scan_folder(const kifusyu_progress& progress, const std::string& folder, bool report) {
    if (!hash_) hash_ = std::make_unique<joban_hash>(first_scan_buckets);
    walk_folder(progress, folder, subfolders_, report, [&](const std::string& path) {
        load_file(progress, path);
        return !cancelled_;
    });
}

void kifusyu_job::load_file(const kifusyu_progress& progress, const std::string& path) {
    if (progress.stop()) {
        cancelled_ = true;
        return;
    }
    std::array<std::string, 2> names;
    if (!check_kifu_names_by_extension(path, names)) {
        // A record without players' names is nobody's game and is skipped; a file that does not read as a
        // record at all (no file, a pipe, too large, garbage) is counted as unreadable.
        kifu_array record;
        if (!load_kifu_array_by_extension(path, record)) unreadable_.push_back(path);
        return;
    }
    const int mask = match_mask(names);
    if (mask == 0 && !others_) return;
    auto game = std::make_shared<kifusyu_game>();
    game->mask = mask;
    if (load_kifu_array_by_extension(path, game->record)) {
        classify_opening(game->record);
        if (add_game(game->record, mask)) {
            games_.push_back(std::move(game));
            if (progress.stop()) cancelled_ = true;
            return;
        }
    }
    unreadable_.push_back(path);
}

bool kifusyu_job::add_game(const kifu_array& record, int mask) {
    shogiban board;
    try {
        if (!record.set_up_board(board)) return false;
    } catch (const std::exception&) {
        return false;  // a setup the board refuses is no legal start
    }
    // A record without moves counts only when it names how the game ended (a resignation at the start).
    if (record.size() < 2 && record.result_code < 0) return true;
    std::array<int, 9> result{};
    return register_moves(board, record, 1, mask, result);
}

bool kifusyu_job::register_moves(shogiban& board, const kifu_array& record, int first, int mask,
                                 std::array<int, 9>& result) {
    if (!hash_) hash_ = std::make_unique<joban_hash>(first_scan_buckets);
    // A record may be longer than the board's history: the line keeps its tail on the board.
    record_line_board line(board);
    std::vector<std::pair<position_key, move_word>> made;  // each move with the key of the position before it
    auto undo_all = [&] { line.pop_to(0); };
    for (int i = first; i < record.size(); ++i) {
        const move_word move = move_body(record.move_at(i));
        const bool target = (mask >> (board.side() != 0 ? 1 : 0)) & 1;
        if (!board.is_legal(move)) {
            undo_all();
            return false;
        }
        const position_key key = board.key();
        joban_move* node = hash_->find_move(key, move);
        if (!node) {
            hash_->add(key, {move, target ? 0u : kifusyu_others_only});
            node = hash_->find_move(key, move);
            if (!node) {
                undo_all();
                return false;
            }
        } else if (target && (node->mark >> 30) == 2) {
            node->mark &= ~(3u << 30);
        }
        line.push(move);
        // Outside input: the mover's king must be safe and a pawn drop must not mate.
        if (!legal_after(board, move)) {
            undo_all();
            return false;
        }
        made.emplace_back(key, move);
    }
    // The result the record names; without one, the side to move after the last move lost. A draw or an
    // interruption is a game with neither a win nor a loss.
    result = {};
    result[0] = 1;
    int loser = board.side() != 0 ? 1 : 0;
    if (record.result_code >= 0) {
        const int w = result_winner_of(record.result_code, record.result_side);
        if (w != 1 && w != 2) {
            count_made(made, result);
            undo_all();
            return true;
        }
        loser = w == 1 ? 1 : 0;
    }
    const int winner = 1 - loser;
    const bool winner_target = (mask >> winner) & 1;
    const bool loser_target = (mask >> loser) & 1;
    result[winner == 0 ? 2 : 4] = 1;
    if (winner_target) result[winner == 0 ? 1 : 3] = 1;
    result[loser == 0 ? 6 : 8] = 1;
    if (loser_target) result[loser == 0 ? 5 : 7] = 1;

    const int winner_type = record.side_number(winner == 0 ? 0 : -1);
    const int loser_type = record.side_number(loser == 0 ? 0 : -1);
    auto count = [&](int table, int type) {
        if (type >= 0 && type < opening_type_count()) ++tables_[table][type];
    };
    if (winner_target) count(winner == 0 ? TARGET_WIN_FIRST : TARGET_WIN_SECOND, winner_type);
    if (loser_target) count(loser == 0 ? TARGET_LOSS_FIRST : TARGET_LOSS_SECOND, loser_type);
    count(winner == 0 ? ALL_WIN_FIRST : ALL_WIN_SECOND, winner_type);
    count(loser == 0 ? ALL_LOSS_FIRST : ALL_LOSS_SECOND, loser_type);

    count_made(made, result);
    undo_all();
    return true;
}

void kifusyu_job::count_made(const std::vector<std::pair<position_key, move_word>>& made,
                             const std::array<int, 9>& result) {
    for (size_t i = made.size(); i-- > 0;) {
        joban_move* node = hash_->find_move(made[i].first, made[i].second);
        if (!node) continue;
        node->count += static_cast<std::uint32_t>(result[0]);
        for (int s = 0; s < 8; ++s) node->stats[s] += static_cast<std::uint32_t>(result[s + 1]);
    }
}

std::vector<std::string> split_kifusyu_names(const std::string& text) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            names.push_back(text.substr(at));
            break;
        }
        size_t stop = end;
        if (stop > at && text[stop - 1] == '\r') --stop;
        names.push_back(text.substr(at, stop - at));
        at = end + 1;
    }
    return names;
}

bool check_kifu_names_by_extension(const std::string& path, std::array<std::string, 2>& names) {
    names = {};
    const std::string kind = kind_of(path);
    if (kind == ".csa") return read_csa_names(path, names);
    if (kind == ".kif" || kind == ".ki2") return read_kif_names(path, names);
    if (kind == ".kifu" || kind == ".ki2u") return read_kif_names(path, names, true);
    return false;
}

void list_kifusyu_folder(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& subfolders) {
    std::vector<std::string> subs;
    ListFolder(folder, files, subs, record_extensions);
    // A linked folder is not entered: a link back up the tree would never end.
    for (const std::string& sub : subs) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(sub, ec)) subfolders.push_back(sub);
    }
    std::sort(files.begin(), files.end());
    std::sort(subfolders.begin(), subfolders.end());
}

std::vector<std::pair<std::string, int>> find_kifusyu_names(const std::string& folder, bool subfolders,
                                                            const kifusyu_progress& progress) {
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::map<std::string, int> counts;
    const bool done = walk_folder(progress, root, subfolders, true, [&](const std::string& path) {
        std::array<std::string, 2> names;
        if (check_kifu_names_by_extension(path, names))
            for (const std::string& name : names)
                if (!name.empty()) ++counts[name];
        return !progress.stop();
    });
    std::vector<std::pair<std::string, int>> list;
    if (!done || progress.stop()) return list;
    list.assign(counts.begin(), counts.end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return list;
}

std::string unreadable_files_text(const std::string& head, const std::vector<std::string>& paths) {
    std::string text = head;
    for (size_t i = 0; i < paths.size() && i < unreadable_listed; ++i) text += paths[i] + "\r\n";
    if (paths.size() > unreadable_listed) text += "など\r\n";
    return text;
}
