#pragma once
// The answer table of the opening next-move quiz: the correct move with its comment and the comments of
// other answers. The quiz fills it; Select picks the comment of the move the user played.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MoveCommentTable {
    bool active = false;
    std::uint32_t correct_move = 0;  // move word
    std::string correct_text;
    std::vector<std::pair<std::uint32_t, std::string>> others;  // (move word, comment)
    bool differs = false;            // written by Select
    std::string selected;            // written by Select

    // Sets differs (the move is not the correct one; moves compare on their low 21 bits) and selected:
    // the correct move's comment, else the comment of the last listed answer with that move, else empty.
    void Select(std::uint32_t move);
};
