#include "game/play_style.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "game/user_ini.h"

std::string FormatSignedInt(int x) {
    if (x == 0) return " 0";
    std::string text = x > 0 ? "+" : "";
    text += std::to_string(x);
    return text;
}

const char* PlayStyle::SectionName() const { return side == 0 ? "kifuu1" : "kifuu2"; }

void PlayStyle::LoadSettings(const std::string& path) {
    const char* section = SectionName();
    // A hand-edited value outside the sliders' range would give weights far outside the engine's
    // (and overflow the weight formula), so the slider range is kept.
    const auto read_preference = [&](const char* key, int current) {
        return std::clamp(ReadIniInt(section, key, current, path), 0, 100);
    };
    komadoku = read_preference("komadoku", komadoku);
    hataraki = read_preference("hataraki", hataraki);
    yose = read_preference("yose", yose);
    nyugyoku = read_preference("nyugyoku", nyugyoku);
    joseki = ReadIniInt(section, "joseki", joseki, path);
    use_kifuu_file = ReadIniInt(section, "use_kifuu_file", use_kifuu_file, path);
    joseki_filename = ReadIniString(section, "joseki_filename", joseki_filename, path);
    kifuu_filename = ReadIniString(section, "kifuu_filename", "", path);
}

bool PlayStyle::SaveSettings(const std::string& path) const {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"komadoku", std::to_string(komadoku)},
        {"hataraki", std::to_string(hataraki)},
        {"yose", std::to_string(yose)},
        {"nyugyoku", std::to_string(nyugyoku)},
        {"joseki", std::to_string(joseki)},
        {"use_kifuu_file", std::to_string(use_kifuu_file)},
        {"joseki_filename", joseki_filename},
        {"kifuu_filename", kifuu_filename},
    };
    return WriteIniStrings(SectionName(), entries, path);
}

bool PlayStyle::IsDefaultStyle() const {
    return komadoku == kNeutral && hataraki == kNeutral && yose == kNeutral && nyugyoku == kNeutral;
}

std::string PlayStyle::GetBookFileName(const std::string& user_book) const {
    switch (joseki) {
        case kUserBook: return user_book;
        case kFileBook: return joseki_filename;
        default: return {};
    }
}

std::string PlayStyle::StyleText() const {
    const std::pair<const char*, int> parts[] = {
        {"駒得", komadoku}, {"働き", hataraki}, {"寄せ", yose}, {"入玉", nyugyoku}};
    std::string text;
    for (const auto& [word, value] : parts) {
        if (value == kNeutral) continue;
        text += word;
        text += FormatSignedInt(value - kNeutral);
        text += ' ';
    }
    return text;
}

std::array<int, 4> PlayStyle::StyleWeights() const {
    return {((komadoku / 2 + 25) * 128) / 100, ((hataraki / 2 + 25) * 128) / 100, (nyugyoku * 128) / 100,
            (yose * 128) / 100};
}

PlayStyle LoadPlayStyle(int side_word, const std::string& path) {
    PlayStyle style(side_word);
    style.LoadSettings(path);
    return style;
}
