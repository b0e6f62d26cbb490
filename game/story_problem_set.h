#pragma once
// The problems the story program asks for: the file a problem number names in an edition's folder, its header
// (type, hint, level, title, answers) and record text, and the answer line as a book of prescribed replies.
// Qt-free.
#include "core/types.h"
#include "book/joban_hash.h"

#include <string>

// The three editions: their commands, launch switches and problem folders.
struct story_edition {
    int command;
    const char* launch_switch;
    const char* folder;
};
inline constexpr story_edition kStoryEditions[3] = {
    {40163, "-SAZANAMI", "sazanami"},
    {40164, "-PEBBLE", "pebble"},
    {40190, "-TAPESTRY", "tapestry"},
};

// The file name of a problem in its edition's folder ("sazanami/problem2-05.kif"), and for edition 2 the
// marker line that ends the problem ("*第１問"). Empty for a number or edition that names no file (a negative
// number; an edition-2 number whose tens digit is 0).
std::string StoryProblemFileName(int edition, int number, std::string* marker = nullptr);

class StoryProblemSet {
public:
    enum problem_type { game_problem = 0, next_move_problem = 1, mate_problem = 2, story_game = 3 };

    StoryProblemSet();

    // Reads problem `number` from folder + "story/problems/" + its file name (CP932 text). False when the file
    // does not open, its number names none, the edition-2 marker is missing, the header has no end, a
    // next-move problem has no answer, or an answer does not read or is not legal on its position.
    bool Load(int number, const std::string& program_folder);
    // The move is the next-move answer (compared on the low 21 bits).
    bool IsAnswer(move_word move) const { return move_body(move) == move_body(answer); }
    // The answer line's prescribed replies, or nothing when it is empty.
    const joban_hash* BookContext() const { return book.position_count() > 0 ? &book : nullptr; }

    int type = game_problem;
    int edition = 0;
    std::string hint;
    int level = 10;
    int attempt = 0;         // the attempt number given with the problem
    bool no_retry = false;
    std::string title;
    std::string record_text; // KIF, UTF-8
    int number = -1;
    move_word answer = 0;
    joban_hash book;
    bool human_second = false;
    int failed = 0;          // failed attempts
    std::string error;       // why the last Load failed (for the log)

private:
    void Reset();
    bool Fail(const std::string& why);
};
