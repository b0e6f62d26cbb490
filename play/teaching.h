#pragma once
// 指導対局: the two teachers, the user's strengths, the dialog's record (section [shidou] of "user.ini") and the
// GameSetup and start message of a teaching game. The teacher plays at the user's own strength, untimed.
#include <array>
#include <string>
#include <string_view>

#include "game/game_setup.h"

inline constexpr std::string_view kShidouSection = "shidou";

// A teacher: the key of her voice and picture folders and her name.
struct teacher_row {
    const char* key;
    const char* name;
};
inline constexpr std::array<teacher_row, 2> kTeachers = {{{"suzuran", "清瀬沙耶"}, {"ajisai", "北岡里緒"}}};

// The user's strengths, row i being level i + 2.
inline constexpr std::array<const char*, 21> kTeachingStrengths = {
    "14級", "13級", "12級", "11級", "10級", "９級", "８級", "７級", "６級", "５級", "４級",
    "３級", "２級", "１級", "初段", "初段+", "二段", "二段+", "三段", "三段+", "四段"};

// The teacher of an index, clamped into the table.
const teacher_row& Teacher(int index);
// The teacher's row in the dialog's list: her name followed by "女流".
std::string TeacherListText(int index);
// Her name voice, relative to the program folder's "wav/": key + "/" + key + ".wav".
std::string TeacherNameVoice(int index);
// Her picture: program folder + "bmp/" + key + "/shidou.bmp".
std::string TeacherPicturePath(const std::string& program_folder, int index);
// The greeting of a game, relative to the program folder's "wav/": key + "/s0" + (61 + pick) + ".wav", pick
// being 0..3 (taken modulo 4).
std::string TeacherGreetingVoice(int index, unsigned pick);

// The dialog's record, section [shidou].
struct ShidouSettings {
    int teban = 0;          // 0 the user plays first, 1 second
    int level = 14;         // strength row 0..20 ("初段")
    int from_current = 0;   // not stored: start from the shown position
    int senkei = 0;         // the teacher's opening style 0..2
    int keisei = 0;         // show the evaluation graph during the game
    int kishi = 0;          // teacher 0..1

    // Reads the section over the defaults above; values outside their lists are brought back into them.
    void LoadSettings(const std::string& path);
    // Writes "level", "teban", "senkei", "keisei", "kishi". Returns false when it could not be written.
    bool SaveSettings(const std::string& path) const;
};

// The GameSetup of a teaching game. handicap: the normal game's handicap when starting afresh, the shown
// record's when starting from the shown position.
GameSetup TeachingGameSetup(const ShidouSettings& settings, int handicap, bool ponder_option, int search_threads);

// "「A（先手） vs B（後手）」\n\nの対局を始めます", with （下手）/（上手） when the handicap is not 0: the start message
// of teaching games and of play on from a resignation position.
std::string QuotedStartMessage(const std::array<std::string, 2>& names, int handicap);
