#pragma once
// A knockout bracket group drawn from its layout lines: the lines of the drawing, the games with their centres,
// levels and numbers, and what choosing a game gives (record file name, title, winner and loser).
//
// A layout line is one level, read over the slots the level before left: '|' one player goes on without a
// game; '+', mark letters, '<' or '>' and one more character: a game of the next two slots, '<' won by the
// right-hand player; other characters are skipped. Marks: 'j' replayed after an impasse (持), 's' after a
// repetition (千).
#include <string>
#include <utility>
#include <vector>

#include "viewing/kisen.h"

struct BracketGame {
    int x = 0, y = 0;    // centre of the game's bar, pixels of the bracket frame
    int level = 0;       // 1 for the first layout line
    int number = 0;      // within its level from the right, from 1; 0 when the level has only this game
    std::string winner;  // keys
    std::string loser;
    std::string marks;
};

struct bracket_segment {
    int x1, y1, x2, y2;
    bool thick;
};

struct bracket_label {
    int x;  // before the font's average character width is taken off
    int y;  // top of the first character
    std::string text;
};

struct BracketDrawing {
    bool valid = false;  // false: the group breaks the layout rules and shows empty
    std::vector<bracket_segment> lines;
    std::vector<BracketGame> games;
    std::vector<bracket_label> labels;
};

// The most groups a part's bracket shows (part 1: three blocks; part 0: thirteen groups) and levels a group has.
inline constexpr int kMaxBracketLevels = 13;
int MaxBracketGroups(int part);

// Lays the group out in a frame `width` pixels wide. A group with fewer than two labels, fewer keys than
// labels, more than kMaxBracketLevels lines, a line that does not use exactly the slots the line before left,
// or a game text cut short, gives an invalid, empty drawing.
BracketDrawing LayOutBracket(const KisenGroup& group, int width);

// The text drawn under a game's circle: "持" for each 'j' and "千" for each 's' of the marks.
std::string BracketMarkText(const std::string& marks);

// Index of the first game whose centre is less than 23 pixels away in both x and y; -1 when none.
int BracketHit(const std::vector<BracketGame>& games, int x, int y);

// The group's name in the chooser's list: part 1 "右ブロック", "左ブロック", "トーナメント決勝"; part 0 "第１組".
std::string BracketGroupName(int part, int group);

// The text of a replay entry: "第一局" first, "指し直し局" after, with " (持将棋)" for 'j' and " (千日手)" for 's'.
std::string ReplayEntryText(bool first, char letter);
// The replay choice for a game with marks: the entries (text and letter), one per mark letter then 'n'.
std::vector<std::pair<std::string, char>> ReplayEntries(const std::string& marks);
// The record suffix of replay entry `entry` with its letter: empty for 'n', else "%d%c".
std::string ReplaySuffix(int entry, char letter);

// "G-L<suffix>.kif" for a level's sole game, "G-L-<letter><suffix>.kif" otherwise (group 0-based).
std::string BracketFileName(int group, const BracketGame& game, const std::string& suffix);
// "予選１組 １回戦"; "本戦右ブロック １回戦" at level 1 and "本戦右ブロック" above.
std::string BracketTitle(int part, int group, int level);

// The chooser's selection as it travels to the viewer and back: (group << 16) + game, -1 when either is -1.
int EncodeBracketSelection(int group, int game);
void DecodeBracketSelection(int value, int& group, int& game);
