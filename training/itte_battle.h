#pragma once
// The next-move battle: a rated quiz over the next-move problems of "ittebattle/" in two courses, each with its
// rating, history and progress file "ItteBattle%d.txt" in the per-user folder. Qt-free.
#include "core/types.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ItteBattleLevel {
    const char* name;
    int rating;
};
// The twenty levels, 八段 (2900) down to １２級 (500).
extern const ItteBattleLevel kItteBattleLevels[20];
// The name of the strongest level whose rating does not exceed `rating` (八段 above the table).
std::string ItteBattleLevelName(int rating);

// One slot of the problem table: level index (0 for a slot no file fills), file name "GGNN.kif", the answer
// (0 until read), its explanation and the wrong moves judged when the problem was made, each with its text (the
// answer's variations in the file).
struct ItteBattleProblemSlot {
    int level = 0;
    std::string file;
    move_word answer = 0;
    std::string explanation;
    std::vector<std::pair<move_word, std::string>> wrong;
};

// The problem table: 320 slots filled in order of group 00..09 and number 01..40 from the files present, read
// lazily. One table serves a run (ItteBattleProblemTable); tests build their own.
class ItteBattleProblems {
public:
    static constexpr int kSlots = 320;

    // Fills the slots from "<program>ittebattle/"; later calls for the same folder return at once.
    void BuildTable(const std::string& program_folder);
    bool Built() const { return built_; }
    // The slot's answer (low 21 bits), reading its file first when not read yet; 0 when it cannot be read.
    move_word Load(int slot);
    std::string GetExplanation(int slot);
    // The slot's judged wrong moves with their texts.
    std::vector<std::pair<move_word, std::string>> GetWrongTexts(int slot);
    // The slot's path in the program folder ("" for a slot without a file).
    std::string FilePath(int slot) const;
    const ItteBattleProblemSlot& slot(int index) const { return slots_[index]; }
    // The slot's rating: its level's.
    int Rating(int slot) const { return kItteBattleLevels[slots_[slot].level].rating; }
    // A slot that holds a file.
    bool Filled(int slot) const { return slot >= 0 && slot < kSlots && !slots_[slot].file.empty(); }

private:
    bool built_ = false;
    std::string folder_;
    ItteBattleProblemSlot slots_[kSlots];
};
ItteBattleProblems& ItteBattleProblemTable();

// One history row (and the current problem): result 1 right or won, 0 draw, -1 wrong or lost, 2 not tried;
// date month x 100 + day (0 none); problem the slot (-1 none).
struct ItteBattleEntry {
    int rating = 0;
    int result = 0;
    int date = 0;
    int problem = -1;
    bool operator==(const ItteBattleEntry&) const = default;
};

// One course: 0 級位者コース (start 1200, levels １級 and weaker), 1 有段者コース (start 1750, 初段 and stronger).
class ItteBattle {
public:
    int course = 0;
    bool finished = false;
    int wins = 0, draws = 0, losses = 0;
    std::vector<ItteBattleEntry> history;
    ItteBattleEntry current;
    int rating = 0;
    bool loaded = false;  // read from its file or reset since

    static int StartRating(int course) { return course != 0 ? 1750 : 1200; }
    // True when the problem's level suits this course.
    bool Suits(const ItteBattleProblems& table, int slot) const;
    // The progress file "<user>ItteBattle%d.txt".
    static std::string FilePath(const std::string& user_folder, int course);
    bool Load(const std::string& path);
    bool Save(const std::string& path) const;
    // The course afresh at its start rating with an empty history (wins, draws and losses stay).
    void Reset(const ItteBattleProblems& table, unsigned seed);
    // Chooses the next problem within 400 of the rating from a list shuffled by MT19937(seed). True when one
    // was chosen or the course was already finished; false when the course has just run out (it is then
    // finished, its counts taken and the untried problems appended as "not tried").
    bool SelectNextProblem(const ItteBattleProblems& table, unsigned seed);
    // Records the current problem's result (1, -1 or 0) dated `month_day`; the rating change (0 for a draw or a
    // repeat of a problem already in the history).
    int UpdateRating(const ItteBattleProblems& table, int result, int month_day);
};

// The rating change of a right (result 1) or wrong (-1) answer at course rating r on a problem rated p.
int ItteBattleRatingChange(int result, int r, int p);

// The battle's state in the view: the chosen course ("cmode" of section "ittebattle", -1 never chosen), the
// active flag and both courses.
class ItteBattleState {
public:
    ItteBattleState(std::string user_folder, std::string program_folder, std::string ini_path);

    int course = -1;
    bool active = false;
    ItteBattle courses[2];

    ItteBattle& Chosen() { return courses[course == 1 ? 1 : 0]; }
    ItteBattleProblems& Table();
    void SaveCourse(int index);
    void ResetCourse(int index);
    void SaveChosen();
    bool IsAnswer(move_word move);
    std::string GetExplanation();
    std::vector<std::pair<move_word, std::string>> GetWrongTexts();
    std::string ProblemFileName(const ItteBattleEntry& entry);
    static int OpponentLevel(const ItteBattleEntry&) { return 24; }
    // The game's end of a course-0 answer or a course-1 game: the rating message ("" for none), then the next
    // problem; `finished_text` gets the message of a course that just ran out. Saves the course.
    std::string RecordResult(int result, std::string& finished_text);
    // Tests: the shuffles' seeds come from this (empty: std::random_device).
    void SetSeedSourceForTest(unsigned (*source)()) { seed_source_ = source; }
    unsigned Seed() const;
    const std::string& UserFolder() const { return user_folder_; }
    const std::string& ProgramFolder() const { return program_folder_; }

private:
    std::string user_folder_;
    std::string program_folder_;
    std::string ini_path_;
    ItteBattleProblems* table_ = nullptr;
    unsigned (*seed_source_)() = nullptr;

public:
    // Tests: a table of their own in place of the process-wide one.
    void SetTableForTest(ItteBattleProblems* table) { table_ = table; }
};

// CItteBattleDialog's texts for a course.
struct ItteBattleView {
    std::string rating;       // 1034
    std::string next;         // 1241
    bool can_start = false;
    std::vector<std::vector<std::string>> rows;  // 対局日, 点数, 問題番号, 問題レベル, 勝敗
    std::string achievement;  // 1247
    std::string totals;       // 1038
    std::string best;         // 1242
};
ItteBattleView MakeItteBattleView(const ItteBattle& battle, const ItteBattleProblems& table);
