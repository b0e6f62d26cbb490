#pragma once
// Evaluation words and move-quality marks of the evaluation graph, the analysis window and exported analyses.
#include <cstdint>
#include <string>
#include <vector>

// "互角", "先手有利" ... "後手勝ち" for a value from the first player's side.
const char* judgement_word(int value);

// A move's quality: class 0 good, 1 dubious, 2 bad, 3 no mark, and whether it may be the losing move.
struct move_quality {
    std::int32_t move_number = 0;
    std::int32_t quality = 3;
    bool losing = false;
    friend bool operator==(const move_quality&, const move_quality&) = default;
};

// Classifies a move by the change of the evaluation it caused and the evaluation before it (both from the
// mover's side) and its move number.
move_quality classify_move_quality(int change, int before, int move_number);
// "好手!", "疑問手?", "悪手?", "敗着?" or "" for the record.
std::string move_quality_text(const move_quality& q);
// Keeps the losing-move flag only on the last flagged record of the chosen side (side flag 0: odd move numbers,
// otherwise even ones) and clears every other flag.
void keep_last_losing_move(std::vector<move_quality>& records, int side);
inline void keep_first_losing_move(std::vector<move_quality>& records, int side) { keep_last_losing_move(records, side); }
