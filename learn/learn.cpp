#include "learn/learn.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string_view>

#include <unistd.h>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "search/trans_table.h"

namespace {

// Reads one decimal field that must fill the whole token; from_chars takes no '+' and, for an unsigned
// type, no '-', so "-1" in a key word is refused rather than wrapped.
template <class T>
bool parse_field(std::string_view token, T& out) {
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// The file of a level inside the folder (ending with '/'): "%d.lea".
std::string level_file(const std::string& folder, int level) { return folder + std::to_string(level) + ".lea"; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits at runs of blanks and tabs; at most max_tokens + 1 tokens are collected, enough to see an extra one.
std::vector<std::string_view> split_blanks(std::string_view line, std::size_t max_tokens) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (tokens.size() <= max_tokens) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// Parses one line of a level file (its line end cut off): key low, key high, hand, value and move as decimal
// numbers separated by blanks or tabs. False for anything else (a missing or extra field, a sign on an
// unsigned field, a number out of its 32-bit range).
bool parse_line(const std::string& line, learn_entry& out) {
    const auto tokens = split_blanks(line, 5);
    if (tokens.size() != 5) return false;
    learn_entry e;
    if (!parse_field(tokens[0], e.key_low) || !parse_field(tokens[1], e.key_high) ||
        !parse_field(tokens[2], e.hand) || !parse_field(tokens[3], e.value) || !parse_field(tokens[4], e.move))
        return false;
    out = e;
    return true;
}

// One line of a level file: the five fields in decimal, one blank between them, no line end.
std::string format_line(const learn_entry& e) {
    char line[80];
    std::snprintf(line, sizeof line, "%u %u %u %d %u", e.key_low, e.key_high, e.hand, e.value, e.move);
    return line;
}

}  // namespace

bool learn::add(int level, std::uint32_t key_low, std::uint32_t key_high, hand_word hand, std::int32_t value,
                move_word move) {
    if (!valid_level(level)) {
        std::cerr << "learn:: level error!" << std::endl;
        return false;
    }
    auto& entries = levels_[level];
    std::erase_if(entries, [&](const learn_entry& e) { return e.holds(key_low, key_high, hand); });
    entries.push_back({key_low, key_high, hand, value, move});
    // A level read from a longer file is brought back to the limit here, oldest entries first.
    if (entries.size() > MAX_ENTRIES) entries.erase(entries.begin(), entries.end() - MAX_ENTRIES);
    return true;
}

void learn::to_trans_table(const position_key& current, trans_table& table, int level) const {
    if (!valid_level(level)) return;
    for (const learn_entry& e : levels_[level]) {
        if (e.holds(current.low, current.high, current.hand)) continue;
        table.store(position_key{e.key_low, e.key_high, e.hand}, level * 100, e.value, BOUND_EXACT, e.move);
    }
}

std::string learn::file_path(int level) { return level_file(GetUserFolder(), level); }

const std::vector<learn_entry>& learn::entries(int level) const {
    static const std::vector<learn_entry> none;
    return valid_level(level) ? levels_[level] : none;
}

bool learn::load() {
    const std::string folder = GetUserFolder();
    for (int level = 0; level < LEVELS; ++level) {
        auto& entries = levels_[level];
        entries.clear();
        const std::string path = level_file(folder, level);
        std::string text;
        if (!read_whole_file(path, text)) continue;
        // The fields are ASCII digits, the same bytes in CP932 and UTF-8: no decoding is needed, and a line
        // with any other byte is malformed anyway.
        int malformed = 0;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos) continue;  // a blank line holds no entry
            learn_entry e;
            if (parse_line(line, e))
                entries.push_back(e);
            else
                ++malformed;
        }
        if (malformed > 0) DebugLog() << "learn::skipped " << malformed << " malformed lines in " << path << std::endl;
    }
    return true;
}

bool learn::save() {
    const std::string folder = GetUserFolder();
    bool all_saved = true;
    for (int level = 0; level < LEVELS; ++level) {
        const auto& entries = levels_[level];
        if (entries.empty()) continue;
        std::string text;
        text.reserve(entries.size() * 40);
        for (const learn_entry& e : entries) {
            text += format_line(e);
            text += "\r\n";  // the text-mode line end the files have always had
        }
        if (!write_file_atomic(level_file(folder, level), text)) {
            DebugLog() << "learn::cannot open file" << std::endl;
            all_saved = false;
        }
    }
    return all_saved;
}

bool learn::delete_files() {
    const std::string folder = GetUserFolder();
    bool all_deleted = true;
    for (int level = 0; level < LEVELS; ++level) {
        levels_[level].clear();
        // unlink, not remove: a folder that happens to carry a level's name is not ours to delete.
        if (::unlink(level_file(folder, level).c_str()) != 0 && errno != ENOENT) all_deleted = false;
    }
    return all_deleted;
}
