#pragma once
// The next-move machine's progress: questions answered, right answers, the chosen level (0 初級, 1 中級,
// 2 上級) and thinking time (0 短い, 1 普通, 2 長い), four lines of "tsugimachine.dat". Qt-free.
#include <string>

struct TsugiMachineStats {
    int asked = 0;
    int right = 0;
    int level = 1;
    int time = 1;
};

class tsugi_machine_records {
public:
    // Loads "tsugimachine.dat" of the user folder; a missing or damaged file keeps the defaults.
    explicit tsugi_machine_records(const std::string& user_folder);
    bool LoadRecords();
    bool SaveRecords() const;
    // One answered question, saved.
    int UpdateResult(bool right);
    // "成績クリア": 0 0 1 1, saved.
    void Reset();
    std::string FilePath() const { return user_folder_ + "tsugimachine.dat"; }
    TsugiMachineStats stats;

private:
    std::string user_folder_;
};

// The dialog's three texts: "問題数 %d問", "正解数 %d問", "正解率 %d%%" (0 while nothing was asked).
std::string TsugiMachineAskedText(const TsugiMachineStats& s);
std::string TsugiMachineRightText(const TsugiMachineStats& s);
std::string TsugiMachineRateText(const TsugiMachineStats& s);
