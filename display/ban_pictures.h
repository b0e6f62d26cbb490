#pragma once
// Names and cell geometry of the board pictures under the program folder's "bmp/": boards, piece boxes, faces
// and the piece sets. The generator that draws them and the painter that loads them share these rules.
#include <array>
#include <string>

// The twelve files of a piece set (pieces, masks, shadows; in each group first player, second player, first
// player promoted, second player promoted), then the six red-lettered promoted variants.
enum class BanSheet { Pieces, Masks, Shadows };
struct BanPieceFile {
    const char* name;
    BanSheet sheet;
    int row;  // 0 first player, 1 second player, 2 first player promoted, 3 second player promoted
};
extern const std::array<BanPieceFile, 12> kBanPieceFiles;
extern const std::array<BanPieceFile, 6> kBanRedPieceFiles;
// The file that replaces `file` when promoted pieces are red ("ura_normal.bmp" -> "ura_normal_r.bmp"); the
// same file for unpromoted ones.
std::string BanPieceFileName(const BanPieceFile& file, bool red_promoted);

// "ban_" w "_" b ".bmp" for size 0..3 and board style 0..1.
std::string BanBoardFile(int size, int board_style);
// "hako_" w "_" b ".bmp".
std::string BanBoxFile(int size, int board_style);
// "koma_0" (style + 1) "_" w "/" for piece style 0..4.
std::string BanPieceFolder(int size, int piece_style);
// name "_" w ".bmp"; an empty name gives "_" w ".bmp".
std::string BanFaceFile(int size, const std::string& name);

// The grid cell (column, row) of entry 0..39 in every piece file: the pieces standing as at the start.
struct BanCell {
    int column;
    int row;
};
BanCell BanEntryCell(int entry);

// Size of a piece file: (gx + 9 pw) x (gy + 9 ph), shadows (gx + 9 pw) x (gy + 9 (ph + 10)).
int BanPieceFileWidth(int size);
int BanPieceFileHeight(int size, BanSheet sheet);
// Cell height in a file or sheet: the piece height, plus 10 for shadows.
int BanCellHeight(int size, BanSheet sheet);
// The styles the program offers: five piece sets, two board styles.
constexpr int kBanPieceStyles = 5;
constexpr int kBanBoardStyles = 2;
// The faces drawn for a play style's opponent: folder = style key, digits 2, 4, 5, 6.
extern const std::array<const char*, 2> kBanFaceStyleKeys;
extern const std::array<const char*, 4> kBanFaceDigits;
