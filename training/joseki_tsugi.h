#pragma once
// The opening next-move quiz: the index "josekitsugi/index.txt" of opening types, classes and strategies, each
// strategy a numbered series of problems, and the progress per strategy in "josekitsugi.dat" of the per-user
// folder. Qt-free.
#include "core/types.h"

#include <string>
#include <utility>
#include <vector>

class kifu_tree;

// One strategy: its type, class and strategy numbers (from 1), right answers, attempts and problems.
struct JosekiTsugiRecord {
    int type = 0;
    int klass = 0;
    int strategy = 0;
    int right = 0;
    int attempts = 0;
    int problems = 0;
    bool operator==(const JosekiTsugiRecord&) const = default;
};

// One row of the strategy list: name, problems, right answers, percent.
struct JosekiTsugiRow {
    std::string name, problems, right, rate;
};

class joseki_tsugi_book {
public:
    joseki_tsugi_book(std::string program_folder, std::string user_folder);

    // Reads the index: the names, the type folders and one fresh record per strategy. False when it cannot be
    // read (everything empty).
    bool LoadIndex();
    // Reads "josekitsugi.dat" in place of the index's records; writes the records when the file is missing.
    bool LoadRecords();
    bool SaveRecords() const;
    // Right answers + 1 when right, saved; the increase.
    int UpdateResult(int index, bool right);
    void CountAttempt(int index);
    // "成績リセット": the file deleted, then the index's records written again.
    void ResetRecords();

    // The path of the next problem of a strategy (right answers + 1).
    std::string ProblemPath(int index) const;
    // The list's rows for a type and class (1-based), with the record index of the first row (-1 when none).
    std::vector<JosekiTsugiRow> Rows(int type, int klass, int& first_shown) const;
    // The totals over all records: "問題数: %d / 正解数: %d / 達成率: %.2f%%".
    std::string TotalsText() const;
    std::string StrategyName(const JosekiTsugiRecord& r) const;
    // The record index "category" names, 0 when it names none.
    int CategoryIndex(int stored) const { return stored >= 0 && stored < static_cast<int>(records.size()) ? stored : 0; }

    std::vector<std::string> type_names;
    std::vector<std::string> type_folders;               // with '/' ends
    std::vector<std::vector<std::string>> class_names;   // per type
    std::vector<JosekiTsugiRecord> records;
    std::string FilePath() const { return user_folder_ + "josekitsugi.dat"; }

private:
    struct named {
        int type, klass, strategy;
        std::string name;
    };
    std::vector<named> strategy_names_;
    std::vector<JosekiTsugiRecord> index_records_;
    std::string program_folder_;
    std::string user_folder_;
};

// A quiz problem: the record cut so it ends at the question, the answer (its last move) and the explanation
// (that move's comment); with `others`, the other right moves (the answer's variations, the opening's other
// standard moves) with their comments. False, leaving the outputs alone, when the file cannot be read or holds no
// move.
bool ReadJosekiTsugiQuestion(const std::string& path, kifu_tree& question, move_word& answer, std::string& explanation,
                             std::vector<std::pair<move_word, std::string>>* others = nullptr);

// The quiz's judge: 0 right when the low 21 bits agree, 1 wrong.
inline int JudgeNextMove(move_word played, move_word answer) {
    return answer != 0 && (played & 0x1fffff) == (answer & 0x1fffff) ? 0 : 1;
}
