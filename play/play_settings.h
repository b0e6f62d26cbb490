#pragma once
// The normal game's settings, section [normal] of "user.ini": who plays each side, at what strength, opening
// style and play style, with which names and time controls, and the handicap. The view owns one record; the
// game dialog edits it and the other game starters read it. Also the translation into a GameSetup and the
// texts the normal game builds from it.
#include <array>
#include <string>
#include <string_view>

#include "game/game_setup.h"

inline constexpr std::string_view kPlaySection = "normal";

// Handicap names, index = handicap code 0..9 ("平手" ... "十枚落ち").
inline constexpr std::array<const char*, 10> kHandicapNames = {
    "平手", "香落ち", "角落ち", "飛車落ち", "飛香落ち", "二枚落ち", "四枚落ち", "六枚落ち", "八枚落ち", "十枚落ち"};
// Player kinds: 0 computer, 1 human.
inline constexpr std::array<const char*, 2> kPlayerKindNames = {"コンピュータ", "人"};
// Opening styles: 0 all, 1 static rook, 2 ranging rook.
inline constexpr std::array<const char*, 3> kOpeningStyleNames = {"全戦型", "居飛車", "振飛車"};

// A play style row: the name shown in the lists and the style key (voice and picture folders).
struct play_style_row {
    const char* display;
    const char* key;
};
inline constexpr std::array<play_style_row, 3> kPlayStyles = {{
    {"疾風", ""}, {"清瀬沙耶", "suzuran"}, {"北岡里緒", "ajisai"}}};

// Strength rows of the lists: levels 2..36, a row's level being its index + 2.
inline constexpr int kStrengthRows = 35;
inline constexpr int kStrengthLevelOffset = 2;
// The level a computer plays at when it takes the last strength row with a timed main time above 998
// minutes ("長考"); LevelRating clamps it to the table's last level.
inline constexpr int kLongThinkLevel = 44;

struct PlaySettings {
    int teai = 0;                                     // handicap 0..9
    std::array<int, 2> player{1, 0};                  // 0 computer, 1 human
    std::array<int, 2> kifuu{0, 0};                   // play style 0..2
    std::array<int, 2> level{9, 9};                   // strength row; level = row + 2
    std::array<std::string, 2> name{"あなた", "疾風<全戦型> ５級"};
    // Name slots by player kind, shared by both sides: [0] a computer's name, [1] a human's name.
    std::array<std::string, 2> tmp_name{"疾風<全戦型> ５級", "あなた"};
    int from_current = 0;                             // not stored: 1 starts from the shown position
    std::array<int, 2> senkei{0, 0};                  // opening style 0..2
    std::array<int, 2> limit{0, 0};                   // 1: the side plays with a time limit
    std::array<int, 2> mochi{10, 10};                 // main time in minutes 0..999
    std::array<int, 2> kouryo{10, 10};                // consideration count 0..10
    std::array<int, 2> byouyomi{3, 3};                // byo-yomi list index 0..6 (seconds / 10)

    // Reads section [normal], the current values being the defaults. Values outside their lists are brought
    // back into them, so a hand-edited file never selects a row that does not exist.
    void LoadSettings(const std::string& path);
    // Writes every stored key in one replacement of the file. Returns false when it could not be written.
    bool SaveSettings(const std::string& path) const;

    // True when the side is a computer on the last strength row, timed, with more than 998 minutes.
    bool IsLongThink(int side) const;
};

// "疾風<" + X + "> " + the level's name: X is the opening style's name for play style 0, else the play
// style's name. Levels are given as strength rows (level - 2).
std::string ComputerPlayerName(int senkei, int kifuu, int strength_row);

// What a normal game needs besides the settings: the handicap recorded in the shown record (used when
// starting from the shown position), the pondering option and the engine page's thread setting.
struct game_setup_context {
    int record_handicap = 0;
    bool ponder_option = true;
    int search_threads = 0;
};

// The GameSetup of a normal game from the settings.
GameSetup MakeGameSetup(const PlaySettings& settings, const game_setup_context& context);
// One side's time control in a GameSetup: with the limit on, main time mochi x 60 s, byo-yomi row x 10 s and
// the consideration count; off: untimed.
void SetSideTime(GameSetup& setup, int side, bool limit, int mochi, int byouyomi, int kouryo);

// The start message of a normal game: "先手 A\n\n           vs \n\n後手 B\n\nの対局を始めます", or with 下手/上手
// when the handicap is not 0. Each name carries "（長考）" for a long-think side and, for a computer side with
// a style text, " (棋風：" + text + ") ".
std::string StartMessageText(const PlaySettings& settings, int handicap, const std::array<std::string, 2>& style_texts);
// The same for two names as they are.
std::string StartMessageText(const std::array<std::string, 2>& names, int handicap);
