#pragma once
// The byo-yomi and consideration announcements: which recorded voices a clock update calls for, and where
// their files are.
#include <string>
#include <vector>

#include "game/game_clock.h"

// Voice indices of the name table.
namespace voice {
inline constexpr int k10byou = 2;
inline constexpr int k20byou = 5;
inline constexpr int k30byou = 8;
inline constexpr int k40byou = 11;
inline constexpr int k50byou = 14;
inline constexpr int kDigitBase = 16;         // 16 + n: "n.wav", n = 1..10
inline constexpr int kEnterKouryoBase = 26;   // 26 + n: "enter_kouryo<n>.wav", n = 1..9
inline constexpr int kEnterLastKouryo = 36;
inline constexpr int kRestBase = 37;          // 37 + n: "rest_nothing.wav" (0), "rest_<n>minute.wav" (1..9)
inline constexpr int kRest1Minute = 38;
inline constexpr int kMochiFinished = 47;     // 47 + P / 10: "lt10.wav" ... "lt60.wav"
inline constexpr int kTadashi = 54;           // 54 + n: "sum_<n>kouryo.wav", n = 1..10
inline constexpr int kBlank = 65;
inline constexpr int kCount = 66;
}  // namespace voice

// The file name of a voice index ("5byou.wav" ... "blank.wav"); empty outside 0..65.
std::string ByoyomiVoiceName(int index);

// Whether a voice lives in the byo-yomi voice folder (names that begin with a digit or contain "enter" or
// "rest") rather than the general voice folder.
bool IsByoyomiFolderVoice(const std::string& name);

// Appends to `list`, in speaking order, the voices that the change of the side to move's clock from `before`
// to `after` calls for. A period length outside 10..60 in steps of 10 (which only special games give) has no
// entry in the tables that are indexed by it: those calls are left out.
void ScheduleByoyomiVoices(const GameClock& before, const GameClock& after, std::vector<int>& list);

// The files of a list of voices: program folder + folder + name, the folder chosen by IsByoyomiFolderVoice.
// Indices outside the table are skipped.
std::vector<std::string> ByoyomiVoicePaths(const std::vector<int>& list, const std::string& program_folder,
                                           const std::string& byoyomi_folder, const std::string& voice_folder);
