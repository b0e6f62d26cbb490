/*
 * Talks to a USI engine line by line: each exchange writes commands, then reads replies until an
 * awaited word arrives or one overall deadline passes. start has to succeed before a game or
 * search, since it launches the process and completes the handshake. search folds the info lines
 * into its result until bestmove ends the answer. The parsers keep no state; the calls share only
 * the process and the engine's name.
 */
#include "game/usi_engine.h"

#include <chrono>
#include <cstdlib>
#include <sstream>

namespace {

// Runs of separators yield no empty words, so "a,,b" split at commas gives two. A tab separates
// only when splitting at spaces.
std::vector<std::string> words_of(const std::string& text, char separator = ' ') {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == separator || (separator == ' ' && c == '\t')) {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

// The whole text must be a number: "12x" stops at x and fails. The limits keep the value within
// int and also reject strtol's clamped result on overflow. out is untouched on failure.
bool parse_int(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < -1000000000L || v > 1000000000L) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// Everything in spec is reset first, start_wait_ms included, so a caller's own wait must be set
// after parsing. "eng -a:Hash=64,Ponder=false" gives two argv words and two options.
bool parse_usi_spec(const std::string& text, usi_engine_spec& spec, std::string& error) {
    spec = {};
    const auto colon = text.find(':');
    // Without a colon, find returns npos and substr takes the whole text as the command.
    spec.argv = words_of(text.substr(0, colon));
    if (spec.argv.empty()) {
        error = "no engine command in \"" + text + "\"";
        return false;
    }
    if (colon == std::string::npos) return true;
    for (const std::string& item : words_of(text.substr(colon + 1), ',')) {
        const auto eq = item.find('=');
        // An empty name is refused, but "name=" passes with an empty value. Only the first '='
        // splits, so later ones stay in the value.
        if (eq == std::string::npos || eq == 0) {
            error = "option \"" + item + "\" is not name=value";
            return false;
        }
        spec.options.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return true;
}

usi_score parse_usi_score(const std::string& line) {
    usi_score s;
    const std::vector<std::string> w = words_of(line);
    // The text after "info string" is free-form and might contain the word score, so it is not
    // searched.
    if (w.size() < 2 || w[0] != "info" || w[1] == "string") return s;
    for (std::size_t i = 1; i + 2 < w.size(); ++i) {
        if (w[i] != "score") continue;
        const std::string& unit = w[i + 1];
        const std::string& value = w[i + 2];
        if (unit == "cp") {
            if (!parse_int(value, s.value)) return {};
        } else if (unit == "mate") {
            s.mate = true;
            // A bare sign or signed zero tells who mates but not how far off, so it becomes
            // distance 1. This must precede parse_int, which would turn "-0" into 0; a plain 0 is
            // refused because it has no side.
            if (value == "+" || value == "+0") s.value = 1;
            else if (value == "-" || value == "-0") s.value = -1;
            else if (!parse_int(value, s.value) || s.value == 0) return {};
        } else {
            return {};
        }
        s.present = true;
        if (i + 3 < w.size() && (w[i + 3] == "lowerbound" || w[i + 3] == "upperbound")) s.bound = true;
        return s;
    }
    return s;
}

bool parse_usi_candidate(const std::string& line, usi_candidate& out) {
    const std::vector<std::string> w = words_of(line);
    const usi_score s = parse_usi_score(line);
    if (!s.present || s.bound) return false;
    int index = 0;
    std::string move;
    // The scan stops at pv because moves follow it, so multipv has to come earlier. "info multipv
    // 2 score cp 30 pv 7g7f 3c3d" gives index 2, move 7g7f and value 30.
    for (std::size_t i = 1; i + 1 < w.size(); ++i) {
        if (w[i] == "multipv" && !parse_int(w[i + 1], index)) return false;
        if (w[i] == "pv") {
            move = w[i + 1];
            break;
        }
    }
    // index starts at 0, so a line without a multipv number is refused here and adds nothing to
    // the result's lines.
    if (index < 1 || move.empty()) return false;
    out = {index, move, s};
    return true;
}

bool usi_engine::set_option(const std::string& name, const std::string& value) {
    return process_.write_line("setoption name " + name + " value " + value);
}

bool usi_engine::read_before(std::chrono::steady_clock::time_point deadline, std::string& line, bool& timed_out) {
    // Rounding up keeps a remaining 0.3 ms as a 1 ms wait instead of cutting it to 0 and timing
    // out early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        timed_out = true;
        return false;
    }
    return process_.read_line(line, static_cast<int>(left.count()), timed_out);
}

bool usi_engine::wait_for(const std::string& word, int timeout_ms, std::string& error) {
    std::string line;
    bool timed_out = false;
    // The bound is on the whole wait: an engine that keeps writing other lines stalls as well.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (read_before(deadline, line, timed_out)) {
        const std::vector<std::string> w = words_of(line);
        if (!w.empty() && w[0] == word) return true;
        // For "id name Foo Bar" find gives 3, and adding 5 skips "name " to leave "Foo Bar" with
        // its inner spaces.
        if (w.size() >= 3 && w[0] == "id" && w[1] == "name") name_ = line.substr(line.find("name") + 5);
    }
    error = timed_out ? "no \"" + word + "\" within " + std::to_string(timeout_ms) + " ms" : "engine ended before \"" + word + "\"";
    return false;
}

bool usi_engine::start(const usi_engine_spec& spec, const std::string& log_path, std::string& error) {
    // argv must not be empty, which a successful parse_usi_spec ensures. The command serves as the
    // name until an "id name" line replaces it during the wait for usiok.
    name_ = spec.argv[0];
    if (!process_.start(spec.argv, log_path, error)) return false;
    // An engine that fails to start may be gone before "usi" reaches it: that is the same fault as one that
    // ends before answering.
    if (!process_.write_line("usi")) {
        error = "engine ended before \"usiok\"";
        return false;
    }
    if (!wait_for("usiok", spec.start_wait_ms, error)) return false;
    for (const auto& [option, value] : spec.options)
        if (!process_.write_line("setoption name " + option + " value " + value)) {
            error = "engine closed its input";
            return false;
        }
    // isready follows the options so that readyok covers them. Each wait has its own
    // start_wait_ms, so the two together can last twice that.
    return process_.write_line("isready") && wait_for("readyok", spec.start_wait_ms, error);
}

bool usi_engine::new_game(std::string& error, int timeout_ms) {
    if (!process_.write_line("usinewgame") || !process_.write_line("isready")) {
        error = "engine closed its input";
        return false;
    }
    // Lines arriving ahead of readyok are consumed and dropped, so they cannot be taken for part
    // of the next search's answer.
    return wait_for("readyok", timeout_ms, error);
}

bool usi_engine::search(const std::string& position, const std::string& go, int timeout_ms, usi_search_result& result,
                        std::string& error) {
    result = {};
    if (!process_.write_line(position) || !process_.write_line(go)) {
        error = "engine closed its input";
        return false;
    }
    // The bound is on the whole answer: an engine that keeps writing info lines without a move stalls as well.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    bool timed_out = false;
    while (read_before(deadline, line, timed_out)) {
        const std::vector<std::string> w = words_of(line);
        if (w.empty()) continue;
        if (w[0] == "info") {
            const usi_score s = parse_usi_score(line);
            // An exact score replaces whatever is held, while a bound replaces only nothing or
            // another bound: after cp 30, "cp 45 lowerbound" leaves 30 in place.
            if (s.present && (!s.bound || !result.score.present || result.score.bound)) result.score = s;
            usi_candidate c;
            if (parse_usi_candidate(line, c)) {
                if (result.lines.size() < static_cast<std::size_t>(c.index)) {
                    // The number comes from the engine and could be as large as 1000000000, so the
                    // cap prevents a huge allocation. The line's score has already been considered
                    // above.
                    if (c.index > 64) continue;
                    // Numbers skipped so far become default entries with an empty move and no
                    // score, so readers of lines must check for those.
                    result.lines.resize(static_cast<std::size_t>(c.index));
                }
                result.lines[static_cast<std::size_t>(c.index) - 1] = c;
            }
        } else if (w[0] == "bestmove") {
            if (w.size() < 2) {
                error = "bestmove without a move";
                return false;
            }
            // Words after the move are ignored. On a false return, the result may still hold
            // scores and lines gathered before the failure.
            result.bestmove = w[1];
            return true;
        }
    }
    error = timed_out ? "no bestmove within " + std::to_string(timeout_ms) + " ms" : "engine ended during a search";
    return false;
}

void usi_engine::quit() {
    // The process may already have ended, so quit is sent only while it runs; stop is called
    // either way.
    if (process_.running()) process_.write_line("quit");
    process_.stop(1000);
}
