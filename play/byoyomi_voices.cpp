/*
 * Turns the difference between two states of a player's clock into voice indices, and those into
 * file paths. ScheduleByoyomiVoices compares the phases: within one phase same_phase looks for the
 * second marks passed between the two states, while a change of phase is announced as such. The
 * indices are positions in kVoiceNames, shared with the constants of the voice namespace. Nothing
 * is remembered between calls, so a call is spoken once only if each state is compared with the
 * one just before it.
 */
#include "play/byoyomi_voices.h"

#include <array>
#include <iterator>

namespace {

// The order is the index: "1.wav" stands at 17, which is kDigitBase + 1. Too many names fail to
// compile, but too few leave null pointers at the end.
constexpr std::array<const char*, voice::kCount> kVoiceNames = {
    "5byou.wav",  "8byou.wav",  "10byou.wav", "15byou.wav", "18byou.wav", "20byou.wav", "25byou.wav",
    "28byou.wav", "30byou.wav", "35byou.wav", "38byou.wav", "40byou.wav", "45byou.wav", "48byou.wav",
    "50byou.wav", "55byou.wav", "58byou.wav",
    "1.wav", "2.wav", "3.wav", "4.wav", "5.wav", "6.wav", "7.wav", "8.wav", "9.wav", "10.wav",
    "enter_kouryo1.wav", "enter_kouryo2.wav", "enter_kouryo3.wav", "enter_kouryo4.wav", "enter_kouryo5.wav",
    "enter_kouryo6.wav", "enter_kouryo7.wav", "enter_kouryo8.wav", "enter_kouryo9.wav", "enter_last_kouryo.wav",
    "rest_nothing.wav", "rest_1minute.wav", "rest_2minute.wav", "rest_3minute.wav", "rest_4minute.wav",
    "rest_5minute.wav", "rest_6minute.wav", "rest_7minute.wav", "rest_8minute.wav", "rest_9minute.wav",
    "mochi_finished.wav", "lt10.wav", "lt20.wav", "lt30.wav", "lt40.wav", "lt50.wav", "lt60.wav",
    "tadashi.wav", "sum_1kouryo.wav", "sum_2kouryo.wav", "sum_3kouryo.wav", "sum_4kouryo.wav",
    "sum_5kouryo.wav", "sum_6kouryo.wav", "sum_7kouryo.wav", "sum_8kouryo.wav", "sum_9kouryo.wav",
    "sum_10kouryo.wav", "blank.wav",
};

// The countdown marks while consideration units remain: second and voice.
struct countdown_mark {
    int second;
    int voice;
};
// Kept in ascending order of seconds, because same_phase scans it from the back and stops at the
// first hit.
constexpr countdown_mark kMarks[] = {{5, 0},  {8, 1},  {15, 3}, {18, 4}, {25, 6}, {28, 7},
                                     {35, 9}, {38, 10}, {45, 12}, {48, 13}, {55, 15}, {58, 16}};

// The call ten seconds before the end of a period of 10, 20, ... 60 seconds.
constexpr int kTenBeforeEnd[] = {voice::kBlank, voice::k10byou, voice::k20byou, voice::k30byou, voice::k40byou,
                                 voice::k50byou};

int period_length(const GameClock& clock) {
    return clock.phase() == GameClock::kConsideration ? 60 : clock.byoyomi();
}

// Index 0..5 of a period length 10..60 in steps of 10; -1 for any other length.
int period_slot(int length) { return length >= 10 && length <= 60 && length % 10 == 0 ? length / 10 - 1 : -1; }

int main_left(const GameClock& clock) { return clock.main_time() - clock.main_used(); }

void push_valid(std::vector<int>& list, int index) {
    if (index >= 0 && index < voice::kCount) list.push_back(index);
}

// Entering a consideration minute: which one (or the last), then how many remain.
void announce_consideration(const GameClock& after, std::vector<int>& list) {
    const int left = after.units_left();
    if (left < 0) return;  // the time is up: the time-out, not a voice, follows
    if (left == 0) {
        list.push_back(voice::kEnterLastKouryo);
    } else {
        // With 5 minutes in all and 3 left, the second has been entered: index 28,
        // "enter_kouryo2.wav", then 40, "rest_3minute.wav".
        const int entered = after.consideration_count() - left;
        if (entered >= 1 && entered <= 9) list.push_back(voice::kEnterKouryoBase + entered);
    }
    // There are recordings up to nine minutes; 10 would land on 47, kMochiFinished.
    if (left <= 9) list.push_back(voice::kRestBase + left);
}

// The tests run from the rarest event to the commonest, and each one that applies ends the
// function. A mark counts as passed when ps < mark <= s, so an update that skips a second does not
// lose it.
void same_phase(const GameClock& p, const GameClock& c, std::vector<int>& list) {
    const int length = period_length(c);
    // Without byo-yomi or consideration the main time is all there is, so its last minute is
    // announced, once, as the remainder drops to 60 or below.
    if (length == 0 && c.consideration_count() == 0 && main_left(p) > 60 && main_left(c) <= 60) {
        list.push_back(voice::kRest1Minute);
        return;
    }
    if (p.units_left() != c.units_left()) {
        announce_consideration(c, list);
        return;
    }
    const int s = c.period_seconds();
    const int ps = p.period_seconds();
    const bool units_remain = c.units_left() > 0;
    if (length - s < 10) {
        if (units_remain) {
            // Of several marks passed in one update only the latest is spoken: from 54 to 58 gives
            // "58byou.wav" alone.
            for (auto it = std::rbegin(kMarks); it != std::rend(kMarks); ++it) {
                if (ps < it->second && it->second <= s) {
                    list.push_back(it->voice);
                    break;
                }
            }
            return;
        }
        if (ps == s) return;
        // A period of ten seconds or less is counted aloud from 5 on; in one of 30 the count
        // starts at second 21 with "1.wav".
        if (length <= 10 && s % 10 < 5) return;
        // Second 0 of a ten only falls in the last ten seconds of a length that is no multiple of ten.
        if (s % 10 != 0) list.push_back(voice::kDigitBase + s % 10);
        return;
    }
    if (units_remain) {
        // Past the test above s is at most m, so this call falls exactly on second m: second 20 of
        // a 30 second period, slot 2, k20byou.
        const int m = length - 10;
        const int slot = period_slot(length);
        if (slot >= 0 && ps < m && m <= s) list.push_back(kTenBeforeEnd[slot]);
        return;
    }
    // The last period calls its tens from 30 up; 20 is added for periods up to 40 seconds and 10
    // for periods up to 20.
    if (ps < 50 && 50 <= s) {
        list.push_back(voice::k50byou);
    } else if (ps < 40 && 40 <= s) {
        list.push_back(voice::k40byou);
    } else if (ps < 30 && 30 <= s) {
        list.push_back(voice::k30byou);
    } else if (length <= 40 && ps < 20 && 20 <= s) {
        list.push_back(voice::k20byou);
    } else if (length <= 20 && ps <= 9 && s >= 10) {
        list.push_back(voice::k10byou);
    }
}

}  // namespace

std::string ByoyomiVoiceName(int index) {
    return index >= 0 && index < voice::kCount ? kVoiceNames[index] : "";
}

bool IsByoyomiFolderVoice(const std::string& name) {
    return (!name.empty() && name[0] >= '0' && name[0] <= '9') || name.find("enter") != std::string::npos ||
           name.find("rest") != std::string::npos;
}

void ScheduleByoyomiVoices(const GameClock& p, const GameClock& c, std::vector<int>& list) {
    if (p.phase() == GameClock::kNoPhase) return;
    if (p.phase() == c.phase()) {
        same_phase(p, c, list);
        return;
    }
    if (p.phase() == GameClock::kMainTime && c.phase() == GameClock::kByoyomi) {
        list.push_back(voice::kMochiFinished);
        const int slot = period_slot(period_length(c));
        // A period of 30 has slot 2 and gives 47 + 3 = 50, "lt30.wav".
        if (slot >= 0) list.push_back(voice::kMochiFinished + slot + 1);
        if (c.consideration_count() >= 1) {
            list.push_back(voice::kBlank);
            list.push_back(voice::kTadashi);
            // 3 units give 57, "sum_3kouryo.wav"; 12 would give 66, past the table, and is
            // dropped.
            push_valid(list, voice::kTadashi + c.consideration_count());
        }
        return;
    }
    if (p.phase() == GameClock::kByoyomi && c.phase() == GameClock::kConsideration) announce_consideration(c, list);
}

std::vector<std::string> ByoyomiVoicePaths(const std::vector<int>& list, const std::string& program_folder,
                                           const std::string& byoyomi_folder, const std::string& voice_folder) {
    std::vector<std::string> paths;
    for (int index : list) {
        const std::string name = ByoyomiVoiceName(index);
        if (name.empty()) continue;
        // The parts are joined without a separator, so each folder string has to bring its own
        // slashes.
        paths.push_back(program_folder + (IsByoyomiFolderVoice(name) ? byoyomi_folder : voice_folder) + name);
    }
    return paths;
}
