#pragma once
// The mate-problem dojo's command and its share of the game's end.
#include <optional>
#include <string>

#include "training/trophies.h"

class kifu_tree;
class training_host;

// Command 40140 in view mode 0: the dialog, then the chosen problem played from after its revealed hints.
// Returns the problem row of the game started, -1 when none started.
int RunTsumeDojo(training_host& host);

// Whether the game on `record`'s line solved the problem: the first player won and every first-player move
// (the 2nd, 4th ... node back from the line's end) gave check.
bool TsumeDojoSolved(const kifu_tree& record);

struct tsume_dojo_outcome {
    std::string text;                     // "正解です！（+10点）", "不正解です"
    std::optional<trophy_award> trophy;   // the award to show after the result
};
// Records the game of `problem` in a fresh progress object and returns the result text and trophy.
tsume_dojo_outcome TsumeDojoGameOver(const kifu_tree& record, int problem, const std::string& user_folder,
                                     const std::string& program_folder);
