#include "learn/position_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "core/movegen.h"
#include "core/sfen.h"
#include "platform/file_io.h"

namespace {

constexpr char kMagic[9] = "HBPOS001";
constexpr char kDropLetters[] = "RBGSNLP";

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

std::uint16_t get16(const std::string& in, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(in[at]) | static_cast<unsigned char>(in[at + 1]) << 8);
}

int square81(char file, char rank) {
    if (file < '1' || file > '9' || rank < 'a' || rank > 'i') return -1;
    return 9 * (rank - 'a') + (file - '1');
}

}  // namespace

std::uint16_t encode_usi_move(const std::string& usi) {
    if (usi.size() < 4 || usi.size() > 5) return 0xffff;
    int from = -1;
    if (usi[1] == '*') {
        const char* p = std::strchr(kDropLetters, usi[0]);
        if (p == nullptr || *p == '\0' || usi.size() != 4) return 0xffff;
        from = 81 + static_cast<int>(p - kDropLetters);
    } else {
        from = square81(usi[0], usi[1]);
    }
    const int to = square81(usi[2], usi[3]);
    const bool promote = usi.size() == 5;
    if (from < 0 || to < 0 || (promote && usi[4] != '+')) return 0xffff;
    return static_cast<std::uint16_t>((from * 81 + to) * 2 + (promote ? 1 : 0));
}

std::string decode_usi_move(std::uint16_t code) {
    const int promote = code & 1, to = (code >> 1) % 81, from = (code >> 1) / 81;
    if (from > 87 || (from >= 81 && promote)) return "";
    std::string text;
    if (from >= 81) {
        text += kDropLetters[from - 81];
        text += '*';
    } else {
        text += static_cast<char>('1' + from % 9);
        text += static_cast<char>('a' + from / 9);
    }
    text += static_cast<char>('1' + to % 9);
    text += static_cast<char>('a' + to / 9);
    if (promote) text += '+';
    return text;
}

std::int16_t stored_score(bool mate, int value) {
    if (mate) {
        const int plies = value < 0 ? -value : value;
        const int stored = kMateScore - (plies > 1000 ? 1000 : plies);
        return static_cast<std::int16_t>(value < 0 ? -stored : stored);
    }
    if (value > kMaxStoredCp) value = kMaxStoredCp;
    if (value < -kMaxStoredCp) value = -kMaxStoredCp;
    return static_cast<std::int16_t>(value);
}

std::string encode_position_file(const std::vector<position_game>& games) {
    std::string out(kMagic, 8);
    for (const position_game& g : games) {
        out.push_back('G');
        out.push_back(static_cast<char>(g.result));
        out.push_back(static_cast<char>(g.teacher[0]));
        out.push_back(static_cast<char>(g.teacher[1]));
        put16(out, static_cast<std::uint16_t>(g.moves.size()));
        put16(out, 0);
        for (std::size_t i = 0; i < g.moves.size(); ++i) {
            put16(out, g.moves[i]);
            put16(out, static_cast<std::uint16_t>(g.scores[i]));
        }
    }
    return out;
}

bool decode_position_file(const std::string& bytes, std::vector<position_game>& games, std::string& error) {
    games.clear();
    if (bytes.size() < 8 || bytes.compare(0, 8, kMagic, 8) != 0) {
        error = "offset 0: not a position file";
        return false;
    }
    std::vector<position_game> out;
    std::size_t at = 8;
    auto fail = [&](std::size_t offset, const std::string& why) {
        error = "offset " + std::to_string(offset) + ": " + why;
        return false;
    };
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) return fail(at, "truncated game header");
        if (bytes[at] != 'G') return fail(at, "game header expected");
        position_game g;
        g.offset = at;
        g.result = static_cast<std::uint8_t>(bytes[at + 1]);
        if (g.result > drawn) return fail(at + 1, "bad result " + std::to_string(g.result));
        g.teacher[0] = static_cast<std::uint8_t>(bytes[at + 2]);
        g.teacher[1] = static_cast<std::uint8_t>(bytes[at + 3]);
        const std::size_t plies = get16(bytes, at + 4);
        if (plies >= shogiban::MAX_PLY - 1) return fail(at + 4, "too many plies " + std::to_string(plies));
        if (get16(bytes, at + 6) != 0) return fail(at + 6, "reserved bytes not zero");
        at += 8;
        if (bytes.size() - at < 4 * plies)
            return fail(at, "truncated game: " + std::to_string(plies) + " plies announced, " +
                                std::to_string((bytes.size() - at) / 4) + " present");
        g.moves.resize(plies);
        g.scores.resize(plies);
        for (std::size_t i = 0; i < plies; ++i, at += 4) {
            g.moves[i] = get16(bytes, at);
            g.scores[i] = static_cast<std::int16_t>(get16(bytes, at + 2));
            if (decode_usi_move(g.moves[i]).empty()) return fail(at, "bad move code");
        }
        out.push_back(std::move(g));
    }
    games = std::move(out);
    return true;
}

bool read_position_file(const std::string& path, std::vector<position_game>& games, std::string& error) {
    std::string bytes;
    if (!read_whole_file(path, bytes)) {
        error = path + ": cannot read";
        return false;
    }
    if (!decode_position_file(bytes, games, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool replay_game(const position_game& game, const std::function<void(shogiban&, int, std::int16_t)>& visit,
                 std::string& error) {
    auto owned = std::make_unique<shogiban>();
    shogiban& board = *owned;
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
        const std::string text = decode_usi_move(game.moves[i]);
        const move_word m = legal_usi_move(board, text);
        if (m == 0) {
            error = "offset " + std::to_string(game.offset + 8 + 4 * i) + ": illegal move " + text + " at ply " +
                    std::to_string(i + 1);
            return false;
        }
        visit(board, static_cast<int>(i), game.scores[i]);
        board.do_move(m);
    }
    return true;
}

bool parse_move_lines(const std::string& text, std::vector<position_game>& games, std::string& error) {
    std::vector<position_game> parsed;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::istringstream words(line);
        position_game game;
        for (std::string word; words >> word;) {
            if (game.moves.empty() && word[0] == '#') break;
            const std::uint16_t code = encode_usi_move(word);
            if (code == 0xffff) {
                error = "line " + std::to_string(number) + ": " + word + " is not a move";
                return false;
            }
            game.moves.push_back(code);
            game.scores.push_back(kNoScore);
        }
        if (game.moves.empty()) continue;
        if (!replay_game(game, [](shogiban&, int, std::int16_t) {}, error)) {
            // The replay names the ply by its offset in a file: name the line instead.
            const std::size_t at = error.find(": ");
            error = "line " + std::to_string(number) + error.substr(at == std::string::npos ? 0 : at);
            return false;
        }
        parsed.push_back(std::move(game));
    }
    for (position_game& g : parsed) games.push_back(std::move(g));
    return true;
}

std::vector<std::string> position_file_paths(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& p : paths) {
        if (!std::filesystem::is_directory(p)) {
            files.push_back(p);
            continue;
        }
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(p))
            if (e.is_regular_file() && e.path().extension() == ".hpos") found.push_back(e.path().string());
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

bool read_position_files(const std::vector<std::string>& paths, std::vector<position_game>& games, std::string& error) {
    for (const std::string& path : position_file_paths(paths)) {
        std::vector<position_game> some;
        if (!read_position_file(path, some, error)) return false;
        for (position_game& g : some) games.push_back(std::move(g));
    }
    return true;
}
