/*
 * Builds the file names of the board pictures and computes where each piece sits inside them.
 * Names join a fixed stem, the word for the size and a style number counted from 1, while the
 * measurements come from g_ban_layouts. Nothing here keeps state, and size is used as an index
 * without a range check, so callers must pass a valid one.
 */
#include "display/ban_pictures.h"

#include "display/ban_layout.h"

const std::array<BanPieceFile, 12> kBanPieceFiles = {{
    {"normal.bmp", BanSheet::Pieces, 0},
    {"rev.bmp", BanSheet::Pieces, 1},
    {"ura_normal.bmp", BanSheet::Pieces, 2},
    {"ura_rev.bmp", BanSheet::Pieces, 3},
    {"normal_mask.bmp", BanSheet::Masks, 0},
    {"rev_mask.bmp", BanSheet::Masks, 1},
    {"ura_normal_mask.bmp", BanSheet::Masks, 2},
    {"ura_rev_mask.bmp", BanSheet::Masks, 3},
    {"normal_shadow.bmp", BanSheet::Shadows, 0},
    {"rev_shadow.bmp", BanSheet::Shadows, 1},
    {"ura_normal_shadow.bmp", BanSheet::Shadows, 2},
    {"ura_rev_shadow.bmp", BanSheet::Shadows, 3},
}};

// Matched to the main table by sheet and row; only the promoted rows, 2 and 3, have an entry.
const std::array<BanPieceFile, 6> kBanRedPieceFiles = {{
    {"ura_normal_r.bmp", BanSheet::Pieces, 2},
    {"ura_rev_r.bmp", BanSheet::Pieces, 3},
    {"ura_normal_r_mask.bmp", BanSheet::Masks, 2},
    {"ura_rev_r_mask.bmp", BanSheet::Masks, 3},
    {"ura_normal_r_shadow.bmp", BanSheet::Shadows, 2},
    {"ura_rev_r_shadow.bmp", BanSheet::Shadows, 3},
}};

const std::array<const char*, 2> kBanFaceStyleKeys = {"suzuran", "ajisai"};
const std::array<const char*, 4> kBanFaceDigits = {"2", "4", "5", "6"};

std::string BanPieceFileName(const BanPieceFile& file, bool red_promoted) {
    if (!red_promoted || file.row < 2)
        return file.name;
    for (const BanPieceFile& red : kBanRedPieceFiles)
        if (red.sheet == file.sheet && red.row == file.row)
            return red.name;
    return file.name;
}

std::string BanBoardFile(int size, int board_style) {
    // Style 1 gives "2"; every other value falls back to "1".
    return std::string("ban_") + BanSizeWord(size) + "_" + (board_style == 1 ? "2" : "1") + ".bmp";
}

std::string BanBoxFile(int size, int board_style) {
    return std::string("hako_") + BanSizeWord(size) + "_" + (board_style == 1 ? "2" : "1") + ".bmp";
}

std::string BanPieceFolder(int size, int piece_style) {
    // An unknown style falls back to the first set, so 7 gives the "koma_01_" folder.
    const int style = piece_style >= 0 && piece_style < kBanPieceStyles ? piece_style : 0;
    return "koma_0" + std::to_string(style + 1) + "_" + BanSizeWord(size) + "/";
}

std::string BanFaceFile(int size, const std::string& name) { return name + "_" + BanSizeWord(size) + ".bmp"; }

BanCell BanEntryCell(int entry) {
    static constexpr BanCell cells[22] = {
        {4, 0}, {4, 8},                  // kings
        {1, 1}, {7, 7},                  // rooks
        {7, 1}, {1, 7},                  // bishops
        {3, 0}, {5, 0}, {3, 8}, {5, 8},  // golds
        {2, 0}, {6, 0}, {2, 8}, {6, 8},  // silvers
        {1, 0}, {7, 0}, {1, 8}, {7, 8},  // knights
        {0, 0}, {8, 0}, {0, 8}, {8, 8},  // lances
    };
    // The fallback cell is also the real cell of entry 18, so a result of {0, 0} does not reveal a
    // bad entry.
    if (entry < 0 || entry >= 40)
        return {0, 0};
    if (entry < 22)
        return cells[entry];
    // The pawns fill two whole rows: entry 25 is column 3 of row 2, and entry 39 is column 8 of
    // row 6.
    return entry < 31 ? BanCell{entry - 22, 2} : BanCell{entry - 31, 6};
}

int BanCellHeight(int size, BanSheet sheet) {
    return g_ban_layouts[size].piece_height + (sheet == BanSheet::Shadows ? 10 : 0);
}

int BanPieceFileWidth(int size) { return g_ban_layouts[size].grid_origin.x + 9 * g_ban_layouts[size].piece_width; }

int BanPieceFileHeight(int size, BanSheet sheet) {
    // Shadow cells are 10 taller, so over nine rows a shadow file is 90 higher than the matching
    // piece file.
    return g_ban_layouts[size].grid_origin.y + 9 * BanCellHeight(size, sheet);
}
