#pragma once
// CBanPainter draws the board window: the board with its labels, the pieces on the board, in the hands and in the
// piece box, the names, the clock panels, the face, the last-move highlight and the lesson arrows. It composes in
// memory images and copies finished areas into the view's back buffer, then asks the view to repaint them; the
// one thing the view draws itself is the floating piece (dragged or sliding), over the copied back buffer.
// The position it shows is its own display copy (BanPosition); the record and the engine board are the think
// controller's. GUI thread only.
#include "display/ban_layout.h"
#include "display/ban_position.h"
#include "game/settings.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QPainter;
class QWidget;
class ThinkController;
class kifu_tree;
class kifu_node;
class shogiban;

// The dragged or sliding piece, drawn by the view over the back buffer; never part of the composed pictures.
struct BanFloatingPiece {
    bool shown = false;
    QPoint at;          // top-left of the piece image in the window
    int entry = BAN_NONE;
    int kind = 0;
    int owner_drawn = 0;
};

class CBanPainter {
public:
    static constexpr unsigned kHighlight = 0xfff0f080;  // RGB(240, 240, 128): the last move's square
    static constexpr unsigned kHeldHighlight = 0xffa0d0ff;  // RGB(160, 208, 255): the held piece's square

    CBanPainter();
    CBanPainter(const CBanPainter&) = delete;
    CBanPainter& operator=(const CBanPainter&) = delete;

    // --- Surfaces, pictures and state ---

    // Keeps the destination (the view's back buffer, screen-sized) and the window that shows it, then makes the
    // composition images at the destination's size and the two text fonts. A window of null (tests) repaints
    // nothing; the destination is still drawn. An image that cannot be made after 10 tries shows one box.
    void InitDCs(QImage* destination, QWidget* window);
    // Keeps the controller whose board and record are shown.
    void Attach(ThinkController* controller);
    // Sets the size, the current layout and the scale, and builds the picture names.
    void MakeBitmapNames(int size, int piece_style, int board_style, const std::string& face_name);
    // The whole picture set-up: board, box, face, the piece and shadow sheets, fonts, labels.
    void LoadPieceBitmaps(int size, int piece_style, bool red_promoted, int board_style,
                          const std::string& face_name);
    // Builds the names, drops the face picture and loads the named one (none for an empty name), then Redraw.
    void SetBackground(int size, int piece_style, bool red_promoted, int board_style, const std::string& face_name);
    // After a flip: reloads the board background and draws the labels on their new sides.
    void ReloadBoardBitmap();
    // The screen page ([graphic]) the painter reads at every load and redraw; null: the defaults.
    void SetGraphicSettings(const GraphicSettings* settings) { m_settings = settings ? settings : &m_default_settings; }
    const GraphicSettings& Graphic() const { return *m_settings; }
    // The folder that holds "bmp/" (ends with '/'); the program folder unless a test sets another.
    void SetProgramFolder(const std::string& folder) { m_program_folder = folder; }

    void SetPosition(int side, const piece_list& list) { m_pos.SetPosition(side, list); }
    void GetPieces(piece_list& out) const { m_pos.GetPieces(out); }
    bool PieceAt(int file, int rank, piece_entry& out) const { return m_pos.PieceAt(file, rank, out); }
    int HandCount(int side, int hand_index) const { return m_pos.HandCount(side, hand_index); }
    bool HasKing(int side) const { return m_pos.HasKing(side); }
    bool AnyPieceInBox() const { return m_pos.AnyPieceInBox(); }

    // --- Clocks, moves and the record ---

    // Stores the view mode; board edit (4) also clears the last move.
    void SetMode(ViewMode mode) { m_pos.SetMode(mode); }
    // Stores the flip; the caller then reloads the board picture and redraws.
    void SetFlip(bool flipped) { m_pos.flipped = flipped; }
    // Redraws both clock panels into the screen copy, copies them to the window and returns their union.
    QRect DrawClock();
    // The two lines of the clock panel at window position 0 (lower) or 1: in a game, and on the idle board of a
    // suspended game, the game's clock (time left); else the record's times; empty in the other modes.
    std::array<std::string, 2> ClockLines(int position) const;
    // A suspended game's clocks stay on the idle board until the game resumes or another record is shown.
    void SetSuspendedGame(bool suspended) { m_suspended_game = suspended; }
    // Applies a move by `side` to the display; unless no_draw, shows it (sliding when animate).
    void ShowMove(move_word move, int side, bool animate, bool no_draw);
    // Sound kind of the last move (1..4; 0 none).
    int MoveSoundKind() const { return m_pos.MoveSoundKind(); }
    // Shows ply n of the current line (clamped to 0..last ply) on the display and the controller's board.
    void GotoPly(int n);
    // Copies a record into the controller and shows the node of the copy that matches `node`. True.
    bool SetKifu(const kifu_tree& record, const kifu_node* node);
    // Drops the held piece, forgets the drag points and ends the shown line at the current ply.
    void ResetToCurrentPly() { m_pos.ResetToCurrentPly(); }
    // Makes `node` the selected child at ply a - 1 (a above the current ply and above 0, a node at ply a).
    bool SpliceLine(int a, kifu_node* node);
    // The same with child number b of the node at ply a - 1.
    bool SelectVariation(int a, int b);
    // Deletes the node at ply a (a > 0) with its subtree.
    bool DeleteFromPly(int a);
    // Parses a record text (CSA, then KIF, then KI2) and shows it; false, changing nothing, when none reads it.
    bool LoadKifuText(const std::string& text);
    // Read a record file of one format and show it; false, changing nothing, when it does not read.
    bool LoadCsa(const std::string& path);
    bool LoadKif(const std::string& path);
    bool LoadKi2(const std::string& path);
    // A KIF file; a path ending in ".dat" (its first ".dat" at the end) is read as stored-scrambled data.
    bool LoadKifuFile(const std::string& path);
    // Write the controller's record; false when the file cannot be written (an old file stays).
    bool SaveCsa(const std::string& path);
    bool SaveKif(const std::string& path);
    // Writes the position of the current node as CSA.
    bool SavePosition(const std::string& path);
    // Every piece changes owner and board square s becomes 180 - s; first player to move.
    void SwapSides() { m_pos.SwapSides(); }
    // Shows the controller board's position.
    void ShowEngineBoard();

    // --- Drawing ---

    // Full repaint into the composition images, then into the back buffer and the window.
    void Redraw();
    // Draws one piece image: kind 1..15 (else nothing), owner as drawn, the entry's own picture; the top strip
    // only when top_strip. Into `target`, by default the composed board.
    void DrawPiece(int x, int y, int kind, int owner_drawn, int entry, bool top_strip, QImage* target = nullptr);
    // Redraws one square (or, with strip, its top strip) into the composed board and returns its rectangle.
    QRect SquareRect(int file, int rank, bool strip);
    // Redraws a square and the top strip of the square below it on screen; returns the union.
    QRect SquareArea(int file, int rank);
    // Redraws one hand area (window position 0 lower right, 1 upper left) and returns its rectangle.
    QRect DrawHand(int position);
    // Redraws the piece box and returns its rectangle.
    QRect DrawPieceBox();
    // Draws the file and rank labels into the board background (when the labels are on).
    void DrawCoordinates();
    // Darkens a square's region by the shadows of its piece and its neighbours on screen (when shadows are on).
    void ComposeShadows(int file, int rank, bool strip);
    // Draws the lesson's moves as arrows (lesson mode with arrows on).
    void DrawLessonArrows();
    // Copies a rectangle of the screen copy into the back buffer and asks the window to repaint it.
    void BlitToWindow(const QRect& rect);
    // Redraws a square area with its shadows and arrows and shows it (the mouse and the moves use it).
    QRect RefreshSquareArea(int file, int rank);
    // Shows a redrawn rectangle of the composed board: into the screen copy and the back buffer, and the window
    // repaints it grown by the piece height.
    void ShowArea(const QRect& rect);

    // --- For the view ---

    // Draws the floating piece (when one is shown) over the window's back buffer copy.
    void PaintFloating(QPainter& painter) const;
    // Marks the square or the place on the stand that the piece held with the mouse left, so the selection
    // shows while the piece floats (over the back buffer copy, under the floating piece); nothing for a piece
    // from the box.
    void PaintHeldOrigin(QPainter& painter) const;
    const BanFloatingPiece& Floating() const { return m_floating; }
    // Whether a character's face is drawn beside the board.
    bool HasFace() const { return !m_faceImage.isNull(); }
    void SetFloating(const BanFloatingPiece& piece) { m_floating = piece; }
    // Where the animation reads the time (milliseconds); tests give their own.
    void SetTickSource(std::function<std::int64_t()> ticks) { m_ticks = std::move(ticks); }

    // The display state (the mouse rules work on it) and the current layout.
    BanPosition& Position() { return m_pos; }
    const BanPosition& Position() const { return m_pos; }
    const BanLayout& Layout() const { return *m_layout; }
    int SizeIndex() const { return m_size; }
    int Side() const { return m_pos.side; }
    int Ply() const { return m_pos.ply; }
    int LastPly() const { return m_pos.last_ply; }
    ThinkController* Controller() const { return m_controller; }
    // The composed pictures (tests look at them).
    const QImage& ComposedBoard() const { return m_tmpBanDC; }
    const QImage& ScreenCopy() const { return m_tmpBanDC2; }
    const QImage& BoardBackground() const { return m_background; }
    const std::string& BoardPicturePath() const { return m_board_path; }
    const std::string& PieceFolder() const { return m_piece_folder; }

    // The names shown ("あなた" and "疾風" until set) and the per-side player kinds (1 human, 0 computer).
    void SetNames(const std::string& first, const std::string& second) { m_pos.names = {first, second}; }
    void SetPlayerKinds(int first, int second) { m_pos.player_kinds = {first, second}; }

private:
    // Side shown at window position q: the first player at 0 and the second at 1, swapped when flipped.
    int SideAt(int position) const;
    int PositionOf(int side) const { return SideAt(0) == side ? 0 : 1; }
    int OwnerDrawn(int owner) const { return m_pos.flipped ? (owner == FIRST ? SECOND : FIRST) : owner; }
    QPoint Cell(int file, int rank) const;
    // The top-left corner of piece j of n of hand index k drawn at window position `position`.
    QPoint HandPiecePoint(int position, int k, int j, int n) const;
    // The last move's highlight inside the cell at `cell`: clear of the grid lines around it.
    QRect HighlightRect(const QPoint& cell) const;
    // The entry on the square, unless it is the held piece.
    int ShownEntryAt(int file, int rank) const;
    // Sheet row of a piece image: owner as drawn and promotion.
    static int SheetRow(int kind, int owner_drawn);
    // Shadow darkness of an entry's image at (x, y) of its shadow cell; 0 outside.
    int ShadowAt(int entry, int x, int y) const;
    bool InPieceBody(int entry, int x, int y) const;
    void LoadBoardPicture(QImage& into);
    void MakeSheets(bool red_promoted);
    void MakeFonts();
    void DrawNames(QPainter& painter);
    void DrawFace(QPainter& painter);
    // Reports a drawing failure: each text once per run as two boxes, repeats only to the log.
    void ReportFailure(const char* what);
    // Copies a rectangle between two images of the same format; false when either is null.
    static bool Copy(QImage& to, const QImage& from, const QRect& rect);
    void UpdateWindow(const QRect& rect, bool now);
    int LineEndPly(bool parent_unless_move) const;
    kifu_node* NodeAtPly(int ply) const;
    std::string PicturePath(const std::string& file) const;

    BanPosition m_pos;
    GraphicSettings m_default_settings;
    const GraphicSettings* m_settings = &m_default_settings;
    int m_size = 0;
    bool m_suspended_game = false;
    double m_dpi_factor = 1.0;
    double m_scale = 0.6;
    const BanLayout* m_layout;
    QImage* m_destination = nullptr;
    QWidget* m_window = nullptr;
    QImage m_tmpBanDC;    // the composed board without the clock panels
    QImage m_tmpBanDC2;   // the composed board with the clock panels: the window is refreshed from it
    QImage m_background;  // the board picture with the labels
    QImage m_pieceSheet;  // ARGB32 premultiplied: the mask is the alpha, so drawing a piece is one blend
    QImage m_shadowSheet; // Grayscale8: darkness 0..255
    QImage m_boxImage;
    QImage m_faceImage;
    QFont m_font;         // names and clocks
    QFont m_label_font;   // file and rank labels
    std::string m_board_path;
    std::string m_box_path;
    std::string m_face_path;
    std::string m_piece_folder;
    std::string m_program_folder;
    ThinkController* m_controller = nullptr;
    BanFloatingPiece m_floating;
    std::function<std::int64_t()> m_ticks;
};
