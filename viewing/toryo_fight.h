#pragma once
// Play on from a resignation position (投了局面からチャレンジ): where the game starts in a viewed record, its
// GameSetup and result, and the per-user record of the challenges, "toryofight.dat": one integer a line per
// game of the viewer's list, 1 won, 0 lost, -1 not tried.
#include <optional>
#include <string>
#include <vector>

#include "game/game_setup.h"

class kifu_tree;
class kifu_node;

inline constexpr const char* kToryoFightFile = "toryofight.dat";
inline constexpr const char* kToryoFightSaveFailed = "投了局面から対局の戦績保存に失敗しました。";
inline constexpr const char* kToryoFightWinText = "疾風（七段）に勝利しました！";
inline constexpr const char* kToryoFightTitle = "投了局面からチャレンジ - 疾風16";
inline constexpr const char* kToryoFightEngineName = "疾風<全戦型> 七段";
inline constexpr int kToryoFightLevel = 28;  // 七段

class ToryoFightRecord {
public:
    // Reads the record at path (a missing or unreadable file reads as empty; a line that is no number, or a
    // number other than 0 and 1, as -1). With a game_count, lines past it are not kept and missing ones read -1.
    explicit ToryoFightRecord(std::string path, int game_count = 0);

    const std::vector<int>& Entries() const { return m_entries; }
    // Whether the file looks damaged for a list of game_count games: it had lines, but not that many.
    bool Damaged() const { return m_lines_read > 0 && m_game_count > 0 && m_lines_read != m_game_count; }
    // Empties the file and sets every entry to -1. False when the file cannot be written (entries cleared).
    bool Clear();
    // The entry of a game; -1 (not tried) outside the record.
    int Entry(int game) const;

    // Records a game's result: a win stores 1; a loss turns -1 into 0 and leaves an earlier win. Writes every
    // entry through a temporary file. False, with nothing written, for a negative index or a failed write.
    bool SaveToryoFight(int game, bool won);

private:
    std::string m_path;
    std::vector<int> m_entries;
    int m_lines_read = 0;
    int m_game_count = 0;
};

inline constexpr const char* kToryoFightDamaged = "投了図から挑戦結果ファイルが破損している可能性があります";

// Where the challenge starts: the last move of the record's current line (a result node after it is passed
// over) and the side word of the side that made it, which the user takes. None when the line has no move.
struct toryo_fight_start {
    kifu_node* last_move = nullptr;
    int ply = 0;
    int user_side = 0;
};
std::optional<toryo_fight_start> ToryoFightStart(kifu_tree& record);

// The challenge's game: the user (human, "あなた") against the engine at 七段 on the other side, no handicap,
// untimed, no opening preference.
GameSetup ToryoFightSetup(int user_side, bool ponder_option, int search_threads);

// Whether a finished challenge counts as won: the line's winner (kifu_node::result_winner: 1 the first player,
// 2 the second) is the user's side word.
bool ToryoFightWon(int result_winner, int user_side);
