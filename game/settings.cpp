#include "game/settings.h"

#include <algorithm>
#include <thread>

#include "game/ini_text.h"
#include "game/user_ini.h"

int ProcessorCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int DefaultThreadCount(int processors) { return std::clamp(processors, 1, 8); }

int SearchThreadCount(int requested, int processors) {
    return requested >= 1 && requested <= 8 ? requested : DefaultThreadCount(processors);
}

namespace {

struct int_key {
    std::string_view name;
    std::atomic<int> ComputerSettings::*field;
};

// The integer keys in the order in which they are read and written.
constexpr int_key kIntKeys[] = {
    {"yosouyomi", &ComputerSettings::yosouyomi},
    {"learn", &ComputerSettings::learn},
    {"hint", &ComputerSettings::hint},
    {"kento", &ComputerSettings::kento},
    {"max_search_time", &ComputerSettings::max_search_time},
    {"search_parallel_num", &ComputerSettings::search_parallel_num},
};

}  // namespace

void ComputerSettings::LoadSettings(const std::string& path, int processors) {
    for (const int_key& k : kIntKeys) {
        std::atomic<int>& field = this->*k.field;
        field = ReadIniInt(kSection, k.name, field, path);
    }
    set_joseki_max(ReadIniString(kSection, "joseki_max", joseki_max(), path));
    if (search_parallel_num > DefaultThreadCount(processors)) search_parallel_num = 0;
    // The candidate table has ten rows: a hand-edited count beyond them must not reach it.
    kento = std::clamp(kento.load(), 0, 9);
}

bool ComputerSettings::SaveSettings(const std::string& path) const {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const int_key& k : kIntKeys) entries.emplace_back(k.name, std::to_string((this->*k.field).load()));
    entries.emplace_back("joseki_max", joseki_max());
    return WriteIniStrings(kSection, entries, path);
}

int ComputerSettings::GetMaxSearchTimeMs() const {
    switch (max_search_time) {
        case 1: return 59500;
        case 2: return 179500;
        case 3: return 999000;
        default: return 29500;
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
