#include "play/play_settings.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "game/levels.h"
#include "game/user_ini.h"
#include "platform/text_encoding.h"

namespace {

// An integer key of one side ("player0", "player1"), read with the current value as default and kept in range.
struct side_key {
    const char* stem;
    std::array<int, 2> PlaySettings::*field;
    int low;
    int high;
};

constexpr side_key kSideKeys[] = {
    {"player", &PlaySettings::player, 0, 1},       {"kifuu", &PlaySettings::kifuu, 0, 2},
    {"level", &PlaySettings::level, 0, kStrengthRows - 1},
    {"senkei", &PlaySettings::senkei, 0, 2},       {"limit", &PlaySettings::limit, 0, 1},
    {"mochi", &PlaySettings::mochi, 0, 999},       {"kouryo", &PlaySettings::kouryo, 0, 10},
    {"byouyomi", &PlaySettings::byouyomi, 0, 6},
};

std::string key_of(const char* stem, int side) { return stem + std::to_string(side); }

// The file holds CP932: a typed character it cannot hold becomes '?' rather than failing the whole section.
std::string storable(const std::string& text) { return cp932_to_utf8(utf8_to_cp932(text)); }

}  // namespace

void PlaySettings::LoadSettings(const std::string& path) {
    teai = std::clamp(ReadIniInt(kPlaySection, "teai", teai, path), 0, 9);
    for (const side_key& k : kSideKeys) {
        for (int side = 0; side < 2; ++side) {
            int& value = (this->*k.field)[side];
            value = std::clamp(ReadIniInt(kPlaySection, key_of(k.stem, side), value, path), k.low, k.high);
        }
    }
    for (int side = 0; side < 2; ++side) {
        name[side] = ReadIniString(kPlaySection, key_of("name", side), name[side], path);
        tmp_name[side] = ReadIniString(kPlaySection, key_of("tmp_name", side), tmp_name[side], path);
    }
}

bool PlaySettings::SaveSettings(const std::string& path) const {
    // The keys in the order of the record: the side integers up to the level, the names, then the rest.
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back("teai", std::to_string(teai));
    const auto add_ints = [&](const side_key* first, const side_key* last) {
        for (const side_key* k = first; k != last; ++k) {
            for (int side = 0; side < 2; ++side)
                entries.emplace_back(key_of(k->stem, side), std::to_string((this->*k->field)[side]));
        }
    };
    add_ints(std::begin(kSideKeys), std::begin(kSideKeys) + 3);
    for (int side = 0; side < 2; ++side) entries.emplace_back(key_of("name", side), storable(name[side]));
    for (int side = 0; side < 2; ++side) entries.emplace_back(key_of("tmp_name", side), storable(tmp_name[side]));
    add_ints(std::begin(kSideKeys) + 3, std::end(kSideKeys));
    return WriteIniStrings(kPlaySection, entries, path);
}

bool PlaySettings::IsLongThink(int side) const {
    return player[side] == GameSetup::kComputer && level[side] == kStrengthRows - 1 && limit[side] == 1 &&
           mochi[side] > 998;
}

std::string ComputerPlayerName(int senkei, int kifuu, int strength_row) {
    const char* style = kifuu == 0 ? kOpeningStyleNames[std::clamp(senkei, 0, 2)]
                                   : kPlayStyles[std::clamp(kifuu, 0, 2)].display;
    std::string text = "疾風<";
    text += style;
    text += "> ";
    text += LevelName(strength_row + kStrengthLevelOffset);
    return text;
}

GameSetup MakeGameSetup(const PlaySettings& s, const game_setup_context& context) {
    GameSetup setup;
    setup.handicap = s.from_current == 1 ? context.record_handicap : s.teai;
    for (int i = 0; i < 2; ++i) {
        const bool computer = s.player[i] == GameSetup::kComputer;
        setup.player_kind[i] = s.player[i];
        setup.name[i] = s.name[i];
        setup.opening_mask[i] = s.senkei[i] == 1 || s.senkei[i] == 2 ? s.senkei[i] : 0;
        const int level = s.IsLongThink(i) ? kLongThinkLevel : s.level[i] + kStrengthLevelOffset;
        setup.strength[i] = LevelRating(level);
        SetSideTime(setup, i, s.limit[i] == 1, s.mochi[i], s.byouyomi[i], s.kouryo[i]);
        setup.player_book[i] = computer ? s.kifuu[i] : 0;
        if (computer && s.kifuu[i] != 0) setup.style_key = kPlayStyles[s.kifuu[i]].key;
    }
    setup.ponder = s.player[0] != s.player[1] && context.ponder_option;
    setup.teaching = false;
    setup.search_threads = context.search_threads;
    return setup;
}

std::string StartMessageText(const PlaySettings& s, int handicap, const std::array<std::string, 2>& style_texts) {
    std::array<std::string, 2> shown;
    for (int i = 0; i < 2; ++i) {
        shown[i] = s.name[i];
        if (s.IsLongThink(i)) shown[i] += "（長考）";
        if (s.player[i] == GameSetup::kComputer && !style_texts[i].empty())
            shown[i] += " (棋風：" + style_texts[i] + ") ";
    }
    return StartMessageText(shown, handicap);
}

std::string StartMessageText(const std::array<std::string, 2>& names, int handicap) {
    const bool even = handicap == 0;
    return std::string(even ? "先手 " : "下手 ") + names[0] + "\n\n           vs \n\n" + (even ? "後手 " : "上手 ") +
           names[1] + "\n\nの対局を始めます";
}

void SetSideTime(GameSetup& setup, int side, bool limit, int mochi, int byouyomi, int kouryo) {
    setup.main_time[side] = limit ? mochi * 60 : -1;
    setup.byoyomi[side] = limit ? byouyomi * 10 : 0;
    setup.consideration[side] = limit ? kouryo : 0;
}
