#pragma once
// A USI engine in a child process: start-up handshake, options, positions and searches, with every answer
// checked. Used by the position generator and the strength matches.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.h"

// "COMMAND[:option=value,...]": the command line (split at spaces) and the options set after "usi".
struct usi_engine_spec {
    std::vector<std::string> argv;
    std::vector<std::pair<std::string, std::string>> options;
    // How long start-up waits for "usiok" and then "readyok": an engine loading its tables on a loaded
    // machine can take many seconds.
    int start_wait_ms = 30000;
};

// Parses the text above. Returns false with a reason for an empty command or an option without '='.
bool parse_usi_spec(const std::string& text, usi_engine_spec& spec, std::string& error);

// The score of one "info" line.
struct usi_score {
    bool present = false;
    bool mate = false;   // value is then the mate distance in plies, negative when the engine is mated
    bool bound = false;  // a lowerbound or upperbound score
    int value = 0;
};

// Reads the "score cp N" or "score mate N" of an info line ("mate +"/"mate -" count as distance 1).
// Returns a score with present = false when the line has none or a malformed one.
usi_score parse_usi_score(const std::string& line);

// One line of a multi-line ("MultiPV") answer: its first move and its score.
struct usi_candidate {
    int index = 1;  // the engine's "multipv" number, 1 the best
    std::string move;
    usi_score score;
};

struct usi_search_result {
    std::string bestmove;  // the move, "resign" or "win"
    usi_score score;       // the last exact score before bestmove (a bound only when no exact one came)
    std::vector<usi_candidate> lines;  // the last exact-scored line of each "multipv" number, by number
};

// The "multipv" line of an info line with an exact score and a principal variation; false when it has none.
bool parse_usi_candidate(const std::string& line, usi_candidate& out);

class usi_engine {
public:
    // Starts the engine, sends "usi", waits for "usiok", sets the options and waits for "readyok".
    // `log_path` receives the engine's standard error. Returns false with a reason.
    bool start(const usi_engine_spec& spec, const std::string& log_path, std::string& error);
    // "usinewgame" and a ready check within `timeout_ms`.
    bool new_game(std::string& error, int timeout_ms = 30000);
    // Sends `position` and `go`, and reads until "bestmove" within `timeout_ms` for the whole answer. Returns
    // false with a reason when the engine ends, stalls (info lines without a move included) or answers without
    // a move.
    bool search(const std::string& position, const std::string& go, int timeout_ms, usi_search_result& result,
                std::string& error);
    // Sets an option between searches (the engine reads it before the next "position").
    bool set_option(const std::string& name, const std::string& value);
    // "quit", then stops the process.
    void quit();
    const std::string& name() const { return name_; }

private:
    bool wait_for(const std::string& word, int timeout_ms, std::string& error);
    // Reads one line before the deadline; false when the engine ended or (timed_out set) the deadline passed.
    bool read_before(std::chrono::steady_clock::time_point deadline, std::string& line, bool& timed_out);
    child_process process_;
    std::string name_;
};
