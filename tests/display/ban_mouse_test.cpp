// The mouse handlers' drag states through a scripted host: drags, click-click, double clicks, the right
// button, illegal drops, promotion with and without the question, a time-out, lessons and board edit.
#include "display/ban_mouse.h"

#include "core/sfen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int sq(int file, int rank) { return make_square(file, rank); }

// A two-person game: the "game loop" makes each played move at once and lowers the drag flag.
struct game_host final : BanMouseHost, BanGameInput {
    BanPosition& pos;
    BanMouseState* state = nullptr;
    ViewMode mode = ViewMode::game_running;
    bool promote_answer = true;
    int questions = 0;
    bool captured = false;
    int redraws = 0;
    int clock_runs = 0;
    bool time_out = false;
    std::vector<move_word> played, book, lesson_children;
    explicit game_host(BanPosition& p) : pos(p) {}

    ViewMode Mode() const override { return mode; }
    void SetMode(ViewMode m) override { mode = m; }
    bool HumanToMove() const override { return true; }
    void Capture(bool on) override { captured = on; }
    void ShowPicked(BanHitCode) override {}
    void ShowDrag(const BanDragStep&) override {}
    void Redraw() override { ++redraws; }
    void ShowEdit(const BanEditResult&) override { ++redraws; }
    void RunClockOnce() override {
        ++clock_runs;
        if (time_out) mode = ViewMode::idle;
    }
    void KillClockTimer() override {}
    void StopMoverClock() override {}
    bool AskPromotion() override {
        ++questions;
        return promote_answer;
    }
    bool IsChildMove(move_word m) override {
        for (move_word c : lesson_children)
            if (move_body(c) == move_body(m)) return true;
        return false;
    }
    BanGameInput& GameInput() override { return *this; }
    bool PlayUserMove(move_word m) override {
        EXPECT_EQ(mode, ViewMode::move_being_applied);
        played.push_back(m);
        pos.ApplyMove(m, pos.side);
        mode = ViewMode::game_running;
        return true;
    }
    void AddBookMove(move_word m) override { book.push_back(m); }
    void ConsiderMove(move_word, BanMouseState&) override {}
    void LessonMove(move_word m) override { played.push_back(m); }
};

struct fixture {
    BanPosition pos;
    BanMouseState state;
    game_host host{pos};
    const BanLayout& layout = g_ban_layouts[1];
    explicit fixture(const char* sfen = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
                     ViewMode mode = ViewMode::game_running) {
        piece_list list;
        int side = FIRST;
        EXPECT_TRUE(parse_sfen(sfen, list, side));
        pos.SetPosition(side, list);
        pos.SetMode(mode);
        host.mode = mode;
        host.state = &state;
    }
    BanPoint at(int file, int rank) const {
        const BanPoint c = BanSquareCell(layout, pos.flipped, file, rank);
        return {c.x + layout.square_width / 2, c.y + layout.square_height / 2};
    }
    void down(BanPoint p) { BanLButtonDown(host, pos, layout, state, p.x, p.y); }
    void move(BanPoint p) { BanMouseMove(host, pos, layout, state, p.x, p.y); }
    void up(BanPoint p) { BanLButtonUp(host, pos, layout, state, p.x, p.y); }
    void right(BanPoint p) { BanRButtonDown(host, pos, layout, state, p.x, p.y); }
    void drag(BanPoint from, BanPoint to) {
        down(from);
        move(to);
        up(to);
    }
    bool piece(int file, int rank, int kind, int owner) const {
        piece_entry e;
        return pos.PieceAt(file, rank, e) && e.kind == kind && e.owner == owner;
    }
};

TEST(BanMouse, DragAndClickClickBothMoveAPiece) {
    fixture f;
    f.drag(f.at(7, 7), f.at(7, 6));
    f.down(f.at(3, 3));  // second player, by clicks: press and release on the piece, then click the target
    f.up(f.at(3, 3));
    EXPECT_TRUE(f.state.dragging);
    EXPECT_FALSE(f.state.button_down);
    EXPECT_NE(f.pos.held, BAN_NONE) << "the piece stays held after the first click";
    f.down(f.at(3, 4));  // a press while holding picks nothing
    f.up(f.at(3, 4));
    ASSERT_EQ(f.host.played.size(), 2u);
    EXPECT_EQ(f.host.played[0], make_move(sq(7, 7), sq(7, 6), PAWN, false));
    EXPECT_EQ(f.host.played[1], make_move(sq(3, 3), sq(3, 4), PAWN, false));
    EXPECT_TRUE(f.piece(3, 4, PAWN, SECOND));
    EXPECT_FALSE(f.host.captured);
}

TEST(BanMouse, ADoubleClickLeavesThePieceWhereItWas) {
    fixture f;
    const BanPoint p = f.at(7, 7);
    f.down(p);
    f.up(p);
    f.down(p);  // the double click counts as a press: ignored while a piece is held
    f.up(p);
    EXPECT_TRUE(f.host.played.empty());
    EXPECT_FALSE(f.state.dragging);
    EXPECT_EQ(f.pos.held, BAN_NONE);
    EXPECT_TRUE(f.piece(7, 7, PAWN, FIRST));
}

TEST(BanMouse, TheRightButtonCancelsAndAnIllegalDropGoesHome) {
    fixture f;
    f.down(f.at(8, 8));
    f.move(f.at(5, 5));
    f.right(f.at(5, 5));
    EXPECT_FALSE(f.state.dragging);
    EXPECT_TRUE(f.piece(8, 8, BISHOP, FIRST)) << "the bishop went home";
    f.drag(f.at(8, 8), f.at(7, 7));  // onto its own pawn
    f.drag(f.at(7, 7), f.at(7, 5));  // a pawn two squares
    f.drag(f.at(2, 2), f.at(3, 3));  // the opponent's piece cannot be picked
    EXPECT_TRUE(f.host.played.empty());
    EXPECT_FALSE(f.state.dragging);
    EXPECT_TRUE(f.piece(7, 7, PAWN, FIRST));
    EXPECT_TRUE(f.piece(2, 2, BISHOP, SECOND));
}

TEST(BanMouse, PromotionIsAskedWhenAllowedAndForcedWithoutAQuestion) {
    fixture f("4k4/9/1P3S3/9/9/9/9/9/4K4 b - 1");
    f.host.promote_answer = false;
    f.drag(f.at(4, 3), f.at(5, 4));  // a silver leaving the zone: asked, answered No
    EXPECT_EQ(f.host.questions, 1);
    EXPECT_TRUE(f.piece(5, 4, SILVER, FIRST));
    f.drag(f.at(5, 1), f.at(4, 1));  // the opponent's king steps aside
    f.host.promote_answer = true;
    f.drag(f.at(5, 4), f.at(4, 3));  // back into the zone: asked, answered Yes
    EXPECT_EQ(f.host.questions, 2);
    EXPECT_TRUE(f.piece(4, 3, PRO_SILVER, FIRST));
    f.drag(f.at(4, 1), f.at(5, 1));
    f.host.promote_answer = false;
    f.drag(f.at(8, 3), f.at(8, 2));  // a pawn onto the second rank: asked, stays a pawn
    f.drag(f.at(5, 1), f.at(4, 1));
    f.drag(f.at(8, 2), f.at(8, 1));  // onto the far rank: promoted without a question
    EXPECT_EQ(f.host.questions, 3);
    EXPECT_TRUE(f.piece(8, 1, TOKIN, FIRST));
    EXPECT_TRUE(move_promotes(f.host.played.back()));
}

TEST(BanMouse, ATimeOutAtTheReleaseEndsTheDrag) {
    fixture f;
    f.host.time_out = true;
    f.drag(f.at(7, 7), f.at(7, 6));
    EXPECT_TRUE(f.host.played.empty());
    EXPECT_FALSE(f.state.dragging);
    EXPECT_TRUE(f.piece(7, 7, PAWN, FIRST));
    f.drag(f.at(7, 7), f.at(7, 6));
    EXPECT_EQ(f.host.clock_runs, 1) << "idle now: the mouse does nothing";
}

TEST(BanMouse, ALessonTakesOnlyItsOwnMoves) {
    fixture f("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", ViewMode::lesson);
    f.host.lesson_children = {make_move(sq(2, 7), sq(2, 6), PAWN, false)};
    f.drag(f.at(7, 7), f.at(7, 6));
    EXPECT_TRUE(f.host.played.empty());
    f.drag(f.at(2, 7), f.at(2, 6));
    EXPECT_EQ(f.host.played, f.host.lesson_children);
    EXPECT_FALSE(f.state.dragging);
}

TEST(BanMouse, BoardEditMovesAnyPieceAndTheRightButtonTogglesIt) {
    fixture f("4k4/9/9/9/9/9/9/9/4K3R b - 1", ViewMode::board_edit);
    f.drag(f.at(5, 1), f.at(5, 5));  // the second player's king, moved by the first player's hand
    EXPECT_TRUE(f.piece(5, 5, KING, SECOND));
    f.right(f.at(1, 9));
    EXPECT_TRUE(f.piece(1, 9, DRAGON, FIRST));
    EXPECT_TRUE(f.host.played.empty());
}

}  // namespace
