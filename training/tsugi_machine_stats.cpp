#include "training/tsugi_machine_stats.h"

#include "training/progress_file.h"

#include <algorithm>

tsugi_machine_records::tsugi_machine_records(const std::string& user_folder) : user_folder_(user_folder) {
    LoadRecords();
}

bool tsugi_machine_records::LoadRecords() {
    std::vector<std::string> lines;
    if (!ReadProgressLines(FilePath(), lines))
        return false;
    TsugiMachineStats read;
    int* into[] = {&read.asked, &read.right, &read.level, &read.time};
    for (int i = 0; i < 4; ++i) {
        const std::vector<std::string> f = i < static_cast<int>(lines.size()) ? ProgressFields(lines[i]) : std::vector<std::string>{};
        if (f.size() != 1 || !ParseProgressInt(f[0], *into[i]))
            return false;
    }
    // The lists hold three entries each; counts never go below zero.
    read.level = std::clamp(read.level, 0, 2);
    read.time = std::clamp(read.time, 0, 2);
    read.asked = std::max(0, read.asked);
    read.right = std::clamp(read.right, 0, read.asked);
    stats = read;
    return true;
}

bool tsugi_machine_records::SaveRecords() const {
    return WriteProgressLines(FilePath(), {std::to_string(stats.asked), std::to_string(stats.right),
                                           std::to_string(stats.level), std::to_string(stats.time)});
}

int tsugi_machine_records::UpdateResult(bool right) {
    ++stats.asked;
    if (right)
        ++stats.right;
    SaveRecords();
    return 0;
}

void tsugi_machine_records::Reset() {
    stats = TsugiMachineStats{};
    SaveRecords();
}

std::string TsugiMachineAskedText(const TsugiMachineStats& s) { return "問題数 " + std::to_string(s.asked) + "問"; }
std::string TsugiMachineRightText(const TsugiMachineStats& s) { return "正解数 " + std::to_string(s.right) + "問"; }
std::string TsugiMachineRateText(const TsugiMachineStats& s) {
    return "正解率 " + std::to_string(s.asked == 0 ? 0 : s.right * 100 / s.asked) + "%";
}
