// The settings sheet "各種設定" offscreen: its pages and controls, the settings command's cancel and accept
// paths, and a screenshot of every page in the build's test-output/ folder.
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "app/settei_sheet.h"
#include "game/kento_table.h"
#include "game/levels.h"
#include "game/user_ini.h"
#include "gui_support/qt_test_app.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace {

// The choice is made at compile time, so the same tests run either through qt_display_test_app or
// through qt_test_app. Screenshot names include the platform name, which keeps the pictures of
// different platforms apart.
QApplication& sheet_test_app() {
#ifdef HAYATEBAN_ON_DISPLAY
    return qt_display_test_app();
#else
    return qt_test_app();
#endif
}

// Members initialise in declaration order: the application exists before any widget, and the
// scratch folder before ini, which is built from its path. The constructor then redirects the user
// folder, so a sheet made in a test body or a view made by a derived fixture reads its settings
// from there.
struct sheet_fixture : ::testing::Test {
    QApplication& qt = sheet_test_app();
    scratch_folder user;
    std::string ini = user.folder() + "user.ini";

    sheet_fixture() { SetUserFolderForTest(user.folder()); }
    ~sheet_fixture() override { SetUserFolderForTest(""); }

    static QWidget* page(CSetteiPropertySheet& sheet, int index) { return sheet.Tabs()->widget(index); }
    template <class W>
    static W* control(CSetteiPropertySheet& sheet, int page_index, int id) {
        // Controls are found by object name, which is the numeric id in decimal. The search stays
        // within one page because an id can occur on two: 1159 is on both page 2 and page 3.
        W* w = page(sheet, page_index)->findChild<W*>(QString::number(id));
        // A failed lookup is recorded with its page and id but still returns null, so this message
        // appears ahead of any trouble in the caller.
        EXPECT_NE(w, nullptr) << "page " << page_index << " control " << id;
        return w;
    }
    static std::string file_text(const std::string& path) {
        std::string text;
        read_whole_file(path, text);
        return text;
    }
    static void press(CSetteiPropertySheet& sheet, QDialogButtonBox::StandardButton which) {
        // Clicking the real button sends the test through the sheet's own signal wiring instead of
        // calling accept or reject directly.
        sheet.findChild<QDialogButtonBox*>()->button(which)->click();
    }
};

TEST_F(sheet_fixture, EveryPageOpensWithItsControlsAndAScreenshot) {
    // The argument is the processor count, which bounds the thread list: 4 gives the automatic
    // entry followed by 1 to 4.
    CSetteiPropertySheet sheet(4);
    sheet.show();
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("各種設定"));
    ASSERT_EQ(sheet.Tabs()->count(), 4);
    QStringList captions;
    for (int i = 0; i < 4; ++i)
        captions << sheet.Tabs()->tabText(i);
    EXPECT_EQ(captions.join(' '), QStringLiteral("思考 サウンド 画面 棋譜"));
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 0);
    EXPECT_EQ(sheet.findChild<QDialogButtonBox*>()->buttons().size(), 2) << "OK and Cancel, no Apply";

    auto* hint = control<QComboBox>(sheet, 0, 1074);
    // The list starts at level 2 and ends at level 36, hence 36 - 2 + 1 = 35 entries, with the
    // list index two below the level.
    ASSERT_EQ(hint->count(), 35);
    EXPECT_EQ(hint->itemText(0).toStdString(), LevelName(2));
    EXPECT_EQ(hint->itemText(34).toStdString(), LevelName(36));
    EXPECT_EQ(hint->currentIndex(), 29);
    EXPECT_EQ(control<QComboBox>(sheet, 0, 1079)->currentText(), QStringLiteral("30秒"));
    EXPECT_EQ(control<QComboBox>(sheet, 0, 1080)->currentText(), QStringLiteral("60秒")) << "詰みチェック's limit";
    QStringList threads;
    auto* thread_combo = control<QComboBox>(sheet, 0, 1078);
    for (int i = 0; i < thread_combo->count(); ++i)
        threads << thread_combo->itemText(i);
    EXPECT_EQ(threads.join(' '), QStringLiteral("自動検出 １ ２ ３ ４")) << "four processors";
    EXPECT_EQ(control<QLineEdit>(sheet, 0, 1252)->maxLength(), 3);
    auto* joseki = control<QLineEdit>(sheet, 0, 1252);
    EXPECT_EQ(joseki->text(), QStringLiteral("40"));
    joseki->clear();
    // insert() is validated like typed input, which setText() is not. The text is three UTF-16
    // units, one for the letter and two for the emoji, so it fits the limit of 3 and only its
    // content can cause the refusal. The whole insertion is dropped, including the storable
    // letter.
    joseki->insert(QStringLiteral("ａ😀"));
    EXPECT_EQ(joseki->text(), QString()) << "a character user.ini cannot hold is refused";
    // Four characters go in and the limit of 3 cuts the last, leaving a mix of kanji and a digit:
    // the box does not insist on numbers.
    joseki->insert(QStringLiteral("五十1x"));
    EXPECT_EQ(joseki->text(), QStringLiteral("五十1")) << "any storable text, three characters";

    auto* font = control<QComboBox>(sheet, 2, 1054);
    // The sizes run from 9 to 16, so an index is the size minus 9; index 7 is 16.
    ASSERT_EQ(font->count(), 8);
    EXPECT_EQ(font->itemText(0), QStringLiteral("9"));
    EXPECT_EQ(font->itemText(7), QStringLiteral("16"));
    EXPECT_EQ(control<QComboBox>(sheet, 2, 1067)->itemText(3), QStringLiteral("水無瀬書　洋平作　根杢"));
    EXPECT_EQ(control<QSlider>(sheet, 3, 1083)->value(), 50);

    const std::filesystem::path out = HAYATEBAN_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    for (int i = 0; i < 4; ++i) {
        sheet.Tabs()->setCurrentIndex(i);
        // The page just selected gets its pending layout and paint events handled before it is
        // grabbed.
        QApplication::processEvents();
        const QImage shot = sheet.grab().toImage();
        const std::string name = "settei_sheet_" + QApplication::platformName().toStdString() + "_page" +
                                 std::to_string(i + 1) + ".png";
        EXPECT_TRUE(shot.save(QString::fromStdString((out / name).string())));
        EXPECT_GT(shot.width(), 300);
    }
    sheet.hide();
}

TEST_F(sheet_fixture, SoundPageShowsOnlyThePictureOfTheChosenVoice) {
    CSetteiPropertySheet sheet(4);
    sheet.show();
    // isVisible() is true only if every ancestor is visible too, so the sheet must be shown and
    // the sound page current before shown() can report a picture.
    sheet.Tabs()->setCurrentIndex(1);
    const auto shown = [&] {
        QStringList ids;
        for (int id : {1100, 1101, 1102, 1103, 1104, 1105, 1106, 1108, 1109})
            if (control<QLabel>(sheet, 1, id)->isVisible())
                ids << QString::number(id);
        return ids.join(' ');
    };
    EXPECT_EQ(shown(), QStringLiteral("1108"));
    control<QComboBox>(sheet, 1, 1089)->setCurrentIndex(1);
    EXPECT_EQ(shown(), QStringLiteral("1109"));
    const QImage picture = control<QLabel>(sheet, 1, 1109)->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    // The two sample points need a picture of at least 45 by 96 pixels.
    EXPECT_NE(picture.pixel(44, 50), picture.pixel(5, 95)) << "a face on a plain ground";
    EXPECT_NE(DrawVoicePicture(0).toImage(), DrawVoicePicture(1).toImage());
    std::filesystem::create_directories(HAYATEBAN_TEST_OUTPUT);
    // The macro is joined to the next literal by the preprocessor's string concatenation, so it
    // must be a string literal and end with a path separator for the file to land in the folder.
    EXPECT_TRUE(sheet.grab().save(QStringLiteral(HAYATEBAN_TEST_OUTPUT "settei_sheet_") +
                                  QApplication::platformName() + QStringLiteral("_second_voice.png")));
    sheet.reject();
}

// Hidden switches and values that name no entry of their list are stored as they were, through an accept.
TEST_F(sheet_fixture, HiddenControlsAndUnlistedValuesKeepTheirValues) {
    // The file has to exist before the sheet is built, because the constructor loads it. hint=35
    // is one past the last index, 34, of the 35-entry list, and 1234 is one character longer than
    // its edit box allows.
    ASSERT_TRUE(write_file_atomic(ini, "[kifu]\r\nregcsa=1\r\nbunki=0\r\n[dojo]\r\nreplayskip=1\r\n"
                                       "[computer]\r\nhint=35\r\nsearch_parallel_num=-2\r\njoseki_max=1234\r\n"
                                       "[sound]\r\nvoice_byou=2\r\n"
                                       "[graphic]\r\ndansuji=2\r\n"));
    CSetteiPropertySheet sheet(4);
    sheet.show();
    // isHidden() looks at the control's own state. isVisible() would be false for everything here,
    // since page 3 is not the current tab.
    EXPECT_TRUE(control<QCheckBox>(sheet, 3, 1099)->isHidden());
    EXPECT_TRUE(control<QCheckBox>(sheet, 3, 1159)->isHidden());
    EXPECT_FALSE(control<QCheckBox>(sheet, 2, 1159)->isHidden()) << "the lesson arrows of the screen page";
    EXPECT_EQ(control<QComboBox>(sheet, 0, 1074)->currentIndex(), -1);
    // This is the one real edit, turning bunki from 0 to 1. It shows that the accept stores
    // changes while the odd values around it survive.
    control<QCheckBox>(sheet, 3, 1098)->setChecked(true);
    press(sheet, QDialogButtonBox::Ok);
    const SetteiSettings& s = sheet.Settings();
    EXPECT_EQ(s.saigen.regcsa, 1);
    EXPECT_EQ(s.saigen.replayskip, 1);
    EXPECT_EQ(s.saigen.bunki, 1);
    EXPECT_EQ(s.computer.hint, 35);
    // The level lookup reports -1 for the unlisted value, yet hint itself stays 35.
    EXPECT_EQ(s.computer.LevelSetting(), -1);
    EXPECT_EQ(s.computer.search_parallel_num, -2);
    EXPECT_EQ(s.computer.joseki_max(), "1234") << "not cut to the box's three characters";
    EXPECT_EQ(s.graphic.dansuji, 2);
    // Unlike the other unlisted values, this one is replaced on the way in: 2 becomes 0.
    EXPECT_EQ(s.sound.voice_byou, 0) << "an unknown voice is the first one";
}

TEST_F(sheet_fixture, ThreadCountBeyondTheMachineOpensAsAutomatic) {
    ASSERT_TRUE(write_file_atomic(ini, "[computer]\r\nsearch_parallel_num=3\r\n"));
    CSetteiPropertySheet small(2);
    // Three threads exceed two processors, so the value becomes 0, the automatic choice, without
    // the sheet being shown. The file is left alone, which is why the four-processor sheet below
    // still finds 3.
    EXPECT_EQ(small.Settings().computer.search_parallel_num, 0);
    CSetteiPropertySheet large(4);
    large.show();
    EXPECT_EQ(control<QComboBox>(large, 0, 1078)->currentText(), QStringLiteral("３"));
    large.hide();
}

TEST_F(sheet_fixture, ClearingTheLearningStoreAsksFirst) {
    CSetteiPropertySheet sheet(4);
    // Being static, these can be used by the handler without a capture. They outlive the test
    // body, so the list is cleared before use.
    static std::vector<std::string> asked;
    static int answer;
    asked.clear();
    set_message_box_handler([](const message_box_request& r) {
        asked.push_back(r.caption + ":" + r.text);
        // The low four bits of the flags hold the button set, and the mask drops icon and other
        // bits. Only a yes/no question gets the prepared answer; a plain notice gets IDOK.
        return (r.flags & 0xf) == MB_YESNO ? answer : IDOK;
    });
    int cleared = 0;
    // The clearer counts its calls and returns true each time, so the sheet sees a successful
    // clearing.
    sheet.ComputerPage().SetLearningClearer([&] { return ++cleared > 0; });
    auto* button = control<QPushButton>(sheet, 0, 1075);
    answer = IDNO;
    button->click();
    EXPECT_EQ(cleared, 0);
    answer = IDYES;
    button->click();
    EXPECT_EQ(cleared, 1);
    // The handler is process-wide, so it is removed before the ASSERT below, which could leave the
    // test early.
    set_message_box_handler(nullptr);
    // The three boxes are the question answered No, the question answered Yes, and the notice that
    // follows the clearing.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1], "選択:今までの学習内容を消去します\nよろしいですか？");
    EXPECT_EQ(asked[2], std::string(app_title) + ":学習内容を消去しました");
}

// The settings command against a real view: the sheet is driven from inside its modal run.
struct command_fixture : sheet_fixture {
    // The comma operator lets a static call run as a member initialiser, and the stored true
    // carries no meaning. The field must stay above frame, since members are built in declaration
    // order. 1 << 16 is 65536 entries.
    bool small_engine = (CHayaView::SetEngineTableEntries(1 << 16), true); // before the view builds its engine
    CHayaApp app;
    CMainFrame frame;
    CHayaView& view = *frame.View();
    std::vector<std::string> asked;

    command_fixture() {
        // Recorders take the place of the hooks, so asked lists which steps the command requested
        // and in what order.
        auto& hooks = view.SettingsHooks();
        hooks.set_candidate_count = [this](int n) { asked.push_back("candidates " + std::to_string(n)); };
        hooks.relayout = [this] { asked.push_back("relayout"); };
        hooks.reload = [this](int size) { asked.push_back("reload " + std::to_string(size)); };
        hooks.redraw = [this] { asked.push_back("redraw"); };
    }
    // Runs the command; `edit` changes the open sheet, then OK or Cancel is pressed.
    void run(const std::function<void(CSetteiPropertySheet&)>& edit, QDialogButtonBox::StandardButton button) {
        CSetteiPropertySheet& sheet = view.Sheet();
        bool edited = false;
        // OnSettings() blocks until the sheet closes, so the edit has to come from a timer that
        // fires inside its event loop. Until the sheet is visible, poll re-arms itself every 10
        // ms. It captures locals by reference, which holds because run() does not return before
        // the modal run ends.
        std::function<void()> poll = [&] {
            if (!sheet.isVisible()) {
                QTimer::singleShot(10, poll);
                return;
            }
            edit(sheet);
            edited = true;
            press(sheet, button);
        };
        QTimer::singleShot(0, poll);
        view.OnSettings();
        EXPECT_TRUE(edited);
    }
};

TEST_F(command_fixture, CancelAfterChangesLeavesFileAndSettingsAsBefore) {
    const std::string stored = "; kept\r\n[graphic]\r\nsize=1\r\nmoji=2\r\nkfontsize=3\r\n[normal]\r\nserialio=0\r\n"
                               "[computer]\r\nlearn=0\r\nkento=5\r\n[sound]\r\nvoice=1\r\n";
    ASSERT_TRUE(write_file_atomic(ini, stored));
    // The view loaded the pages when it was created; take the file written here.
    view.Sheet().LoadSettings();
    // The first save of the command adds the keys that were missing; from then on the file holds the settings.
    ASSERT_TRUE(view.Sheet().SaveSettings());
    const std::string before = file_text(ini);
    // Saving must merge into the file: a section that the sheet's pages do not write has to come
    // through unchanged.
    ASSERT_NE(before.find("[normal]\r\nserialio=0\r\n"), std::string::npos);

    run(
        [](CSetteiPropertySheet& sheet) {
            control<QCheckBox>(sheet, 0, 1072)->setChecked(true);
            control<QComboBox>(sheet, 0, 1079)->setCurrentIndex(3);
            control<QLineEdit>(sheet, 0, 1252)->setText("7");
            // setText() clears the modified flag, so it is set again to make the box look as if
            // the user had typed in it.
            control<QLineEdit>(sheet, 0, 1252)->setModified(true);
            control<QComboBox>(sheet, 1, 1089)->setCurrentIndex(0);
            control<QComboBox>(sheet, 2, 1067)->setCurrentIndex(4);
            control<QComboBox>(sheet, 2, 1054)->setCurrentIndex(7);
            control<QSlider>(sheet, 3, 1083)->setValue(0);
        },
        QDialogButtonBox::Cancel);
    // The comparison covers the whole text, so an added key or a changed comment line would also
    // fail.
    EXPECT_EQ(file_text(ini), before);
    const SetteiSettings& s = view.Sheet().Settings();
    EXPECT_EQ(s.computer.learn, 0);
    // The time limit, the 40 and the speed of 50 below are not in the stored text; they are
    // defaults that cancel must bring back as well.
    EXPECT_EQ(s.computer.max_search_time, 0);
    EXPECT_EQ(s.computer.joseki_max(), "40");
    EXPECT_EQ(s.sound.voice, 1);
    EXPECT_EQ(s.graphic.moji, 2);
    EXPECT_EQ(s.graphic.kfontsize, 3);
    EXPECT_EQ(s.saigen.speed, 50);
    // Even an OK without edits requests a candidate count and a redraw, so an empty list shows
    // that cancel skips the apply step altogether. The message is evaluated only on failure, when
    // front() has an element.
    EXPECT_TRUE(asked.empty()) << asked.front();
}

TEST_F(command_fixture, AcceptAppliesCandidatesAndRedoesTheBoardAsFarAsNeeded) {
    ASSERT_TRUE(write_file_atomic(ini, "[graphic]\r\nsize=1\r\n[computer]\r\nkento=5\r\n"));
    view.Sheet().LoadSettings();
    kento_table& table = kento_table::instance();
    {
        // The lock covers only the planting of four record lines and is released before the
        // command runs. The matching check at the end expects the accept to have reset them to 0.
        std::lock_guard lock(table.lock);
        table.record.line_count = 4;
    }
    // kento=5 is a list index that stands for 6 candidates. A font size change asks for a
    // relayout; a new board size or a coordinates change asks for a reload with the current size,
    // which replaces the relayout even if the font changed too.
    const struct {
        const char* what;
        std::function<void(CSetteiPropertySheet&)> edit;
        std::vector<std::string> asked;
    } cases[] = {
        {"nothing", [](CSetteiPropertySheet&) {}, {"candidates 6", "redraw"}},
        {"shadows only", [](CSetteiPropertySheet& s) { control<QCheckBox>(s, 2, 1158)->setChecked(false); },
         {"candidates 6", "redraw"}},
        {"font size alone", [](CSetteiPropertySheet& s) { control<QComboBox>(s, 2, 1054)->setCurrentIndex(4); },
         {"candidates 6", "relayout", "redraw"}},
        {"font and size",
         [](CSetteiPropertySheet& s) {
             control<QComboBox>(s, 2, 1054)->setCurrentIndex(1);
             control<QComboBox>(s, 2, 1052)->setCurrentIndex(3);
         },
         {"candidates 6", "reload 3", "redraw"}},
        {"coordinates", [](CSetteiPropertySheet& s) { control<QCheckBox>(s, 2, 1071)->setChecked(false); },
         {"candidates 6", "reload 3", "redraw"}},
    };
    // The cases build on each other, since every OK keeps its settings for the next run. That is
    // why the coordinates case reloads with size 3, chosen one case earlier, and why the order of
    // the table matters.
    for (const auto& c : cases) {
        asked.clear();
        run(c.edit, QDialogButtonBox::Ok);
        EXPECT_EQ(asked, c.asked) << c.what;
    }
    EXPECT_EQ(table.candidate_count(), 6);
    {
        std::lock_guard lock(table.lock);
        EXPECT_EQ(table.record.line_count, 0);
    }
    // The file holds the sum of all the runs: size and font from the fourth case, coordinates from
    // the fifth, shadows from the second.
    EXPECT_EQ(ReadIniInt("graphic", "size", -1, ini), 3);
    EXPECT_EQ(ReadIniInt("graphic", "kfontsize", -1, ini), 1);
    EXPECT_EQ(ReadIniInt("graphic", "dansuji", -1, ini), 0);
    EXPECT_EQ(ReadIniInt("graphic", "komakage", -1, ini), 0);
    // The table is a singleton that outlives this test, so the wanted count is set back from 6 for
    // whatever runs next in the process.
    table.wanted_count = 4;
}

} // namespace
