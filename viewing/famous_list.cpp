#include "viewing/famous_list.h"

#include "platform/string_utils.h"
#include "platform/text_encoding.h"

std::string FamousGameTitle(const famous_row& row) {
    return "第" + row[0] + "期 第" + row[1] + "局";
}

std::string FamousGameFileName(const famous_row& row) {
    return (row[0].size() == 1 ? "0" + row[0] : row[0]) + "_" + row[1] + ".dat";
}

void FamousData::Load(const std::string& program_folder) {
    games.clear();
    keys.clear();
    std::vector<std::vector<std::string>> rows;
    ReadLines(program_folder + "meijin/mei_list.csv", 8, rows);
    for (auto& row : rows) {
        for (std::string& f : row)
            f = cp932_to_utf8(f);
        games.push_back(std::move(row));
    }
    rows.clear();
    ReadLines(program_folder + "meijin/mei_kishi.csv", 2, rows);
    for (const auto& row : rows)
        keys.emplace(cp932_to_utf8(row[0]), cp932_to_utf8(row[1]));  // emplace keeps the first line of a name
}

std::string FamousData::PictureKey(int row, int side) const {
    const auto it = keys.find(games[row][side == 0 ? 3 : 4]);
    return it == keys.end() ? std::string() : it->second + "-s";
}

std::string FamousData::GameTitle(int row) const {
    const famous_row& r = games[row];
    return FamousGameTitle(r) + " " + r[3] + " 対 " + r[4] + " (" + r[2] + ")";
}
