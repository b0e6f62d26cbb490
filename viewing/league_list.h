#pragma once
// The title-match and ranking-league game list of "meijin/": the game rows of "fightlist.csv" (ten fields),
// the players ("kishilist.csv" first, then any named only in the games) and the opening types
// ("senkeilist.csv", then any named only in the games), with the chooser's filters and columns.
#include <string>
#include <vector>

using league_row = std::vector<std::string>;

// Class text of the class code: 'A' A級, 'B' B級1組/B級2組, 'C' C級1組/C級2組 (second character '1' for 組 1),
// 'M' 名人戦, anything else "XXXX".
std::string LeagueClassName(const std::string& code);
// A date shorter than 10 characters that reads as three numbers becomes "YYYY/MM/DD"; any other stays.
std::string NormalizeLeagueDate(const std::string& date);
// True when the winner field (6) is "先手" or "後手".
bool IsDecisiveGame(const league_row& row);
// The challenge column: "－" for a game without a winner, else "" not tried, "○" won, "×" tried and lost.
std::string ChallengeText(const league_row& row, int entry);
// "%d %% (%d / %d)": the share of decisive games whose challenge was won ("0 % (0 / 0)" with none decisive).
std::string SuccessRateText(const std::vector<league_row>& rows, const std::vector<int>& entries);
// An index stored for a filter list of `size` entries: outside 0..size-1 it reads 0 (全て).
int ClampFilterIndex(int index, int size);

struct LeagueData {
    std::vector<league_row> games;                 // fields as read, date and commentary rewritten
    std::vector<std::vector<std::string>> players; // {name, carried}; "全て" first
    std::vector<std::string> openings;             // "全て" first

    // Reads the three files from the program folder; missing files give empty lists. Nothing is written: the
    // player list of a folder without "kishilist.csv" is made in memory from the games.
    void Load(const std::string& program_folder);

    // The rows passing the filters (0 = 全て) sorted by date text; the same player in both player filters
    // passes nothing.
    std::vector<int> VisibleRows(int first_player, int second_player, int opening) const;
    // field 0 + "/" + field 1 + ".dat"
    std::string GameFileName(int row) const;
    // The chooser's title of a game: "<class> <first> 対 <second> (<date>)".
    std::string GameTitle(int row) const;
};
