#pragma once
// The final five-game match's results table: where it lies in its frame, what each cell shows, what a click
// selects and what choosing a game gives.
#include <string>
#include <vector>

#include "viewing/kisen.h"

inline constexpr int kFinalTableWidth = 420;
inline constexpr int kFinalTableHeight = 90;

// Top-left corner of the table centred in a frame W x H.
inline int FinalTableLeft(int frame_width) { return (frame_width - kFinalTableWidth) / 2; }
inline int FinalTableTop(int frame_height) { return (frame_height - kFinalTableHeight) / 2; }

// The mark of game j in row r (0 the first-named finalist): empty when not played, "○" a win of the row, "●".
std::string FinalMatchMark(int result, int row);
// The row's score "wins - losses".
std::string FinalMatchScore(const std::vector<int>& results, int row);

// The selection after a click at (x, y) in the frame: a played game's column in the band from the frame's
// middle, else `selected` unchanged.
int FinalMatchHit(int frame_width, int frame_height, int x, int y, const std::vector<int>& results, int selected);

struct final_match_choice {
    std::string title;
    std::string file;
    std::string winner;
    std::string loser;
};
// Game s (0..4): "s+1.kif", "決勝五番勝負 第１局", winner and loser keys by the game's result.
final_match_choice FinalMatchChoice(const Kisen_Ban& ban, int game);
