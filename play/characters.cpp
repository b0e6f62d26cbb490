/*
 * Turns a character index into the things a game against it needs: file paths, a play style and a
 * GameSetup, and carries the dialog's record to and from the settings file. Character does the
 * table lookups, and its clamp sends an index outside the table to the nearest row. Loading brings
 * each number into its range, and CharacterGameSetup then maps the record's user and character
 * slots onto the two sides.
 */
#include "play/characters.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "game/levels.h"
#include "game/user_ini.h"
#include "platform/text_encoding.h"

const character_row& Character(int index) {
    return kCharacters[std::clamp(index, 0, static_cast<int>(kCharacters.size()) - 1)];
}

std::string CharacterBookPath(const std::string& program_folder, int index) {
    return program_folder + "kifuu/" + Character(index).key + ".hjs";
}

std::string CharacterPicturePath(const std::string& program_folder, int index) {
    return program_folder + "bmp/" + Character(index).key + "/4_1280.bmp";
}

PlayStyle CharacterStyle(int index, int side_word, const std::string& program_folder) {
    const character_row& c = Character(index);
    PlayStyle style(side_word);
    // The table holds signed offsets, so the neutral value is added here: a komadoku of -20
    // becomes 30 when neutral is 50.
    style.komadoku = c.komadoku + PlayStyle::kNeutral;
    style.hataraki = c.hataraki + PlayStyle::kNeutral;
    style.yose = c.yose + PlayStyle::kNeutral;
    style.nyugyoku = c.nyugyoku + PlayStyle::kNeutral;
    style.joseki = PlayStyle::kFileBook;
    style.joseki_filename = CharacterBookPath(program_folder, index);
    return style;
}

namespace {

// The clamp comes after the read, so a stored number outside the range moves to the nearer end: a
// level of -3 loads as 0.
int read_int(const char* key, int fallback, int low, int high, const std::string& path) {
    return std::clamp(ReadIniInt(kCharaSection, key, fallback, path), low, high);
}

std::string indexed(const char* stem, int i) { return stem + std::to_string(i); }

}  // namespace

void CharaSettings::LoadSettings(const std::string& path) {
    const CharaSettings d;
    chara = read_int("chara", d.chara, 0, static_cast<int>(kCharacters.size()) - 1, path);
    level = read_int("level", d.level, 0, kStrengthRows - 1, path);
    pname = ReadIniString(kCharaSection, "pname", d.pname, path);
    psengo = read_int("psengo", d.psengo, 0, 1, path);
    teai = read_int("teai", d.teai, 0, 9, path);
    for (int i = 0; i < 2; ++i) {
        // Keys carry the index as a suffix, limit0 and limit1. SaveSettings builds its names with
        // the same helper, so the two must change together.
        limit[i] = read_int(indexed("limit", i).c_str(), d.limit[i], 0, 1, path);
        mochi[i] = read_int(indexed("mochi", i).c_str(), d.mochi[i], 0, 999, path);
        kouryo[i] = read_int(indexed("kouryo", i).c_str(), d.kouryo[i], 0, 10, path);
        byouyomi[i] = read_int(indexed("byouyomi", i).c_str(), d.byouyomi[i], 0, 6, path);
    }
}

bool CharaSettings::SaveSettings(const std::string& path) const {
    std::vector<std::pair<std::string, std::string>> entries = {
        {"chara", std::to_string(chara)},
        {"level", std::to_string(level)},
        // The file holds CP932: a typed character it cannot hold becomes '?' rather than failing the section.
        {"pname", cp932_to_utf8(utf8_to_cp932(pname))},
        {"psengo", std::to_string(psengo)},
        {"teai", std::to_string(teai)},
    };
    for (const auto& [stem, values] : {std::pair{"limit", &limit}, std::pair{"mochi", &mochi},
                                       std::pair{"kouryo", &kouryo}, std::pair{"byouyomi", &byouyomi}})
        for (int i = 0; i < 2; ++i) entries.emplace_back(indexed(stem, i), std::to_string((*values)[i]));
    return WriteIniStrings(kCharaSection, entries, path);
}

GameSetup CharacterGameSetup(const CharaSettings& s, const game_setup_context& context) {
    GameSetup setup;
    setup.handicap = s.from_current == 1 ? context.record_handicap : s.teai;
    // The result is an index into the setup's per-side arrays, so anything but 0 counts as the
    // second player and 1 - user is the other slot.
    const int user = s.psengo == 0 ? 0 : 1;
    const int chara = 1 - user;
    setup.player_kind[user] = GameSetup::kHuman;
    setup.player_kind[chara] = GameSetup::kComputer;
    setup.name[user] = s.pname;
    setup.name[chara] = Character(s.chara).display;
    setup.strength[user] = 8;
    setup.strength[chara] = LevelRating(s.level + kStrengthLevelOffset);
    // The record's time arrays go by role, the setup by side. With psengo 1, limit[0] therefore
    // fills side 1 and limit[1] fills side 0.
    SetSideTime(setup, user, s.limit[0] == 1, s.mochi[0], s.byouyomi[0], s.kouryo[0]);
    SetSideTime(setup, chara, s.limit[1] == 1, s.mochi[1], s.byouyomi[1], s.kouryo[1]);
    setup.ponder = context.ponder_option;
    setup.style_key = Character(s.chara).key;
    setup.search_threads = context.search_threads;
    return setup;
}

bool CharaHandicapLabels(int teai, bool from_current) { return teai != 0 && !from_current; }
