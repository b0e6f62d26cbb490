// Real Qt mouse events on a board widget in a two-person game run by the think controller: a drag, click and
// click, a double click, the right button, an illegal drop and the promotion question both ways. The moves
// reach the controller's record.
#include "display/ban_mouse_events.h"

#include "game/headless_view.h"
#include "game/think_controller.h"
#include "gui_support/qt_test_app.h"
#include "platform/gui/message_box.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <deque>

namespace {

constexpr int sq(int file, int rank) { return make_square(file, rank); }

struct promotion_answers {
    static inline std::deque<int> answers;
    static inline int asked = 0;
    static int answer(const message_box_request& r) {
        if (r.text != "成りますか？") return default_answer(r.flags);  // e.g. a small machine's memory note
        EXPECT_EQ(r.caption, "選択");
        ++asked;
        const int a = answers.empty() ? IDNO : answers.front();
        if (!answers.empty()) answers.pop_front();
        return a;
    }
};

// The board as the view runs a game with two people: the mouse's moves go to the controller, and the game
// loop's part (the move made, the drag flag lowered, the next turn) follows at once.
class game_board final : public QWidget, public BanMouseHost, public BanGameInput {
public:
    game_board() {
        ThinkEnvironment env;
        env.view = view.handle();
        env.table_entries = 1 << 16;
        controller = std::make_unique<ThinkController>(env);
        GameSetup setup;
        setup.player_kind = {GameSetup::kHuman, GameSetup::kHuman};
        setup.name = {"先手さん", "後手さん"};
        setup.search_threads = 1;
        controller->SetPlayers(setup);
        controller->Reset(0, false);
        piece_list list;
        controller->board().get_position(list);
        for (piece_entry& e : list)
            if (e.square == 0) e.owner = 0;
        pos.SetPosition(controller->board().side(), list);
        pos.SetMode(ViewMode::game_running);
        setMouseTracking(true);  // a held piece follows the pointer between two clicks
        resize(layout.window.right, layout.window.bottom);
        EXPECT_TRUE(controller->StartThink(0));
    }

    std::vector<move_word> RecordMoves() {
        std::vector<move_word> out;
        for (const kifu_node* n = controller->record().root().next(); n; n = n->next())
            out.push_back(n->engine_move());
        return out;
    }
    BanPoint At(int file, int rank) const {
        const BanPoint c = BanSquareCell(layout, pos.flipped, file, rank);
        return {c.x + layout.square_width / 2, c.y + layout.square_height / 2};
    }

    HeadlessView view;
    std::unique_ptr<ThinkController> controller;
    BanPosition pos;
    BanMouseState state;
    const BanLayout& layout = g_ban_layouts[1];
    ViewMode mode = ViewMode::game_running;
    int redraws = 0;
    bool grabbed = false;

    ViewMode Mode() const override { return mode; }
    void SetMode(ViewMode m) override { mode = m; }
    bool HumanToMove() const override { return true; }
    void Capture(bool on) override { grabbed = on; }
    void ShowPicked(BanHitCode) override { update(); }
    void ShowDrag(const BanDragStep&) override { update(); }
    void Redraw() override { ++redraws; }
    void ShowEdit(const BanEditResult&) override {}
    void RunClockOnce() override {}
    void KillClockTimer() override {}
    void StopMoverClock() override { controller->StopClock(controller->board().side()); }
    bool AskPromotion() override { return AskPromotionQuestion(); }
    bool IsChildMove(move_word) override { return false; }
    BanGameInput& GameInput() override { return *this; }
    // The game loop's part: the move made at once, then the next turn.
    bool PlayUserMove(move_word m) override {
        EXPECT_TRUE(controller->MakeUserMove(m).has_value());
        pos.ApplyMove(controller->current_node()->engine_move(), pos.side);
        mode = ViewMode::game_running;
        EXPECT_TRUE(controller->StartThink(0));
        return true;
    }
    void AddBookMove(move_word) override {}
    void ConsiderMove(move_word, BanMouseState&) override {}
    void LessonMove(move_word) override {}

protected:
    void mousePressEvent(QMouseEvent* e) override { RouteBanMouseEvent(e, *this, pos, layout, state); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { RouteBanMouseEvent(e, *this, pos, layout, state); }
    void mouseReleaseEvent(QMouseEvent* e) override { RouteBanMouseEvent(e, *this, pos, layout, state); }
    void mouseMoveEvent(QMouseEvent* e) override { RouteBanMouseEvent(e, *this, pos, layout, state); }
};

QPoint qp(BanPoint p) { return {p.x, p.y}; }

void drag(game_board& b, BanPoint from, BanPoint to) {
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, qp(from));
    QTest::mouseMove(&b, qp({(from.x + to.x) / 2, (from.y + to.y) / 2}));
    QTest::mouseMove(&b, qp(to));
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, qp(to));
}

void click(game_board& b, BanPoint p) { QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, qp(p)); }

// What the window system sends for a double click: press, release, double click, release.
void double_click(game_board& b, BanPoint p) {
    click(b, p);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(qp(p)), b.mapToGlobal(QPointF(qp(p))), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&b, &dbl);
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, qp(p));
}

class BanMouseGame : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test_app();
        promotion_answers::answers.clear();
        promotion_answers::asked = 0;
        set_message_box_handler(&promotion_answers::answer);
    }
    void TearDown() override { set_message_box_handler(nullptr); }
};

TEST_F(BanMouseGame, DragClickClickDoubleClickCancelAndIllegalDrop) {
    game_board b;
    b.show();
    drag(b, b.At(7, 7), b.At(7, 6));           // 1 ▲７六歩 by a drag
    click(b, b.At(3, 3));                       // 2 △３四歩 by two clicks
    EXPECT_TRUE(b.state.dragging);
    EXPECT_NE(b.pos.held, BAN_NONE);
    QTest::mouseMove(&b, qp(b.At(3, 4)));
    click(b, b.At(3, 4));
    double_click(b, b.At(2, 7));               // a double click: nothing moves
    EXPECT_FALSE(b.state.dragging);
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, qp(b.At(2, 7)));  // picked, then the right button
    QTest::mouseMove(&b, qp(b.At(2, 5)));
    QTest::mousePress(&b, Qt::RightButton, Qt::NoModifier, qp(b.At(2, 5)));
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, qp(b.At(2, 5)));
    EXPECT_FALSE(b.state.dragging);
    drag(b, b.At(2, 7), b.At(2, 5));           // a pawn two squares: refused
    drag(b, b.At(3, 4), b.At(3, 5));           // the opponent's pawn: cannot be picked
    drag(b, b.At(2, 7), b.At(2, 6));           // 3 ▲２六歩
    const std::vector<move_word> expected = {make_move(sq(7, 7), sq(7, 6), PAWN, false),
                                             make_move(sq(3, 3), sq(3, 4), PAWN, false),
                                             make_move(sq(2, 7), sq(2, 6), PAWN, false)};
    EXPECT_EQ(b.RecordMoves(), expected);
    piece_entry e;
    ASSERT_TRUE(b.pos.PieceAt(2, 6, e));
    EXPECT_EQ(e.kind, PAWN);
    EXPECT_TRUE(b.pos.PieceAt(2, 2, e)) << "the second player's bishop stays";
    EXPECT_FALSE(b.grabbed);
}

TEST_F(BanMouseGame, ThePromotionQuestionBothWays) {
    for (const int answer : {IDYES, IDNO}) {
        game_board b;
        b.show();
        promotion_answers::answers = {answer};
        promotion_answers::asked = 0;
        drag(b, b.At(7, 7), b.At(7, 6));
        drag(b, b.At(3, 3), b.At(3, 4));
        drag(b, b.At(8, 8), b.At(2, 2));  // the bishop takes the bishop in the promotion zone: asked
        EXPECT_EQ(promotion_answers::asked, 1);
        const std::vector<move_word> moves = b.RecordMoves();
        ASSERT_EQ(moves.size(), 3u);
        EXPECT_EQ(move_promotes(moves[2]), answer == IDYES);
        piece_entry e;
        ASSERT_TRUE(b.pos.PieceAt(2, 2, e));
        EXPECT_EQ(e.kind, answer == IDYES ? HORSE : BISHOP);
        EXPECT_EQ(b.pos.HandCount(FIRST, H_BISHOP), 1);
    }
}

}  // namespace
