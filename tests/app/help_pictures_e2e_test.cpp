// On a display (xvfb-run), in-process: the window of every game, training and viewing mode as a new user meets
// it from the menu, and the manual opened by ヘルプ → 目次. Each mode's first window (its set-up dialog, or the
// main window when the mode has none) is grabbed into the build's test-output/help/; with HAYATEBAN_HELP_PICTURES
// set to a folder the same pictures go there instead (scripts/help-pictures makes the manual's pictures so).
// The manual is shown in the help window and screenshot, at its contents and at a page reached by a link.
#include "app/help_window.h"
#include "view_game_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace view_game_support;

struct picture_fixture : game_window_fixture {
    std::filesystem::path out = std::filesystem::path(HAYATEBAN_TEST_OUTPUT) / "help";

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a display (run under xvfb-run)";
        if (const char* folder = std::getenv("HAYATEBAN_HELP_PICTURES")) out = folder;
        std::filesystem::create_directories(out);
        make({1280, 1024}, true);
        // The modes read their data from the program folder the build laid out.
        for (const auto& entry : std::filesystem::directory_iterator(HAYATEBAN_PROGRAM_FOLDER)) {
            const std::filesystem::path link = env.program.path / entry.path().filename();
            if (entry.is_directory() && !std::filesystem::exists(link))
                std::filesystem::create_directory_symlink(entry.path(), link);
        }
    }
    bool save(QWidget& window, const std::string& name) {
        settle();
        return window.grab().toImage().save(QString::fromStdString((out / (name + ".png")).string()));
    }
};

// A mode: its command, the picture's name, and how many dialogs come before its own (a first-time set-up).
struct mode_window {
    int command;
    const char* picture;
    int before = 0;
};

TEST_F(picture_fixture, EachModesWindowFromTheMenu) {
    const mode_window modes[] = {
        {40005, "normal-game"}, {40052, "rating", 1},    {40120, "challenge"},    {40104, "teaching"},
        {40150, "chara"},       {40155, "ittebattle", 1},   {40214, "tsugimachine"}, {40175, "rokudan"},
        {40154, "tsumebattle"}, {40140, "tsumedojo"},    {40196, "tsumerating"}, {40127, "kouza"},
        {40131, "dojo"},        {40184, "josekitsugi"},  {40191, "meijin-itte"},  {40189, "meijin-tsume"},
        {40203, "level100"},    {40217, "books"},        {40169, "kumoya"},       {40186, "meijin"},
        {40188, "meikyoku"},    {40075, "settings"},
    };
    ASSERT_TRUE(save(*frame, "board"));
    for (const mode_window& mode : modes) {
        QAction* action = frame->MenuAction(mode.command);
        ASSERT_NE(action, nullptr) << mode.picture;
        int seen = 0;
        bool saved = false;
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->property("help_seen").toBool()) return;
            dialog->setProperty("help_seen", true);
            if (seen++ < mode.before) {
                dialog->accept();
                return;
            }
            poll->stop();
            saved = save(*dialog, mode.picture);
            dialog->reject();
        });
        poll->start(50);
        action->trigger();
        settle();
        delete poll;
        EXPECT_TRUE(saved) << mode.picture << ": no window came up";
        EXPECT_EQ(view->Mode(), ViewMode::idle) << mode.picture << ": the mode was left";
    }
}

TEST_F(picture_fixture, TheManualOpensFromTheHelpMenu) {
    frame->MenuAction(40076)->trigger();
    settle();
    HelpWindow* help = CurrentHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(g_boxes.empty()) << "no failure box: " << (g_boxes.empty() ? "" : g_boxes[0].text);
    QTextBrowser* browser = help->Browser();
    EXPECT_TRUE(browser->source().toLocalFile().endsWith("html/index.html"));
    EXPECT_EQ(help->windowTitle().toStdString(), "疾風16 ヘルプ 目次");
    EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8("対局モード")));
    const std::filesystem::path shots = std::filesystem::path(HAYATEBAN_TEST_OUTPUT);
    help->grab().save(QString::fromStdString((shots / "help_manual_contents.png").string()));

    // A link of the contents, resolved against the page as a click resolves it, then back.
    browser->setSource(browser->source().resolved(QUrl("game-modes.html")));
    settle();
    EXPECT_TRUE(browser->source().toLocalFile().endsWith("html/game-modes.html"));
    EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8("女流と七番勝負")));
    EXPECT_TRUE(browser->isBackwardAvailable());
    help->grab().save(QString::fromStdString((shots / "help_manual_modes.png").string()));
    browser->backward();
    settle();
    EXPECT_TRUE(browser->source().toLocalFile().endsWith("html/index.html"));
}

}  // namespace
