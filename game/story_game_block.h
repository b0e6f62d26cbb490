#pragma once
// The story program's game block (232 bytes, little-endian, CP932 names and title) and the game it sets up:
// which side the human plays and the GameSetup handed to the think controller. Qt-free.
#include "game/game_setup.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kStoryGameBlockSize = 232;
inline constexpr std::size_t kStoryNameBytes = 64;
inline constexpr int kStoryHumanLevel = -1;
// Bounds that keep outside numbers sane: minutes * 60 fits an int, and a clock stays readable.
inline constexpr int kStoryMaxMinutes = 999;
inline constexpr int kStoryMaxByoyomi = 3600;
inline constexpr int kStoryMaxConsideration = 99;

struct StoryPlayerEntry {
    std::string name;  // UTF-8
    int level = 0;     // level index; -1 the human player
    int minutes = -1;  // main time; -1 untimed
    int consideration = 0;
    int byoyomi = 0;   // seconds
    int opening_style = 0;  // 0 all, 1 static rook, 2 ranging rook
};

struct StoryGameBlock {
    std::array<StoryPlayerEntry, 2> players;
    std::string title;  // UTF-8
};

// Decodes exactly kStoryGameBlockSize bytes: each text ends at its NUL or at its field's end (a character the
// field's end cuts is dropped). Any other size gives nothing. Numbers are taken as sent.
std::optional<StoryGameBlock> DecodeStoryGameBlock(std::string_view bytes);
// The block's bytes (the story program's side; texts longer than their field are cut to it).
std::string EncodeStoryGameBlock(const StoryGameBlock& block);

// The story game a block describes.
struct StoryGamePlan {
    GameSetup setup;
    int human_index = 0;        // the side index the human plays
    bool human_second = false;  // the human plays the second player
    std::string title;
};

// The human is the first player when the first entry's level is -1, else the second player. The computer's
// side takes its level's strength and opening style (an unknown style counts as 0); minutes over 999 count as
// 999 and a negative count as untimed; byo-yomi and consideration counts are kept in range.
StoryGamePlan MakeStoryGamePlan(const StoryGameBlock& block, int search_threads);
