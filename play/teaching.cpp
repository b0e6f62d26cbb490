#include "play/teaching.h"

#include <algorithm>

#include "game/levels.h"
#include "game/user_ini.h"
#include "play/play_settings.h"

const teacher_row& Teacher(int index) {
    return kTeachers[std::clamp(index, 0, static_cast<int>(kTeachers.size()) - 1)];
}

std::string TeacherListText(int index) { return std::string(Teacher(index).name) + "女流"; }

std::string TeacherNameVoice(int index) {
    const std::string key = Teacher(index).key;
    return key + "/" + key + ".wav";
}

std::string TeacherPicturePath(const std::string& program_folder, int index) {
    return program_folder + "bmp/" + Teacher(index).key + "/shidou.bmp";
}

std::string TeacherGreetingVoice(int index, unsigned pick) {
    return std::string(Teacher(index).key) + "/s0" + std::to_string(61 + pick % 4) + ".wav";
}

void ShidouSettings::LoadSettings(const std::string& path) {
    const ShidouSettings d;
    const auto read = [&](const char* key, int fallback, int high) {
        return std::clamp(ReadIniInt(kShidouSection, key, fallback, path), 0, high);
    };
    teban = read("teban", d.teban, 1);
    level = read("level", d.level, static_cast<int>(kTeachingStrengths.size()) - 1);
    senkei = read("senkei", d.senkei, 2);
    keisei = read("keisei", d.keisei, 1);
    kishi = read("kishi", d.kishi, static_cast<int>(kTeachers.size()) - 1);
}

bool ShidouSettings::SaveSettings(const std::string& path) const {
    return WriteIniStrings(kShidouSection,
                           {{"level", std::to_string(level)},
                            {"teban", std::to_string(teban)},
                            {"senkei", std::to_string(senkei)},
                            {"keisei", std::to_string(keisei)},
                            {"kishi", std::to_string(kishi)}},
                           path);
}

GameSetup TeachingGameSetup(const ShidouSettings& s, int handicap, bool ponder_option, int search_threads) {
    GameSetup setup;
    setup.handicap = handicap;
    const int user = s.teban == 0 ? 0 : 1;
    const int teacher = 1 - user;
    setup.player_kind[user] = GameSetup::kHuman;
    setup.player_kind[teacher] = GameSetup::kComputer;
    setup.name[user] = "あなた";
    setup.name[teacher] = Teacher(s.kishi).name;
    setup.strength[user] = 0;
    setup.strength[teacher] = LevelRating(s.level + kStrengthLevelOffset);
    setup.opening_mask[teacher] = s.senkei == 1 || s.senkei == 2 ? s.senkei : 0;
    setup.ponder = ponder_option;
    setup.teaching = true;
    setup.style_key = Teacher(s.kishi).key;
    setup.search_threads = search_threads;
    return setup;
}

std::string QuotedStartMessage(const std::array<std::string, 2>& names, int handicap) {
    const bool even = handicap == 0;
    return "「" + names[0] + (even ? "（先手） vs " : "（下手） vs ") + names[1] + (even ? "（後手）" : "（上手）") +
           "」\n\nの対局を始めます";
}
