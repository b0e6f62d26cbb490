#pragma once
// The characters of 「キャラクターと対局」: who they are (key, name, four play-style leanings), the settings of their
// game dialog, section [chara] of "user.ini", and the GameSetup and start message of a game against one. The
// strength is the user's choice; a character brings only its style, book, pictures and voices.
#include <array>
#include <string>

#include "game/game_setup.h"
#include "game/play_style.h"
#include "play/play_settings.h"

inline constexpr std::string_view kCharaSection = "chara";

// A character: its key (the name of its picture, voice and book files), its display name and its play style
// as offsets from the neutral 50.
struct character_row {
    const char* key;
    const char* display;
    int komadoku;
    int hataraki;
    int yose;
    int nyugyoku;
};

inline constexpr std::array<character_row, 8> kCharacters = {{
    {"aoi", "葵", -20, 20, -25, -25},
    {"rinka", "凛花", 25, 0, 30, 0},
    {"yui", "結衣", 25, -20, 0, 20},
    {"kaicho", "生徒会長", 0, 20, 0, 0},
    {"tsuji", "辻本", 30, -20, 25, 30},
    {"shota", "翔太", -20, 0, 20, -25},
    {"toku", "徳じい", 10, 10, 20, -20},
    {"shira", "白石", -50, 35, -25, -30},
}};

// The character of an index, clamped into the table.
const character_row& Character(int index);

// The character's opening book: program folder + "kifuu/" + key + ".hjs".
std::string CharacterBookPath(const std::string& program_folder, int index);
// The character's picture in the game dialog: program folder + "bmp/" + key + "/4_1280.bmp".
std::string CharacterPicturePath(const std::string& program_folder, int index);

// The character's play style for a side (side word 0 or -1): the offsets + 50, its own book (book choice 2).
PlayStyle CharacterStyle(int index, int side_word, const std::string& program_folder);

// The dialog's record, section [chara]. Time fields: index 0 the user's, 1 the character's.
struct CharaSettings {
    int chara = 0;                       // character index 0..7
    int level = 6;                       // strength row; level = row + 2
    std::string pname = "あなた";         // the user's name
    int psengo = 0;                      // the user's side: 0 first player, 1 second player
    std::array<int, 2> limit{0, 0};
    std::array<int, 2> mochi{10, 10};
    std::array<int, 2> kouryo{10, 10};
    std::array<int, 2> byouyomi{3, 3};
    int from_current = 0;                // not stored: 1 starts from the shown position
    int teai = 0;                        // handicap 0..9

    // Reads section [chara] over the fixed defaults above (not the current values); values outside their
    // lists are brought back into them.
    void LoadSettings(const std::string& path);
    // Writes the stored keys in one replacement of the file. Returns false when it could not be written.
    bool SaveSettings(const std::string& path) const;

    // The side word of the character: the side the user does not take.
    int CharacterSide() const { return psengo == 0 ? -1 : 0; }
};

// The GameSetup of a character game: the user human at strength 8, the character at the chosen level under its
// display name and with its key; no opening preference or player book (the style brings the book).
GameSetup CharacterGameSetup(const CharaSettings& settings, const game_setup_context& context);

// The side labels of the dialog's side list: "先手"/"後手", or "下手"/"上手" with a handicap from the
// initial position.
bool CharaHandicapLabels(int teai, bool from_current);
