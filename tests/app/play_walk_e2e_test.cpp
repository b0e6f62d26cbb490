// A new user's first game, on a display (xvfb-run), in-process: 通常対局 from the menu, 対局開始, the user's moves
// clicked at square centres (the piece, then its square), the engine's replies at the lowest level, 投了 from the
// menu. The result box, the result node, the record window's rows, the record saved as KIF and read back, and
// screenshots at the start, the middle and the end go to the build's test-output/ folder.
#include "display/ban_layout.h"
#include "display/kifu_frame.h"
#include "platform/text_encoding.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"
#include "view_game_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace view_game_support;

struct walk_fixture : game_window_fixture {
    std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        QSize screen = QGuiApplication::primaryScreen()->size();
        std::filesystem::create_directories(out);
        make({screen.width(), screen.height()}, true);
    }
    // The centre of a square as the board shows it.
    QPoint centre(int file, int rank) {
        const BanLayout& layout = view->Painter().Layout();
        const BanPoint cell = BanSquareCell(layout, view->Flipped(), file, rank);
        return {cell.x + layout.square_width / 2, cell.y + layout.square_height / 2};
    }
    // The first of the board moves (USI) that is legal now, clicked: the piece, then its square.
    std::string click_first_legal(const std::vector<std::string>& candidates) {
        shogiban copy(view->Controller()->board());
        move_list moves;
        generate_legal_moves(copy, moves);
        for (const std::string& text : candidates) {
            bool legal = false;
            for (const auto* p = moves.first(); p != moves.sentinel(); p = p->next)
                legal = legal || move_to_usi(p->move) == text;
            if (!legal)
                continue;
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre(text[0] - '0', text[1] - 'a' + 1));
            settle();
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre(text[2] - '0', text[3] - 'a' + 1));
            return text;
        }
        return {};
    }
    void shot(const char* name) {
        settle();
        EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((out / name).string())));
    }
};

TEST_F(walk_fixture, ANewUsersFirstGameFromTheMenu) {
    QElapsedTimer clock;
    clock.start();
    start_game_from_menu();
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    shot("normal_game_walk_start.png");

    const std::vector<std::vector<std::string>> plan = {
        {"7g7f", "2g2f"}, {"2g2f", "6g6f"}, {"6i7h", "4i5h"}, {"3i4h", "3g3f"}, {"5i6h", "5i5h"},
    };
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const int before = line_moves();
        const std::string move = click_first_legal(plan[i]);
        ASSERT_FALSE(move.empty()) << "move " << i;
        ASSERT_TRUE(pump_until([&] { return line_moves() == before + 2 && view->Mode() == ViewMode::game_running; }, 60000))
            << "the user's " << move << " and the engine's reply";
        if (i == 2) {
            EXPECT_EQ(view->Painter().Position().mode, ViewMode::game_running) << "the clock panels are drawn in a running game";
            shot("normal_game_walk_middle.png");
        }
    }
    const int moves = line_moves();
    EXPECT_EQ(moves, 10);
    ASSERT_NE(view->KifuFrame(), nullptr);

    g_boxes.clear();
    frame->MenuAction(40036)->trigger();
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && g_boxes.size() >= 2; }, 10000));
    EXPECT_EQ(g_boxes[0].caption, "確認") << "投了 asks first";
    EXPECT_EQ(g_boxes[0].text, "投了しますか？");
    EXPECT_EQ(g_boxes[1].caption, "対局終了");
    EXPECT_EQ(g_boxes[1].text, "あなた が投了しました\n\n10 手をもちまして 疾風<全戦型> 14級 の勝ちです");
    const kifu_node* end = view->Controller()->record().root().line_end();
    EXPECT_EQ(end->kind, node_result);
    EXPECT_EQ(end->result_winner(), 2);
    // The record window ends with the result, as the saved record does.
    QTreeWidget* rows = view->KifuFrame()->MoveList();
    const auto last_row = [&] { return rows->topLevelItem(rows->topLevelItemCount() - 1)->text(1).toStdString(); };
    EXPECT_EQ(rows->topLevelItemCount(), moves + 2);
    EXPECT_EQ(last_row(), "投了");
    shot("normal_game_walk_end.png");

    const std::string kif = (out / "normal_game_walk.kif").string();
    ASSERT_TRUE(view->Painter().SaveKif(kif));
    std::ifstream saved(kif, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(cp932_to_utf8(bytes).find("  11 投了"), std::string::npos) << "the result is written after the moves";
    ASSERT_TRUE(view->Painter().LoadKif(kif));
    EXPECT_EQ(line_moves(), moves) << "the saved record reads back";
    view->KifuFrame()->Rebuild();
    EXPECT_EQ(rows->topLevelItemCount(), moves + 2);
    EXPECT_EQ(last_row(), "投了") << "a record read back lists its result";
    std::printf("walk: %d moves in %lld ms\n", moves, static_cast<long long>(clock.elapsed()));
}

TEST_F(walk_fixture, TwoUsersClickTwoMovesAndSaveTheRecordAs) {
    for (const char* key : {"player0", "player1"})
        ASSERT_TRUE(WriteIniInt("normal", key, 1, env.ini()));
    start_game_from_menu();
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    ASSERT_FALSE(view->Flipped());
    for (const char* move : {"7g7f", "3c3d"}) {
        const int before = line_moves();
        ASSERT_EQ(click_first_legal({move}), move);
        ASSERT_TRUE(pump_until([&] { return line_moves() == before + 1 && view->Mode() == ViewMode::game_running; }, 10000)) << move;
    }
    shot("two_users_walk.png");
    frame->MenuAction(40037)->trigger();  // 中断: the record can be saved
    ASSERT_EQ(view->Mode(), ViewMode::idle);

    // 名前を付けて保存: the name typed into the file dialog.
    const std::string path = (out / "two_users_walk.kif").string();
    std::filesystem::remove(path);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!name)
            return;
        answer.stop();
        name->setText(QString::fromStdString(path));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    answer.start(50);
    g_boxes.clear();
    frame->MenuAction(57603)->trigger();
    EXPECT_FALSE(answer.isActive()) << "the save dialog was answered";
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front().text;
    EXPECT_EQ(frame->windowTitle().toStdString(), "two_users_walk.kif - 疾風16");

    kifu_tree back;
    kifu_node* shown = nullptr;
    ASSERT_TRUE(kaki_kifu_filter().read_file(path, back, shown));
    std::vector<std::string> moves;
    for (const kifu_node* n = back.root().next(); n; n = n->next())
        if (n->kind == node_move)
            moves.push_back(n->notation);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_NE(moves[0].find("７六歩"), std::string::npos) << moves[0];
    EXPECT_NE(moves[1].find("３四歩"), std::string::npos) << moves[1];
}

} // namespace
