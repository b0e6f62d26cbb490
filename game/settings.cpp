#include "game/settings.h"

#include <algorithm>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

#include "game/ini_text.h"
#include "game/user_ini.h"

int ProcessorCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int DefaultThreadCount(int processors) { return std::clamp(processors, 1, 8); }

int SearchThreadCount(int requested, int processors) {
    return requested >= 1 && requested <= 8 ? requested : DefaultThreadCount(processors);
}

namespace {

// One integer key of a page: its section, its name and the field it holds.
template <class Record, class Field>
struct int_key {
    std::string_view section;
    std::string_view name;
    Field Record::*field;
};

// Reads the keys in their order, each field's current value being the default of its read.
template <class Record, class Field, std::size_t N>
void read_keys(Record& record, const int_key<Record, Field> (&keys)[N], const std::string& path) {
    for (const auto& k : keys) {
        Field& field = record.*k.field;
        field = ReadIniInt(k.section, k.name, field, path);
    }
}

using ini_entries = std::vector<std::pair<std::string, std::string>>;

// Writes the keys in their order, one replacement of the file for each run of keys of one section; extra
// entries follow the keys of the last section. False when some section could not be written.
template <class Record, class Field, std::size_t N>
bool write_keys(const Record& record, const int_key<Record, Field> (&keys)[N], const std::string& path,
                ini_entries extra = {}) {
    bool ok = true;
    for (std::size_t i = 0; i < N;) {
        ini_entries entries;
        const std::string_view section = keys[i].section;
        for (; i < N && keys[i].section == section; ++i) {
            entries.emplace_back(keys[i].name, std::to_string(static_cast<int>(record.*keys[i].field)));
        }
        if (i == N) entries.insert(entries.end(), extra.begin(), extra.end());
        ok = WriteIniStrings(section, entries, path) && ok;
    }
    return ok;
}

// A stored choice outside first..last reads as the fallback.
void keep_within(int& value, int first, int last, int fallback) {
    if (value < first || value > last) value = fallback;
}

constexpr std::string_view kComputer = ComputerSettings::kSection;
constexpr int_key<ComputerSettings, std::atomic<int>> kComputerKeys[] = {
    {kComputer, "yosouyomi", &ComputerSettings::yosouyomi},
    {kComputer, "learn", &ComputerSettings::learn},
    {kComputer, "hint", &ComputerSettings::hint},
    {kComputer, "kento", &ComputerSettings::kento},
    {kComputer, "max_search_time", &ComputerSettings::max_search_time},
    {kComputer, "search_parallel_num", &ComputerSettings::search_parallel_num},
    {kComputer, "mate_time", &ComputerSettings::mate_time},
};

constexpr std::string_view kSound = SoundSettings::kSection;
constexpr int_key<SoundSettings, int> kSoundKeys[] = {
    {kSound, "komaoto", &SoundSettings::komaoto},   {kSound, "aisatsu", &SoundSettings::aisatsu},
    {kSound, "byoyomi", &SoundSettings::byoyomi},   {kSound, "yomiage1", &SoundSettings::yomiage1},
    {kSound, "yomiage2", &SoundSettings::yomiage2}, {kSound, "voice", &SoundSettings::voice},
    {kSound, "voice_byou", &SoundSettings::voice_byou},
};

constexpr std::string_view kGraphic = GraphicSettings::kSection;
constexpr int_key<GraphicSettings, int> kGraphicKeys[] = {
    {kGraphic, "size", &GraphicSettings::size},
    {kGraphic, "moji", &GraphicSettings::moji},
    {kGraphic, "narigoma", &GraphicSettings::narigoma},
    {kGraphic, "bg", &GraphicSettings::bg},
    {kGraphic, "kfontsize", &GraphicSettings::kfontsize},
    {kGraphic, "dansuji", &GraphicSettings::dansuji},
    {kGraphic, "animation", &GraphicSettings::animation},
    {kGraphic, "kao", &GraphicSettings::kao},
    {kGraphic, "komakage", &GraphicSettings::komakage},
    {kGraphic, "kouzaarrow", &GraphicSettings::kouzaarrow},
};

constexpr int_key<SaigenSettings, int> kSaigenKeys[] = {
    {"replay", "speed", &SaigenSettings::speed},
    {"kifu", "bunki", &SaigenSettings::bunki},
    {"kifu", "haichaku", &SaigenSettings::haichaku},
    {"kifu", "regcsa", &SaigenSettings::regcsa},
    {"dojo", "replayskip", &SaigenSettings::replayskip},
};

}  // namespace

void ComputerSettings::LoadSettings(const std::string& path, int processors) {
    read_keys(*this, kComputerKeys, path);
    set_joseki_max(ReadIniString(kSection, "joseki_max", joseki_max(), path));
    if (search_parallel_num > DefaultThreadCount(processors)) search_parallel_num = 0;
    // The candidate table has ten rows: a hand-edited count beyond them must not reach it.
    kento = std::clamp(kento.load(), 0, 9);
}

bool ComputerSettings::SaveSettings(const std::string& path) const {
    return write_keys(*this, kComputerKeys, path, {{"joseki_max", joseki_max()}});
}

int ComputerSettings::GetMaxSearchTimeMs() const {
    switch (max_search_time) {
        case 1: return 59500;
        case 2: return 179500;
        case 3: return 999000;
        default: return 29500;
    }
}

int ComputerSettings::GetMateTimeSeconds() const {
    switch (mate_time) {
        case 0: return 30;
        case 2: return 180;
        case 3: return 0;
        default: return 60;
    }
}

int ComputerSettings::GetJosekiMax() const { return ParseIniInt(joseki_max()).value_or(0); }

int ComputerSettings::LevelSetting() const { return hint == 35 ? -1 : hint.load(); }

std::string ComputerSettings::joseki_max() const {
    std::lock_guard lock(joseki_mutex_);
    return joseki_max_;
}

void ComputerSettings::set_joseki_max(std::string_view text) {
    std::lock_guard lock(joseki_mutex_);
    joseki_max_ = text;
}

void SoundSettings::LoadSettings(const std::string& path) {
    read_keys(*this, kSoundKeys, path);
    keep_within(voice, 0, 1, 0);
    keep_within(voice_byou, 0, 1, 0);
}

bool SoundSettings::SaveSettings(const std::string& path) const { return write_keys(*this, kSoundKeys, path); }

std::string_view SoundSettings::VoiceFolder(int voice) { return voice == 1 ? "wav/ajisai/" : "wav/suzuran/"; }

void GraphicSettings::LoadSettings(const std::string& path) {
    const GraphicSettings defaults;
    read_keys(*this, kGraphicKeys, path);
    if (size != kSizeUnchosen) keep_within(size, 0, static_cast<int>(kSizeNames.size()) - 1, kSizeUnchosen);
    keep_within(moji, 0, static_cast<int>(kMojiNames.size()) - 1, defaults.moji);
    keep_within(narigoma, 0, static_cast<int>(kNarigomaNames.size()) - 1, defaults.narigoma);
    keep_within(bg, 0, static_cast<int>(kBgNames.size()) - 1, defaults.bg);
    keep_within(kfontsize, 0, static_cast<int>(kFontPointSizes.size()) - 1, defaults.kfontsize);
}

bool GraphicSettings::SaveSettings(const std::string& path) const { return write_keys(*this, kGraphicKeys, path); }

int GraphicSettings::RecordFontPointSize() const {
    return kFontPointSizes[static_cast<std::size_t>(std::clamp(kfontsize, 0, 7))];
}

void SaigenSettings::LoadSettings(const std::string& path) {
    read_keys(*this, kSaigenKeys, path);
    speed = std::clamp(speed, 0, kSpeedMax);
}

bool SaigenSettings::SaveSettings(const std::string& path) const { return write_keys(*this, kSaigenKeys, path); }

void SetteiSettings::LoadSettings(const std::string& path, int processors) {
    computer.LoadSettings(path, processors);
    sound.LoadSettings(path);
    graphic.LoadSettings(path);
    saigen.LoadSettings(path);
}

bool SetteiSettings::SaveSettings(const std::string& path) const {
    // Every page is written even when an earlier one fails.
    const bool a = computer.SaveSettings(path);
    const bool b = sound.SaveSettings(path);
    const bool c = graphic.SaveSettings(path);
    const bool d = saigen.SaveSettings(path);
    return a && b && c && d;
}

ScreenChange CompareScreenSettings(const GraphicSettings& before, const GraphicSettings& after) {
    const auto board = [](const GraphicSettings& g) {
        return std::array{g.size, g.moji, g.narigoma, g.bg, g.dansuji != 0 ? 1 : 0};
    };
    if (board(before) != board(after)) return ScreenChange::reload;
    if (before.RecordFontPointSize() != after.RecordFontPointSize()) return ScreenChange::relayout;
    return ScreenChange::none;
}
