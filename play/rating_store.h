#pragma once
// The rated games' store without the window: three rating profiles (one per time control), each with six skill
// ratings, the review of its last game, the next opponent and the history of its rated games; the files
// "rating.txt" and "rating%d.txt" in the user folder (CP932, each replaced through a temporary file); the choice
// of the next opponent; and the update after a game (RateGame), which replays the record and scores each skill.
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/game_setup.h"
#include "platform/program_rng.h"

class kifu_array;
class kifu_tree;

enum RatingSkill : int {
    RATING_OVERALL = 0, RATING_BOOK = 1, RATING_OPENING = 2, RATING_MIDDLE = 3, RATING_END = 4, RATING_MATE = 5
};
inline constexpr int kRatingSkillCount = 6;
inline constexpr const char* kRatingSkillNames[kRatingSkillCount] = {"総合力", "定跡力", "序盤力",
                                                                     "中盤力", "終盤力", "詰将棋"};

// The three time controls: combo text, main time, byo-yomi and consideration counts.
struct RatingTimeControl {
    const char* text;
    int main_seconds;
    int byoyomi_seconds;
    int consideration_counts;
};
inline constexpr RatingTimeControl kRatingTimeControls[] = {
    {"通常（ＮＨＫ杯ルール）", 600, 30, 10}, {"早指し（１手３０秒）", 0, 30, 0}, {"切れ負け（２５分）", 1500, 0, 0}};
inline constexpr int kRatingProfileCount = 3;

// The opponent's opening styles.
inline constexpr const char* kRatingStyleNames[] = {"全戦型", "居飛車", "振飛車"};

// A profile's ratings in RatingSkill order and the review of its last game ("~~" for a line break). An
// overall rating of -1 marks a profile that is not set up.
struct RatingRecord {
    explicit RatingRecord(int value = 0) { ratings.fill(value); }
    std::array<int, kRatingSkillCount> ratings{};
    std::string review;
};

// One rated game, played or waiting: the user's ratings when the opponent was chosen, the opponent, and what
// the rating update stores once the game is over.
struct RatingGame {
    RatingRecord ratings;
    std::string opponent;   // no ASCII spaces
    int opponent_rating = 0;
    int result = 0;         // 1 the user won, -1 lost, 0 neither
    int side = 0;           // the user's side word
    int style = 0;          // the opponent's opening style, kRatingStyleNames
    int opening = 13;       // the user's opening type
    int date = 0;           // month * 100 + day
};

class Rating {
public:
    Rating();

    // Reads every profile file and "rating.txt" from the user folder. A missing or unreadable profile is marked
    // not set up (overall -1, empty history, a new opponent) and the others are read all the same; the current
    // profile comes from "rating.txt" (0 without it). Returns false when a profile was missing.
    bool Load();
    // Writes "rating.txt" and the three profile files, each through a temporary file. A file that cannot be
    // written is logged ("Rating::cannot open file") and keeps its old contents; returns false then.
    bool Save() const;
    // User folder + "rating%d.txt".
    static std::string ProfileFileName(int profile);

    // The next opponent of the current profile, one level around its overall rating, with a random style and
    // side.
    void ChooseNextOpponent();
    RatingRecord CopyProfile() const { return records[current]; }
    RatingGame GetNextGame() const { return next[current]; }
    // Whether the profile has been set up.
    bool IsSetUp(int profile) const { return records[profile].ratings[RATING_OVERALL] != -1; }
    // The initial strength: every rating of the profile = value, no review, no history, a new opponent.
    void SetUpProfile(int profile, int value);

    // After a rated game with result r (1 won, -1 lost, 0 neither): RateGame on the current line of the record.
    int UpdateAfterGame(int r, const kifu_tree& record);
    // Classifies the opening, appends the game to the current profile's history, replays the record (entry 0 the
    // start, the last entry the result) to score the six skills, moves the ratings and writes the review.
    // Returns the size of the change of the overall rating.
    int RateGame(int r, kifu_array& record);

    // The next game of the current profile: an even game, the user "あなた（%d点）" on the next game's side, the
    // engine at the opponent's level with its opening style, both clocks by the profile's time control.
    GameSetup MakeGameSetup(bool ponder, int search_threads) const;
    // The change after a game with the record's winner (1 first player, 2 second, other none) for the user on
    // the next game's side: 1 won, -1 lost, 0 neither.
    int ResultForUser(int winner) const;

    int current = 0;
    bool rated = false;
    std::array<std::vector<RatingGame>, kRatingProfileCount> history;
    std::array<RatingGame, kRatingProfileCount> next;
    std::array<RatingRecord, kRatingProfileCount> records;

    // The draws and the date; tests replace them.
    std::function<int()> random = [] { return program_rand(); };
    std::function<int()> today;

private:
    bool LoadProfile(int profile);
};

// The texts of the rated-game dialog for the current profile.
struct RatingDialogTexts {
    std::string current;      // "%d点（%s）" with the overall rating and its level
    std::string next;         // "%s  %d点" with the next opponent
    std::string best;         // "%d点（%s）" with the best overall rating
    std::string results;      // "対局結果　　%d勝 %d敗 %d分 (勝率 %5.3f)"
    std::string win_streak;   // "連勝記録  なし", "連勝記録  %d連勝", "連勝記録  %d連勝（継続中）"
    std::string loss_streak;
    // One row per game, oldest first: date, rating before, opening type, opponent, opponent rating, ○ ● △.
    std::vector<std::array<std::string, 6>> games;
    // Name and "%3d勝 %3d敗 %2d分 (勝率 %5.3f)": per opening type that occurs (0..13), per opponent rating that
    // occurs (the highest first).
    std::vector<std::array<std::string, 2>> by_opening;
    std::vector<std::array<std::string, 2>> by_opponent;
};
RatingDialogTexts BuildRatingDialogTexts(const Rating& rating);

// q(x) = (e^x - 1) / (e^x + 1), the squashing of a phase's gain into (-1, 1).
double RatingSquash(double x);
// The rating change for a score s (-2: no score, no change) against an opponent rated opponent - rating.
int RatingChange(double s, int rating, int opponent_rating);
