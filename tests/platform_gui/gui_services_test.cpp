#include "gui_support/qt_test_app.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

TEST(MessageBox, DefaultAnswerFollowsButtonsAndDefaultFlag) {
    struct {
        unsigned flags;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONWARNING, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(default_answer(c.flags), c.answer) << "flags " << c.flags;
}

// Presses a button of the box that is about to open, by its (translated) text, and records what the box showed.
struct box_presser {
    QString pressed_text;
    QString seen_caption, seen_text;
    QStringList seen_buttons;
    // Waits for the next box to open (on this, the GUI thread), then presses the button.
    void arm(const QString& button) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [this, button, timer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer->stop();
            timer->deleteLater();
            seen_caption = box->windowTitle();
            seen_text = box->text();
            seen_buttons.clear();
            for (QAbstractButton* b : box->buttons())
                seen_buttons << b->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text().contains(button)) {
                    b->click();
                    return;
                }
            box->reject();
        });
        timer->start(5);
    }
};

TEST(MessageBox, QtBoxHasJapaneseButtonsAndReturnsThePressedOne) {
    qt_test_app();
    install_gui_services();
    box_presser presser;
    presser.arm(QStringLiteral("いいえ"));
    int answer = message_box("棋譜を保存しますか？", "注意", MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(presser.seen_caption, QStringLiteral("注意"));
    EXPECT_EQ(presser.seen_text, QStringLiteral("棋譜を保存しますか？"));
    EXPECT_EQ(presser.seen_buttons.size(), 3);
    EXPECT_TRUE(presser.seen_buttons.join(" ").contains(QStringLiteral("キャンセル")))
        << presser.seen_buttons.join(" ").toStdString();

    presser.arm(QStringLiteral("キャンセル"));
    EXPECT_EQ(message_box("text", app_title, MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(presser.seen_caption, QStringLiteral("疾風"));
    set_message_box_handler(nullptr);
}

TEST(Clipboard, TextGoesRoundTrip) {
    qt_test_app();
    ASSERT_TRUE(set_clipboard_text("▲７六歩\r\n"));
    EXPECT_EQ(clipboard_text(), "▲７六歩\r\n");
    ASSERT_TRUE(set_clipboard_text(""));
    EXPECT_EQ(clipboard_text(), "");
}

} // namespace

namespace {

struct counting_widget : QWidget {
    int paints = 0;
    std::vector<unsigned> messages;
    qt_window_binding binding{this, [this](unsigned m, wparam_t, lparam_t) -> lresult_t {
        messages.push_back(m);
        return 0;
    }};
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(Repaint, PaintsAtOnceAndLeavesPostedMessagesQueued) {
    qt_test_app();
    counting_widget widget;
    widget.resize(100, 100);
    widget.show();
    ASSERT_TRUE(pump_until([&] { return widget.paints > 0; }));
    int before = widget.paints;
    ASSERT_TRUE(post_message(widget.binding.handle(), UM_MOVE_MADE, 0, 0));
    ASSERT_TRUE(repaint_now(widget.binding.handle()));
    EXPECT_EQ(widget.paints, before + 1) << "painted inside the call";
    EXPECT_TRUE(widget.messages.empty()) << "no other message ran";
    ASSERT_TRUE(pump_until([&] { return !widget.messages.empty(); })) << "and none was dropped";
    EXPECT_EQ(widget.messages[0], UM_MOVE_MADE);
    EXPECT_FALSE(repaint_now(hwnd::none));
}

TEST(WaitCursor, ShownForItsLifetimeAndNested) {
    qt_test_app();
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        wait_cursor outer;
        {
            wait_cursor inner;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

TEST(MessageBox, BoxesAskedForByOtherThreadsShowOnTheGuiThread) {
    qt_test_app();
    install_gui_services();
    // An OK box: the worker goes on at once, the box comes up when the GUI thread runs.
    int answer = 0;
    std::thread worker([&] { answer = message_box("メモリ不足です", app_title, MB_OK | MB_ICONERROR); });
    worker.join();
    EXPECT_EQ(answer, IDOK);
    QMessageBox* shown = nullptr;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (shown) {
            EXPECT_EQ(shown->text(), QString::fromUtf8("メモリ不足です"));
            EXPECT_EQ(QThread::currentThread(), QApplication::instance()->thread());
            shown->button(QMessageBox::Ok)->click();
        }
    });
    ASSERT_TRUE(pump_until([&] { return shown != nullptr; }));

    // A question: the worker waits for the answer given on the GUI thread.
    box_presser presser;
    presser.arm(QStringLiteral("いいえ"));
    std::atomic<int> question{0};
    std::thread asker([&] { question = message_box("投了しますか?", "注意", MB_YESNO | MB_ICONWARNING); });
    ASSERT_TRUE(pump_until([&] { return question != 0; }));
    asker.join();
    EXPECT_EQ(question, IDNO);
    EXPECT_EQ(presser.seen_caption, QStringLiteral("注意"));
    set_message_box_handler(nullptr);
}

} // namespace
