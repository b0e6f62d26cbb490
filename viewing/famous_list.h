#pragma once
// The famous title-match games of "meijin/": "mei_list.csv" (eight fields a game) and "mei_kishi.csv" (a
// player's name and picture key; the first line of a name counts).
#include <map>
#include <string>
#include <vector>

using famous_row = std::vector<std::string>;

// "第<term>期 第<game>局", as written.
std::string FamousGameTitle(const famous_row& row);
// "<term>_<game>.dat", a one-character term with a leading "0" (07_3.dat).
std::string FamousGameFileName(const famous_row& row);

struct FamousData {
    std::vector<famous_row> games;
    std::map<std::string, std::string> keys;  // name -> picture key

    // Reads both files from the program folder; missing files give empty lists.
    void Load(const std::string& program_folder);
    // The picture key of a game's first (side 0) or second player followed by "-s"; empty for a name without one.
    std::string PictureKey(int row, int side) const;
    // "<title> <first> 対 <second> (<date>)"
    std::string GameTitle(int row) const;
};
