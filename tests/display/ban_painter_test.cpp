// The board painter on the pictures the build draws, offscreen: pixel probes at the four sizes (highlight,
// hands, the turned upper hand, box and names, labels, shadows), the slide, and the record navigation with a
// real think controller.
#include "display/ban_painter.h"

#include "display/ban_pictures.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "gui_support/qt_test_app.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "platform/scramble.h"
#include "records/kifu_tree.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <unistd.h>

namespace {

constexpr int sq(int file, int rank) { return make_square(file, rank); }
const move_word k7g7f = make_move(sq(7, 7), sq(7, 6), PAWN, false);

piece_list AllInBox() {
    piece_list list = start_position();
    for (piece_entry& p : list)
        p = {unpromoted_kind(p.kind), 0, ABSENT_OWNER};
    return list;
}

// `count` pawns in `owner`'s hand, everything else in the box.
piece_list PawnsInHand(int count, int owner) {
    piece_list list = AllInBox();
    for (int i = 0; i < count; ++i)
        list[SLOT_PAWN + i] = {PAWN, 1, owner};
    return list;
}

QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }

class BanPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test_app();
        buffer = QImage(1280, 1024, QImage::Format_RGB32);
        painter.SetGraphicSettings(&graphic);
        painter.InitDCs(&buffer, nullptr);
    }

    void Load(int size) {
        painter.LoadPieceBitmaps(size, graphic.moji, graphic.narigoma != 0, graphic.bg, "");
    }

    // Pixels of the composed board that differ from the board background inside a rectangle.
    int Changed(const QRect& r) const {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += Rgb(painter.ScreenCopy(), x, y) != Rgb(painter.BoardBackground(), x, y);
        return n;
    }
    bool PieceAtPixel(int x, int y) const { return Changed(QRect(x, y, 1, 1)) > 0; }

    QPoint Cell(int file, int rank) const {
        const BanPoint p = BanSquareCell(painter.Layout(), painter.Position().flipped, file, rank);
        return {p.x, p.y};
    }

    GraphicSettings graphic;
    QImage buffer;
    CBanPainter painter;
};

TEST_F(BanPainterTest, LastMoveSquareIsHighlightedAtEverySize) {
    for (int size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        Load(size);
        painter.SetPosition(FIRST, start_position());
        painter.Position().last_move = 0;
        painter.Redraw();
        const QPoint c = Cell(7, 6);
        EXPECT_NE(Rgb(painter.ScreenCopy(), c.x() + 2, c.y() + 2), CBanPainter::kHighlight & 0xffffff);
        // Shown square by square, then by a full repaint: the corner beside the piece's point is highlighted.
        painter.ShowMove(k7g7f, FIRST, false, false);
        EXPECT_EQ(Rgb(painter.ScreenCopy(), c.x() + 2, c.y() + 2), CBanPainter::kHighlight & 0xffffff);
        EXPECT_EQ(Rgb(buffer, c.x() + 2, c.y() + 2), CBanPainter::kHighlight & 0xffffff);
        // The highlight stays off the grid lines around the square: drawing the square again later leaves
        // no line coloured.
        for (const QPoint& line : {QPoint(c.x() - 1, c.y() + 5), QPoint(c.x() + 5, c.y() - 1)})
            EXPECT_EQ(Rgb(painter.ScreenCopy(), line.x(), line.y()), Rgb(painter.BoardBackground(), line.x(), line.y()))
                << line.x() << "," << line.y();
        painter.Redraw();
        EXPECT_EQ(Rgb(painter.ScreenCopy(), c.x() + 2, c.y() + 2), CBanPainter::kHighlight & 0xffffff);
        // Picked up, the piece leaves its square, and so does the highlight.
        BanPosition& pos = painter.Position();
        pos.held = pos.EntryAt(7, 6);
        pos.board[76] = BAN_NONE;
        painter.RefreshSquareArea(7, 6);
        EXPECT_EQ(Rgb(painter.ScreenCopy(), c.x() + 2, c.y() + 2), Rgb(painter.BoardBackground(), c.x() + 2, c.y() + 2));
        pos.ReturnHeldPiece();
    }
}

TEST_F(BanPainterTest, PawnsInHandStepByCount) {
    Load(0);
    const BanLayout& l = painter.Layout();
    const int left = l.hand_slots[0][H_PAWN].left, top = l.hand_slots[0][H_PAWN].top, pw = l.piece_width;
    ASSERT_EQ(pw, 31);
    // The pawn's pentagon stands from x + 3 to x + 28 of its cell; a probe on each side of it tells where it is.
    struct Case {
        int count;
        int step;
    } cases[] = {{1, 0}, {3, 31}, {9, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        painter.SetPosition(FIRST, PawnsInHand(c.count, FIRST));
        painter.Redraw();
        const int last = left + (c.count - 1) * c.step;
        for (int i = 0; i < c.count; ++i)
            EXPECT_TRUE(PieceAtPixel(left + i * c.step + 15, top + 25)) << i;
        EXPECT_TRUE(PieceAtPixel(last + 27, top + 30));
        EXPECT_FALSE(PieceAtPixel(last + 30, top + 30));
        EXPECT_FALSE(PieceAtPixel(left + 1, top + 30));  // the leftmost piece starts at the slot's left
    }
}

TEST_F(BanPainterTest, UpperHandIsTheLowerTurnedAround) {
    Load(0);
    const BanLayout& l = painter.Layout();
    painter.SetPosition(FIRST, PawnsInHand(1, SECOND));
    painter.Redraw();
    // The reversed pawn slot of the upper hand, moved by (-pw, -ph): the piece's cell.
    const int x = l.hand_slots[1][H_PAWN].left - l.piece_width, y = l.hand_slots[1][H_PAWN].top - l.piece_height;
    ASSERT_EQ(x, 93);
    ASSERT_EQ(y, 0);
    // Turned, its broad base is at the top of the cell and its point at the bottom.
    EXPECT_TRUE(PieceAtPixel(x + 3, y + 1));
    EXPECT_FALSE(PieceAtPixel(x + 3, y + 30));
    // The same piece in the lower hand stands upright.
    painter.SetPosition(FIRST, PawnsInHand(1, FIRST));
    painter.Redraw();
    const int lx = l.hand_slots[0][H_PAWN].left, ly = l.hand_slots[0][H_PAWN].top;
    EXPECT_FALSE(PieceAtPixel(lx + 3, ly + 1));
    EXPECT_TRUE(PieceAtPixel(lx + 3, ly + 30));
}

TEST_F(BanPainterTest, BoxInBoardEditNamesOtherwiseCutAtTwentyOneColumns) {
    for (int size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        Load(size);
        const BanLayout& l = painter.Layout();
        painter.SetPosition(FIRST, start_position());
        std::string long_name;
        for (int i = 0; i < 30; ++i)
            long_name += "あ";
        painter.SetNames(long_name, "後手");
        const QRect box(l.box_origin.x + 4, l.box_origin.y + 4, 20, 10);
        const QRect names(l.name_points[0].x, l.name_points[0].y, 400, 12);
        painter.SetMode(ViewMode::board_edit);
        painter.Redraw();
        EXPECT_GT(Changed(box), 0);
        EXPECT_EQ(Changed(names.intersected(QRect(0, 0, l.window.right, l.window.bottom))), 0);
        painter.SetMode(ViewMode::idle);
        painter.Redraw();
        EXPECT_EQ(Changed(box), 0);
        // The name ends where "▲" and ten "あ" (21 columns) end.
        QFont font("IPAGothic");
        font.setPointSizeF(static_cast<int>(120 * BanScale(size)) / 10.0);
        const QFontMetrics fm(font, &buffer);
        const int ten = fm.horizontalAdvance(QString::fromUtf8("▲ああああああああああ"));
        int rightmost = -1;
        for (int y = l.name_points[0].y; y < l.name_points[0].y + fm.height(); ++y)
            for (int x = l.name_points[0].x; x < l.window.right; ++x)
                if (Rgb(painter.ScreenCopy(), x, y) != Rgb(painter.BoardBackground(), x, y))
                    rightmost = std::max(rightmost, x);
        EXPECT_GT(rightmost, l.name_points[0].x + ten - fm.horizontalAdvance(QString::fromUtf8("あ")));
        EXPECT_LE(rightmost, l.name_points[0].x + ten + 1);
    }
}

TEST_F(BanPainterTest, LabelsFollowTheFlipAndTheSetting) {
    // Where label 1 of the files and of the ranks stand, upright and flipped (the drawing table's formulas).
    const int dxd[2][4] = {{3, 2, 0, -2}, {1, 2, 0, 0}}, dyd[2][4] = {{3, 3, 0, -4}, {0, 0, 0, 0}};
    for (int size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        const BanLayout& l = g_ban_layouts[size];
        const int ox = l.board_origin.x, oy = l.board_origin.y, sw = l.square_width, sh = l.square_height;
        const QImage raw(QString::fromStdString("bmp/" + BanBoardFile(size, 0)));
        // The label height in pixels: labels shrink no further than at size 1.
        const int px = static_cast<int>(80 * std::max(BanScale(size), BanScale(1))) * 96 / 720 + 1;
        const QRect upright(ox + (19 * sw) / 2 - 6 - sw + dxd[0][size], oy - 13 + dyd[0][size], px, px);
        const QRect flipped(ox - sw / 2 - 6 + sw + dxd[1][size], oy + 9 * sh + 2 + dyd[1][size], px, px);
        // Rank label 一: right of the top row, or left of the bottom row when turned.
        const int dxk[2][4] = {{0, 0, 0, 0}, {7, 5, 2, -2}}, dyk[2][4] = {{0, 0, 0, -4}, {0, -1, 0, -4}};
        const QRect upright_rank(ox + 9 * sw + 1 + dxk[0][size], oy - sh / 2 - 5 + sh + dyk[0][size], px, px);
        const QRect flipped_rank(ox - 13 + dxk[1][size], oy + (19 * sh) / 2 - 5 - sh + dyk[1][size], px, px);
        auto marked = [&](const QRect& r) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += Rgb(painter.BoardBackground(), x, y) != Rgb(raw, x, y);
            return n;
        };
        graphic.dansuji = 1;
        painter.SetFlip(false);
        Load(size);
        EXPECT_GT(marked(upright), 0);
        EXPECT_GT(marked(upright_rank), 0);
        EXPECT_EQ(marked(flipped), 0);
        EXPECT_EQ(marked(flipped_rank), 0);
        painter.SetFlip(true);
        painter.ReloadBoardBitmap();
        EXPECT_EQ(marked(upright), 0);
        EXPECT_EQ(marked(upright_rank), 0);
        EXPECT_GT(marked(flipped), 0);
        EXPECT_GT(marked(flipped_rank), 0);
        graphic.dansuji = 0;
        painter.ReloadBoardBitmap();
        EXPECT_EQ(marked(QRect(0, 0, l.window.right, l.window.bottom)), 0);
        painter.SetFlip(false);
    }
}

TEST_F(BanPainterTest, ShadowsOnlyWithTheSetting) {
    for (int size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        for (int shadows : {1, 0}) {
            graphic.komakage = shadows;
            Load(size);
            painter.SetPosition(FIRST, start_position());
            painter.Redraw();
            // Just below the pawn on 7g, in the top of the empty square 7h.
            const BanLayout& l = painter.Layout();
            const QPoint c = Cell(7, 8);
            const QRgb shown = Rgb(painter.ScreenCopy(), c.x() + l.piece_width / 2 + 2, c.y() + 1);
            const QRgb bare = Rgb(painter.BoardBackground(), c.x() + l.piece_width / 2 + 2, c.y() + 1);
            if (shadows)
                EXPECT_LT(qGray(shown), qGray(bare));
            else
                EXPECT_EQ(shown, bare);
        }
    }
}

// A turned board casts the same shadows: the band below each row is darkened once, also when the bottom row on
// screen is rank 1.
TEST_F(BanPainterTest, ShadowsAreTheSameOnATurnedBoard) {
    for (int size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        QImage shots[2];
        for (bool flipped : {false, true}) {
            painter.SetFlip(flipped);
            Load(size);
            painter.SetPosition(FIRST, start_position());
            painter.Redraw();
            shots[flipped] = painter.ScreenCopy().copy();
        }
        painter.SetFlip(false);
        // Under the king of the top row, in the empty square below it, and below the bottom row.
        const BanLayout& l = painter.Layout();
        const QPoint below_king = Cell(5, 2);
        const QPoint below_board = Cell(5, 9) + QPoint(0, l.square_height);
        for (const QPoint& p : {below_king + QPoint(l.piece_width / 2 + 2, 1), below_board + QPoint(l.piece_width / 2 + 2, 1)})
            EXPECT_EQ(Rgb(shots[0], p.x(), p.y()), Rgb(shots[1], p.x(), p.y())) << p.x() << "," << p.y();
    }
}

TEST_F(BanPainterTest, PieceStyleFiveAtTheLargestSizeReadsItsOwnFolder) {
    graphic.moji = 4;
    Load(3);
    EXPECT_EQ(painter.PieceFolder(), "koma_05_1280/");
    painter.SetPosition(FIRST, start_position());
    painter.Redraw();
    const QPoint c = Cell(5, 9);
    EXPECT_TRUE(PieceAtPixel(c.x() + 35, c.y() + 40));
}

// Without its images every drawing step fails: each failure text is shown once a run (a box shown from inside
// painting would otherwise come back at every repaint), repeats go to the log, and drawing goes on.
TEST(BanPainterFailures, EachFailureIsShownOnceAndRepeatsAreLogged) {
    qt_test_app();
    static std::vector<std::string> boxes;
    set_message_box_handler([](const message_box_request& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    CBanPainter painter;
    painter.Redraw();
    painter.Redraw();
    painter.SquareRect(5, 5, false);
    set_message_box_handler(nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Error: m_tmpBanDC.BitBlt()");
    std::lock_guard lock(debug_log_mutex());
    EXPECT_NE(debug_log_state().buffer.find("drawing failed again: Error: m_tmpBanDC.BitBlt()"), std::string::npos);
}

// A window that counts its paints and where the sliding piece was at each.
class CountingWindow : public QWidget {
public:
    CountingWindow(CBanPainter& painter, QImage& buffer) : painter_(painter), buffer_(buffer) {}
    int paints = 0;
    std::vector<QPoint> at;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.drawImage(event->rect().topLeft(), buffer_, event->rect());
        painter_.PaintFloating(p);
        ++paints;
        if (painter_.Floating().shown)
            at.push_back(painter_.Floating().at);
    }

private:
    CBanPainter& painter_;
    QImage& buffer_;
};

TEST_F(BanPainterTest, ASlideIsTenRepaints) {
    CountingWindow window(painter, buffer);
    window.resize(570, 448);
    window.show();
    painter.InitDCs(&buffer, &window);
    Load(0);
    painter.SetPosition(FIRST, start_position());
    painter.Redraw();
    QApplication::processEvents();
    std::int64_t now = 0;
    painter.SetTickSource([&now] { return now += 5; });  // time moves on at every look: no real waiting
    const int before = window.paints;
    painter.ShowMove(k7g7f, FIRST, true, false);
    EXPECT_EQ(window.paints - before, 10);
    ASSERT_EQ(window.at.size(), 10u);
    EXPECT_EQ(window.at.back(), Cell(7, 6));
    EXPECT_EQ(window.at.front().x(), Cell(7, 7).x());
    EXPECT_FALSE(painter.Floating().shown);
    // Without the animation flag, and for a trial move, no paint happens at once.
    const int after = window.paints;
    painter.ShowMove(make_move(sq(3, 3), sq(3, 4), PAWN, false), SECOND, false, false);
    painter.ShowMove(make_move(sq(2, 7), sq(2, 6), PAWN, false), FIRST, true, true);
    EXPECT_EQ(window.paints, after);
}

// A real controller (engine weights from the program folder); one for all tests of the record.
class BanPainterRecordTest : public BanPainterTest {
protected:
    static void SetUpTestSuite() {
        const auto folder = std::filesystem::temp_directory_path() / ("ban_painter_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        temp = folder.string() + "/";
        SetUserFolderForTest(temp);
        settings.learn = 0;
        ThinkEnvironment env;
        env.settings = &settings;
        env.table_entries = 1 << 16;
        controller = new ThinkController(env);
    }
    static void TearDownTestSuite() {
        delete controller;
        controller = nullptr;
        std::filesystem::remove_all(temp);
    }
    void SetUp() override {
        BanPainterTest::SetUp();
        painter.Attach(controller);
        Load(1);
        ASSERT_TRUE(painter.LoadKif(std::string(HAYATEBAN_TEST_DATA) + "records/variations.kif"));
    }

    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static inline ComputerSettings settings;
    static inline ThinkController* controller = nullptr;
    static inline std::string temp;
};

TEST_F(BanPainterRecordTest, LoadShowsTheMarkedNodeAndGotoPlyClamps) {
    EXPECT_EQ(painter.Ply(), 6);  // the record marks ply 6 to show at load
    EXPECT_EQ(painter.LastPly(), 9);  // the line ends with its 投了 node
    EXPECT_EQ(painter.Position().names[0], "先手太郎");
    EXPECT_EQ(controller->record().ply_of(controller->current_node()), 6);
    painter.GotoPly(-5);
    EXPECT_EQ(painter.Ply(), 0);
    EXPECT_EQ(painter.Position().last_move, 0u);
    EXPECT_EQ(painter.Side(), FIRST);
    BanPosition start;
    start.SetPosition(FIRST, start_position());
    for (int file = 1; file <= 9; ++file)
        for (int rank = 1; rank <= 9; ++rank) {
            piece_entry shown{}, expected{};
            EXPECT_EQ(painter.PieceAt(file, rank, shown), start.PieceAt(file, rank, expected));
            EXPECT_EQ(shown, expected);
        }
    painter.Redraw();
    for (int file = 1; file <= 9; ++file)
        for (int rank = 1; rank <= 9; ++rank) {
            const QPoint c = Cell(file, rank);
            ASSERT_NE(Rgb(painter.ScreenCopy(), c.x() + 2, c.y() + 2), CBanPainter::kHighlight & 0xffffff);
        }
    painter.GotoPly(99);
    EXPECT_EQ(painter.Ply(), 9);
    painter.GotoPly(1);
    EXPECT_EQ(painter.Position().last_move, k7g7f);
    EXPECT_EQ(painter.Side(), SECOND);
    piece_entry p;
    EXPECT_TRUE(painter.PieceAt(7, 6, p));
}

TEST_F(BanPainterRecordTest, SetKifuMapsTheNodeIntoTheControllersCopy) {
    kifu_tree other(controller->record());
    kifu_node* second_variation = other.root().next()->child_at(1);  // ply 2: ８四歩 in place of ３四歩
    ASSERT_NE(second_variation, nullptr);
    ASSERT_TRUE(painter.SetKifu(other, other.root().next()));
    EXPECT_EQ(painter.Ply(), 1);
    EXPECT_EQ(controller->current_node(), controller->record().root().next());
    EXPECT_NE(controller->current_node(), other.root().next());
}

TEST_F(BanPainterRecordTest, SplicingAndDeletingKeepTheLastPlyAtTheLineEnd) {
    painter.GotoPly(0);
    EXPECT_FALSE(painter.SelectVariation(0, 1));
    EXPECT_FALSE(painter.SelectVariation(2, 7));
    ASSERT_TRUE(painter.SelectVariation(2, 1));
    EXPECT_EQ(painter.LastPly(), 3);  // ８四歩, ６八銀
    kifu_tree& record = controller->record();
    EXPECT_EQ(record.root().next()->next(), record.root().next()->child_at(1));
    painter.GotoPly(1);
    EXPECT_FALSE(painter.SpliceLine(1, record.root().next()));  // not beyond the shown ply
    EXPECT_TRUE(painter.SelectVariation(2, 0));
    EXPECT_EQ(painter.LastPly(), 8);
    EXPECT_FALSE(painter.DeleteFromPly(0));
    EXPECT_FALSE(painter.DeleteFromPly(12));
    painter.GotoPly(5);
    ASSERT_TRUE(painter.DeleteFromPly(3));
    EXPECT_EQ(painter.Ply(), 2);  // the shown node went with the deletion: the ply before is shown
    EXPECT_EQ(controller->current_node(), record.step(&record.root(), 2));
    EXPECT_GE(painter.LastPly(), 2);
}

TEST_F(BanPainterRecordTest, ConsiderationKeepsTheLineEndReplayKeepsTheLastPly) {
    painter.GotoPly(2);
    const move_word third = controller->record().step(&controller->record().root(), 3)->engine_move();
    painter.SetMode(ViewMode::consideration);
    painter.ShowMove(third, FIRST, false, false);
    EXPECT_EQ(painter.Ply(), 3);
    EXPECT_EQ(painter.LastPly(), 8);
    painter.GotoPly(2);
    painter.SetMode(ViewMode::replay);
    painter.ShowMove(third, FIRST, false, false);
    EXPECT_EQ(painter.LastPly(), 8);
    // Any other mode extends the line by the move.
    painter.GotoPly(2);
    painter.SetMode(ViewMode::idle);
    painter.ShowMove(third, FIRST, false, false);
    EXPECT_EQ(painter.LastPly(), 9);
}

TEST_F(BanPainterRecordTest, DatPathsAndFailedLoadsChangeNothing) {
    const std::string kif = Bytes(std::string(HAYATEBAN_TEST_DATA) + "records/variations.kif");
    ASSERT_TRUE(WriteScrambledFile(temp + "game.dat", kif));
    std::ofstream(temp + "game.dat.kif", std::ios::binary) << kif;
    std::ofstream(temp + "plain.dat", std::ios::binary) << kif;
    painter.GotoPly(2);
    const auto unchanged = [&] {
        EXPECT_EQ(painter.Ply(), 2);
        EXPECT_EQ(painter.LastPly(), 9);
        EXPECT_EQ(controller->record().ply_of(controller->current_node()), 2);
    };
    EXPECT_FALSE(painter.LoadKifuFile(temp + "plain.dat"));  // ends in ".dat" but is not scrambled
    unchanged();
    EXPECT_FALSE(painter.LoadKifuText("これは棋譜ではありません"));
    unchanged();
    EXPECT_FALSE(painter.LoadCsa(temp + "missing.csa"));
    unchanged();
    EXPECT_TRUE(painter.LoadKifuFile(temp + "game.dat"));
    EXPECT_EQ(painter.Ply(), 6);
    painter.GotoPly(2);
    EXPECT_TRUE(painter.LoadKifuFile(temp + "game.dat.kif"));  // ".dat" inside the name: a plain KIF
    EXPECT_EQ(painter.Ply(), 6);
}

// Screenshots of a game with pieces in both hands at every size, upright and flipped, for a person to look at;
// the test itself checks that the board is not blank: the picture has many colours and every square its cell.
TEST_F(BanPainterRecordTest, ScreenshotsOfEverySize) {
    QDir().mkpath(HAYATEBAN_TEST_OUTPUT);
    const move_word moves[] = {k7g7f, make_move(sq(3, 3), sq(3, 4), PAWN, false),
                               make_move(sq(8, 8), sq(2, 2), HORSE, true), make_move(sq(3, 1), sq(2, 2), SILVER, false)};
    for (int size = 0; size < 4; ++size)
        for (bool flipped : {false, true}) {
            graphic.moji = size % kBanPieceStyles;
            graphic.bg = size % 2;
            painter.SetFlip(flipped);
            Load(size);
            painter.GotoPly(0);
            int side = FIRST;
            for (move_word m : moves) {
                painter.ShowMove(m, side, false, false);
                side = side == FIRST ? SECOND : FIRST;
            }
            painter.Redraw();
            const BanLayout& l = painter.Layout();
            const QImage shot = buffer.copy(0, 0, l.window.right, l.window.bottom);
            std::set<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 3)
                for (int x = 0; x < shot.width(); x += 3)
                    colours.insert(shot.pixel(x, y));
            EXPECT_GT(colours.size(), 200u);
            EXPECT_EQ(painter.HandCount(FIRST, H_BISHOP), 1);
            EXPECT_EQ(painter.HandCount(SECOND, H_BISHOP), 1);
            shot.save(QString("%1board_size%2%3.png").arg(HAYATEBAN_TEST_OUTPUT).arg(size).arg(flipped ? "_flipped" : ""));
        }
    painter.SetFlip(false);
}

// The opponent's face shows only for a play style with a face, with faces on; an empty name shows the board.
TEST_F(BanPainterRecordTest, FaceOfThePlayStyle) {
    GameSetup setup;
    controller->GetPlayers(setup);
    const GameSetup saved = setup;
    setup.style_key = "suzuran";
    controller->SetPlayers(setup);
    const BanLayout& l = painter.Layout();
    const QRect face(l.face_origin.x + 10, l.face_origin.y + 10, 40, 40);
    painter.SetBackground(1, 0, true, 0, "suzuran/2");
    EXPECT_GT(Changed(face), 0);
    graphic.kao = 0;
    painter.Redraw();
    EXPECT_EQ(Changed(face), 0);
    graphic.kao = 1;
    painter.SetBackground(1, 0, true, 0, "");
    EXPECT_EQ(Changed(face), 0);
    controller->SetPlayers(saved);
}

TEST_F(BanPainterRecordTest, SavedRecordReadsBack) {
    ASSERT_TRUE(painter.SaveKif(temp + "saved.kif"));
    ASSERT_TRUE(painter.SaveCsa(temp + "saved.csa"));
    // The result travels with the record in both formats.
    EXPECT_TRUE(painter.LoadCsa(temp + "saved.csa"));
    EXPECT_EQ(painter.LastPly(), 9);
    EXPECT_TRUE(painter.LoadKif(temp + "saved.kif"));
    EXPECT_EQ(painter.LastPly(), 9);
    EXPECT_TRUE(painter.SavePosition(temp + "position.csa"));
}

}  // namespace
