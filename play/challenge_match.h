#pragma once
// The seven-game challenge without the window: the match record of one professional and handicap, its
// [challenge] text in "user.ini", the score key that picks the professional's picture and chat line, the
// engine's level and the user's side for the next game, the unlock rule and the counting after a game.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/game_setup.h"

// The two professionals (index = ini "kishi"): style, voice and picture key, and the name shown.
struct ChallengeProfessional {
    const char* key;
    const char* name;
};
inline constexpr ChallengeProfessional kChallengeProfessionals[] = {{"suzuran", "清瀬沙耶"}, {"ajisai", "北岡里緒"}};
inline constexpr int kChallengeProfessionalCount = 2;

// The four handicaps (index = ini "teai"), hardest first: the combo text and the game's handicap code.
struct ChallengeHandicap {
    const char* text;
    int code;
};
inline constexpr ChallengeHandicap kChallengeHandicaps[] = {{"平手", 0}, {"角落ち", 2}, {"飛車落ち", 3}, {"二枚落ち", 5}};
inline constexpr int kChallengeHandicapCount = 4;

// Every score key, one chat line and one picture each.
inline constexpr const char* kChallengeScoreKeys[] = {"0-0",  "1-0",  "2-0",  "3-0",  "0-1",  "0-2",  "0-3",
                                                      "1-1",  "2-2",  "3-3",  "1-2x", "1-3x", "2-3x", "1-2o",
                                                      "1-3o", "2-3o", "2-1x", "3-1x", "3-2x", "2-1o", "3-1o",
                                                      "3-2o", "4-0",  "4-n",  "n-4"};
inline constexpr int kChallengeScoreKeyCount = 25;

// One professional and handicap: finished matches (forfeits included), matches the user won, the random bit
// that fixes who moves first in the even game, and the games of the running match (0 the user won, 1 the
// professional won, 2 neither).
struct ChallengeMatch {
    int matches = 0;
    int won = 0;
    int first = 0;
    std::vector<int> results;

    // Reads "matches won first digits-" into the record. A value without the four fields, with a negative count
    // or with a first-move bit other than 0 or 1 leaves the record as it was and returns false.
    bool Parse(const std::string& text);
    // "%d %d %d %s": the results as one digit a game followed by "-".
    std::string Format() const;
    int Count(int result) const;
    // Four wins for one side (draws never count).
    bool Finished() const;
    // Empty results and a new first-move bit (counters kept).
    void BeginNew(int random_bit) {
        results.clear();
        first = random_bit & 1;
    }
};

// The score key of a match: "0-0", "W-L" with "o" or "x" by the last decided game when both sides have won
// some, "4-0", "4-n" and "n-4" for a finished match (W the professional's wins, L the user's).
std::string ChallengeScoreKey(const std::vector<int>& results);

// The chat line of a professional for a score key: the professional's own set, else the fallback set; empty
// for a key neither holds.
std::string ChallengeChatLine(const std::string& professional_key, const std::string& score_key);
// The whole map (set key + score key -> line), in insertion order of the sets: fallback, then the professionals.
const std::map<std::string, std::string>& ChallengeChatLines();

// The match marks: "今回　　　　" and ○ ● ＝ per game.
std::string ChallengeMarks(const std::vector<int>& results);
// The score picture: program folder + "bmp/<key>/challenge/<score key with '_' as its second character>.bmp".
std::string ChallengePicturePath(const std::string& program_folder, const std::string& professional_key,
                                 const std::string& score_key);

// The start box of a match game: "「A（先手） vs B（後手）」\n\nの対局を始めます", with 下手 and 上手 when
// handicap (the game's handicap code) is not 0.
std::string MatchStartMessage(const std::array<std::string, 2>& names, int handicap);

// What a finished game did to the match.
struct ChallengeGameOutcome {
    int appended = 2;            // the result appended
    bool user_won_match = false; // the user's fourth win: the wallpaper is due
    bool match_finished = false;
};

// The state of the challenge dialog: the chosen professional and handicap and the eight match records.
class ChallengeRecords {
public:
    // Indexes at their defaults (0, 3), counters 0, empty results, first-move bits drawn with rand_bit.
    explicit ChallengeRecords(int (*rand_bit)() = nullptr);

    // Reads [challenge]; a key that is absent or malformed keeps the value held, an index out of range too.
    void Load(const std::string& ini_path);
    // Writes "kishi", "teai" and the eight results values. False when the file could not be written.
    bool Save(const std::string& ini_path) const;

    ChallengeMatch& Current() { return records[professional][handicap]; }
    const ChallengeMatch& Current() const { return records[professional][handicap]; }

    // The engine's level for the next game: 27 at the start of a match, one more per game the user won, at most 30.
    int OpponentLevel() const;
    // The user's side word for the next game: 0 with a handicap; in the even game it alternates from the
    // first-move bit with the number of games played.
    int UserSide() const;
    // The text that refuses the chosen handicap until a match at the next easier one is won; empty when open.
    std::string LockedText() const;
    // "挑戦": a finished match of the pair makes way for a new one.
    void BeginIfFinished();
    // "棄権": the running match ends as a lost match. The text of the refusal when there is nothing to give up,
    // else empty; GiveUp does the counting.
    std::string GiveUpRefusal() const;
    void GiveUp();
    // "リセット": every record back to zero with a new first-move bit.
    void ResetAll();
    // A finished game of the pair (professional, handicap) with the record's winner (1 first player, 2 second
    // player, anything else none) and the user's side word.
    ChallengeGameOutcome RecordGameResult(int professional_index, int handicap_index, int winner, int user_side);

    int professional = 0;
    int handicap = 3;
    std::array<std::array<ChallengeMatch, kChallengeHandicapCount>, kChallengeProfessionalCount> records{};

    // The game against the professional: the user (kind human, "あなた") on UserSide, the professional at
    // OpponentLevel's strength with every opening, both clocks 900 s, 30 s byo-yomi, 10 consideration counts.
    GameSetup MakeGameSetup(bool ponder, int search_threads) const;

private:
    int Draw() const;
    int (*rand_bit_)();
};
