// The board in the real main window on a display (xvfb), in this process: at every size that fits the screen
// the start position stands on the board with the names, as the painter composed it; the flip command turns
// it, and a new size and piece set from the settings sheet reload the pictures. Screenshots go to the build's test-output/ folder.
#include "board_window_fixture.h"
#include "display/ban_layout.h"
#include "game/user_ini.h"
#include "res/command_table.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

#include <QScreen>

#include <filesystem>
#include <memory>

namespace {

// What the window shows at a square's piece, compared with the bare board picture there.
bool PieceShown(CHayaView* view, const QImage& shot, int file, int rank) {
    const CBanPainter& painter = view->Painter();
    const BanLayout& l = painter.Layout();
    const BanPoint c = BanSquareCell(l, painter.Position().flipped, file, rank);
    const int x = c.x + l.piece_width / 2, y = c.y + l.piece_height * 3 / 4;
    return (shot.pixel(x, y) & 0xffffff) != (painter.BoardBackground().pixel(x, y) & 0xffffff);
}

TEST_F(board_fixture, TheStartPositionAtEverySizeAndTurned) {
    int shown = 0;
    for (int size = 0; size < 4; ++size) {
        const BanLayout& l = g_ban_layouts[size];
        // The board with the record pane's column beside it.
        if (l.window.right + PaneWidth(0) > g_screen_size.width || l.window.bottom > g_screen_size.height)
            continue;
        SCOPED_TRACE(size);
        ASSERT_TRUE(WriteIniInt("graphic", "size", size, env.ini()));
        CHayaView* view = start();
        ASSERT_EQ(view->Painter().SizeIndex(), size);
        QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_GE(shot.width(), l.window.right - 20);
        // Kings, rooks and pawns where the start position has them; the middle of the board empty.
        for (auto [file, rank] : {std::pair{5, 9}, {5, 1}, {2, 8}, {8, 2}, {7, 7}, {3, 3}})
            EXPECT_TRUE(PieceShown(view, shot, file, rank)) << file << rank;
        for (auto [file, rank] : {std::pair{5, 5}, {1, 2}, {9, 8}})
            EXPECT_FALSE(PieceShown(view, shot, file, rank)) << file << rank;
        // The window is the painter's picture.
        const QImage& composed = view->Painter().ScreenCopy();
        for (int y = 0; y < shot.height() && y < l.window.bottom; y += 7)
            for (int x = 0; x < shot.width() && x < l.window.right; x += 7)
                ASSERT_EQ(shot.pixel(x, y) & 0xffffff, composed.pixel(x, y) & 0xffffff) << x << "," << y;
        frame->grab().save(QString::fromStdString(output_path("board-start-size" + std::to_string(size) + ".png")));

        // Turned, the second player's rook stands where the first player's was.
        ASSERT_TRUE(view->OnCommand(cmd::view_flip));
        settle();
        EXPECT_TRUE(view->Painter().Position().flipped);
        shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(PieceShown(view, shot, 8, 2));
        const BanPoint rook = BanSquareCell(l, true, 8, 2);
        EXPECT_EQ(rook.y, l.board_origin.y + 7 * l.square_height);
        frame->grab().save(
            QString::fromStdString(output_path("board-start-size" + std::to_string(size) + "-flipped.png")));

        // The settings sheet's new screen page: another size and piece set, new pictures at once.
        const int other = size == 0 ? 1 : 0;
        view->Settings().graphic.moji = 4;
        ASSERT_TRUE(view->SettingsHooks().reload);
        view->SettingsHooks().reload(other);
        settle();
        EXPECT_EQ(view->Painter().SizeIndex(), other);
        EXPECT_EQ(view->Painter().PieceFolder(), "koma_05_" + std::string(BanSizeWord(other)) + "/");
        shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(PieceShown(view, shot, 5, 9));
        EXPECT_FALSE(PieceShown(view, shot, 5, 5));

        // A view wider than the board's picture (a frame that cannot shrink to the board) is plain past it,
        // though the back buffer, screen-sized, is black there.
        const BanLayout& now = view->Painter().Layout();
        view->resize(now.window.right + 40, view->height());
        shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(QString::fromStdString(output_path("board-wide-size" + std::to_string(size) + ".png")));
        int black_columns = 0;
        for (int x = now.window.right - 1; x < shot.width(); ++x) {
            bool black = true;
            for (int y = 0; y < shot.height() && black; ++y)
                black = (shot.pixel(x, y) & 0xffffff) == 0;
            black_columns += black;
        }
        EXPECT_EQ(black_columns, 0) << "of the " << shot.width() - now.window.right + 1 << " right of the board";
        frame.reset();
        app.reset();
        std::filesystem::remove(env.ini());
        ++shown;
    }
    EXPECT_GT(shown, 0);
}

}  // namespace
