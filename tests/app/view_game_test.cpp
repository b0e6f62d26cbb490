// A normal game in the real board view, offscreen: 通常対局 from the menu, 対局開始 in its dialog, a move of the
// user (made as the board input makes it), the engine's reply, then 投了 from the menu: the result box, the result
// node, the menus after the game.
#include "view_game_support.h"

#include "app/game_host.h"
#include "display/ban_clock_text.h"
#include "display/ban_layout.h"
#include "display/ban_painter.h"
#include "platform/gui/gui_services.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QTest>
#include <QToolBar>

namespace {

using namespace view_game_support;

struct view_game_fixture : game_window_fixture {
    void SetUp() override { make({1280, 1024}, false); }
    void user_plays(const std::string& text) { ASSERT_EQ(view_game_support::user_plays(*view, {text}), text); }
};

TEST_F(view_game_fixture, ANormalGameFromTheMenuToTheResignation) {
    ASSERT_TRUE(frame->IsCommandEnabled(40005));
    press_when_shown(1);
    ASSERT_TRUE(view->OnCommand(40005));
    EXPECT_EQ(view->Mode(), ViewMode::game_running);
    EXPECT_TRUE(box_said("対局開始", "先手 あなた\n\n           vs \n\n後手 疾風<全戦型> 14級\n\nの対局を始めます"));
    EXPECT_TRUE(app->ask_to_save);
    EXPECT_EQ(frame->MessageText(), "あなたの手番です");
    EXPECT_TRUE(frame->IsCommandEnabled(40036));
    EXPECT_FALSE(frame->IsCommandEnabled(40005)) << "a game greys the other modes";
    for (int id : {40034, 40035})
        EXPECT_FALSE(frame->IsCommandEnabled(id)) << id << ": 新規対局 and 途中対局 do nothing during a game";

    g_boxes.clear();
    EXPECT_FALSE(view->CanClose()) << "the program does not close during a game";
    EXPECT_EQ(g_boxes.size(), 1u);

    user_plays("7g7f");
    ASSERT_TRUE(pump_until([&] { return line_moves() == 2 && view->Mode() == ViewMode::game_running; }, 60000)) << "the engine replied";
    EXPECT_EQ(frame->MessageText(), "あなたの手番です");
    EXPECT_EQ(view->Painter().Ply(), 2) << "the board shows both moves";
    // クリップボード → 棋譜の書き出し copies the game as it stands, without waiting for 中断.
    set_clipboard_text("");
    ASSERT_TRUE(view->OnCommand(40101));
    EXPECT_NE(clipboard_text().find("▲７六歩"), std::string::npos) << clipboard_text();
    const std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    frame->show();
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((out / "view_game_middle.png").string())));

    g_boxes.clear();
    ASSERT_TRUE(view->OnCommand(40036));
    ASSERT_TRUE(pump_until([&] { return box_said("対局終了", "あなた が投了しました\n\n2 手をもちまして 疾風<全戦型> 14級 の勝ちです"); }, 10000));
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    const kifu_node* end = view->Controller()->record().root().line_end();
    EXPECT_EQ(end->kind, node_result);
    EXPECT_EQ(end->result_winner(), 2);
    EXPECT_FALSE(frame->IsCommandEnabled(40036));
    EXPECT_TRUE(frame->IsCommandEnabled(40005));
    for (int id : {40034, 40035})
        EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
    EXPECT_EQ(ReadIniInt("normal", "level1", -1, env.ini()), 0) << "the dialog wrote the settings back";

    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((out / "view_game_end.png").string())));
}

// The button of a toolbar command.
QAction* toolbar_button(CMainFrame& frame, int id) {
    for (QAction* a : frame.ToolBar()->actions())
        if (a->data().toInt() == id)
            return a;
    return nullptr;
}

TEST_F(view_game_fixture, APickedPieceMarksItsSquareAndASuspendedGameKeepsItsClocks) {
    frame->show();
    press_when_shown(1);
    ASSERT_TRUE(view->OnCommand(40005));
    ASSERT_TRUE(pump_until([&] { return view->Controller()->busy() && view->Mode() == ViewMode::game_running; }, 20000));

    // A click on the pawn of 7七 picks it up: its square is marked while it floats at the pointer (pressed near
    // the square's lower right, so the floating piece leaves the upper left of the square in view).
    const BanLayout& l = view->Painter().Layout();
    const BanPoint cell = BanSquareCell(l, view->Painter().Position().flipped, 7, 7);
    const QPoint press(cell.x + l.square_width - 3, cell.y + l.square_height - 3);
    const QPoint corner(cell.x + 3, cell.y + 4);
    const QColor marked = QColor::fromRgb(CBanPainter::kHeldHighlight);
    EXPECT_NE(view->grab().toImage().pixelColor(corner), marked);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_NE(view->Painter().Position().held, BAN_NONE) << "a click keeps the piece held";
    const QImage held = view->grab().toImage();
    EXPECT_EQ(held.pixelColor(corner), marked);
    const std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    held.save(QString::fromStdString((out / "view_game_held_piece.png").string()));
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, press);
    EXPECT_EQ(view->Painter().Position().held, BAN_NONE) << "the right button puts it back";
    EXPECT_NE(view->grab().toImage().pixelColor(corner), marked);

    // 中断: the idle board shows the game's paused clocks (the time left), not the record's times.
    ASSERT_TRUE(view->OnCommand(40037));
    ASSERT_EQ(view->Mode(), ViewMode::idle);
    frame->grab().save(QString::fromStdString((out / "view_game_suspended.png").string()));
    const bool wide = view->Painter().SizeIndex() >= 1;
    for (int position = 0; position < 2; ++position) {
        const int side = (position == 0) != view->Painter().Position().flipped ? FIRST : SECOND;
        const std::array<std::string, 2> lines = view->Painter().ClockLines(position);
        EXPECT_FALSE(lines[0].empty()) << position;
        EXPECT_EQ(lines, BanGameClockLines(view->Controller()->GetClock(side), wide)) << position;
    }
    // The commands the suspension gives back work from the toolbar as from the menu.
    for (int id : {57601, 57603, 40051, 40034, 40035, 40032}) {
        QAction* button = toolbar_button(*frame, id);
        if (!button) continue;  // not on the toolbar
        EXPECT_EQ(button->isEnabled(), frame->IsCommandEnabled(id)) << id;
    }
    EXPECT_TRUE(toolbar_button(*frame, 57601)->isEnabled()) << "開 after 中断";
}

// The game's position now, from its record (the controller's own board belongs to the ponder thread).
shogiban record_position(ThinkController& c) {
    shogiban b;
    c.record().set_up_board(b);
    for (const kifu_node* node = c.record().root().next(); node; node = node->next())
        if (node->kind == node_move)
            b.do_move(node->engine_move());
    return b;
}

// Whether each move of `line` is legal in turn from `b`.
bool legal_line(shogiban b, const std::vector<move_word>& line) {
    for (move_word m : line) {
        move_list legal;
        generate_legal_moves(b, legal);
        bool found = false;
        for (const auto* p = legal.first(); p != legal.sentinel(); p = p->next)
            found = found || move_body(p->move) == move_body(m);
        if (!found)
            return false;
        b.do_move(m);
    }
    return true;
}

TEST_F(view_game_fixture, ThePredictionsAfterSuspendAndResumeAreLegal) {
    // A level whose prediction budget (200 below its own) searches at all.
    ASSERT_TRUE(WriteIniInt("normal", "level1", 12, env.ini()));
    press_when_shown(1);
    ASSERT_TRUE(view->OnCommand(40005));
    ThinkController& c = *view->Controller();
    for (const char* move : {"7g7f", "2g2f"}) {
        user_plays(move);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pump_until([&] { return line_moves() % 2 == 0 && c.busy() && view->Mode() == ViewMode::game_running; }, 60000));
        // 中断 while the engine ponders on the user's turn, then 再開: it ponders again on the same position.
        pump_until([&] { return c.predicted_move(0) != 0; }, 3000);
        ASSERT_TRUE(view->OnCommand(40037));
        ASSERT_TRUE(view->OnCommand(40032));
        ASSERT_EQ(view->Mode(), ViewMode::game_running);
        pump_until([&] { return c.predicted_move(1) != 0; }, 5000);
        ASSERT_TRUE(view->OnCommand(40037)) << "the ponder thread stops: its predictions may be read";
        const shogiban now = record_position(c);
        int predictions = 0;
        for (int i = 0; i < ThinkController::kPredictions && c.predicted_move(i) != 0; ++i, ++predictions) {
            EXPECT_TRUE(legal_line(now, {c.predicted_move(i)})) << move << ": prediction " << i << " "
                                                                << move_to_usi(c.predicted_move(i));
            std::vector<move_word> line{c.predicted_move(i)};
            line.insert(line.end(), c.predicted_line(i).begin(), c.predicted_line(i).end());
            EXPECT_TRUE(legal_line(now, line)) << move << ": the answer line of prediction " << i;
        }
        EXPECT_GT(predictions, 0) << move;
        ASSERT_TRUE(view->OnCommand(40032));
    }
}

// Boxes answered as recorded, except the question to resign and quit, answered Yes.
int resign_and_quit_yes(const message_box_request& request) {
    record_box(request);
    if (request.text.find("保存しますか") != std::string::npos)
        return IDNO;
    return request.text == "対局中です\n投了して疾風を終了しますか？" ? IDYES : default_answer(request.flags);
}

TEST_F(view_game_fixture, ClosingDuringAGameOffersToResignAndQuit) {
    press_when_shown(1);
    ASSERT_TRUE(view->OnCommand(40005));
    user_plays("7g7f");
    ASSERT_TRUE(pump_until([&] { return line_moves() == 2 && view->Mode() == ViewMode::game_running; }, 60000));
    g_boxes.clear();
    EXPECT_FALSE(view->CanClose()) << "No, the default, keeps the game";
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "対局中です\n投了して疾風を終了しますか？");
    EXPECT_EQ(view->Mode(), ViewMode::game_running);

    app->ask_to_save = false;
    set_message_box_handler(&resign_and_quit_yes);
    EXPECT_TRUE(view->CanClose());
    const kifu_node* end = view->Controller()->record().root().line_end();
    ASSERT_EQ(end->kind, node_result) << "the game ends with the user's resignation";
    EXPECT_EQ(end->result_winner(), 2);
}

TEST_F(view_game_fixture, AMateInOneFromTheShownPositionEndsWithMate) {
    // The second player's king in the corner; a gold drop beside the first player's gold mates.
    const char* position =
        "P1 *  *  *  *  *  *  *  * -OU\n"
        "P2 *  *  *  *  *  *  *  *  * \n"
        "P3 *  *  *  *  *  *  *  * +KI\n"
        "P4 *  *  *  *  *  *  *  *  * \n"
        "P5 *  *  *  *  *  *  *  *  * \n"
        "P6 *  *  *  *  *  *  *  *  * \n"
        "P7 *  *  *  *  *  *  *  *  * \n"
        "P8 *  *  *  *  *  *  *  *  * \n"
        "P9 *  *  *  * +OU *  *  *  * \n"
        "P+00KI\n"
        "P-00AL\n"
        "+\n";
    ASSERT_TRUE(view->Painter().LoadKifuText(position));
    press_when_shown(1);
    ASSERT_TRUE(view->OnCommand(40035));
    ASSERT_EQ(view->Mode(), ViewMode::game_running);
    // The gold picked from the stand (pressed near its lower right): its place there is tinted while it floats.
    frame->show();
    ASSERT_TRUE(pump_until([&] { return view->Controller()->busy(); }, 10000));
    settle();
    const BanLayout& l = view->Painter().Layout();
    const BanRect& slot = l.hand_slots[0][H_GOLD];
    const QPoint press(std::min(slot.right, slot.left + l.piece_width) - 4, std::min(slot.bottom, slot.top + l.piece_height) - 4);
    const QPoint corner(slot.left + 3, slot.top + 4);
    const QColor before = view->grab().toImage().pixelColor(corner);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_NE(view->Painter().Position().held, BAN_NONE) << "the gold in hand is held";
    const QImage held_image = view->grab().toImage();
    held_image.save(QString::fromStdString((std::filesystem::path(HAYATEBAN_TEST_OUTPUT) / "view_game_held_from_stand.png").string()));
    const QColor held = held_image.pixelColor(corner);
    const QColor mark = QColor::fromRgb(CBanPainter::kHeldHighlight);
    const auto distance = [&](const QColor& c) {
        return std::abs(c.red() - mark.red()) + std::abs(c.green() - mark.green()) + std::abs(c.blue() - mark.blue());
    };
    EXPECT_LT(distance(held), distance(before) * 2 / 3) << "the stand's place of the held piece is marked";
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, press);
    if (view->Painter().Position().held != BAN_NONE)
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, press);
    ASSERT_EQ(view->Painter().Position().held, BAN_NONE) << "let go on the stand, it goes back";
    g_boxes.clear();
    user_plays("G*1b");
    ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle; }, 10000));
    EXPECT_TRUE(box_said("対局終了", "詰みです\n\n1 手をもちまして あなた の勝ちです"));
    EXPECT_EQ(view->Controller()->record().root().line_end()->result_winner(), 1);
}

TEST_F(view_game_fixture, TheToolbarsStartFromTheInitialOrTheShownPosition) {
    press_when_shown(2);
    ASSERT_TRUE(view->OnCommand(40035));
    EXPECT_EQ(view->Games().Play().from_current, 1);
    EXPECT_EQ(view->Mode(), ViewMode::idle) << "cancelled";
    press_when_shown(2);
    ASSERT_TRUE(view->OnCommand(40034));
    EXPECT_EQ(view->Games().Play().from_current, 0);
}

} // namespace
