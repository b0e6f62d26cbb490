// Printing a record long enough for two pages through the view's print command: the set-up dialog with its
// defaults, the preview in mode 6 with the side windows hidden, the pages written to PDF (kept as
// test-output/print_long.pdf with PNG pages beside it), read back with pdftotext; afterwards mode 0 and the
// side windows back. Also the clipboard export commands of the same view.
#include "analysis/graph_frame.h"
#include "app/app_globals.h"
#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "display/kifu_frame.h"
#include "display/kifu_print_layout.h"
#include "display/kifu_printer.h"
#include "display/pre_print_dialog.h"
#include "platform/file_io.h"
#include "platform/gui/gui_services.h"
#include "records/csa_filter.h"
#include "res/command_table.h"
#include "view_test_env.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// 304 moves: an opening with a bishop exchange, then both kings step back and forth; the first player resigns.
std::string long_record_csa() {
    std::string text = "N+山田 太郎\nN-疾風\nPI\n+\n+7776FU\n-3334FU\n+8822UM\n-3122GI\n";
    for (int i = 0; i < 75; ++i) text += "+5958OU\n-5152OU\n+5859OU\n-5251OU\n";
    return text + "%TORYO\n";
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

struct print_fixture : ::testing::Test {
    view_test_env env;
    screen_size saved_screen = g_screen_size;
    std::unique_ptr<CHayaApp> app;
    std::unique_ptr<CMainFrame> frame;
    CHayaView* view = nullptr;

    void SetUp() override {
        g_screen_size = {1280, 1024};
        env.program.file("original.hjs", 9981628);
        app = std::make_unique<CHayaApp>();
        frame = std::make_unique<CMainFrame>();
        view = frame->View();
        kifu_tree& record = view->Controller()->record();
        kifu_node* shown = nullptr;
        csa_filter filter;
        ASSERT_TRUE(filter.read(long_record_csa(), record, shown)) << filter.error();
        view->Painter().SetKifu(record, &record.root());
    }
    void TearDown() override {
        CHayaView::SetPrintFileForTest("", nullptr);
        frame.reset();
        app.reset();
        g_screen_size = saved_screen;
    }
};

TEST_F(print_fixture, LongRecordPrintsTwoPagesToPdf) {
    const std::string out = HAYATEBAN_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    const std::string pdf = out + "print_long.pdf";
    std::filesystem::remove(pdf);

    // Side windows shown before: the record window and the evaluation graph.
    view->Side().ShowKifuWindow();
    frame->MenuAction(cmd::view_eval_graph)->trigger();
    ASSERT_TRUE(frame->IsCommandChecked(cmd::view_eval_graph));
    ASSERT_TRUE(frame->IsCommandChecked(cmd::view_kifu_window));

    const int last_ply = view->Painter().LastPly();
    ASSERT_EQ(last_ply, 305) << "the result node ends the line";
    bool dialog_seen = false, preview_seen = false;
    std::vector<int> shown_plies;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CPrePrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog_seen = true;
        EXPECT_EQ(view->Mode(), ViewMode::printing);
        EXPECT_EQ(dialog->Choices(), (std::array<int, 3>{1, 154, 306}));  // the start, ply 153, the end
        EXPECT_EQ(dialog->Box(0)->count(), 307);
        // Box 2 chooses move 40 instead; the board is asked to show it.
        dialog->grab().save(QString::fromStdString(out + "pre_print_dialog.png"));
        dialog->Box(1)->setCurrentIndex(41);
        emit dialog->Box(1)->activated(41);
        dialog->accept();
    });
    CHayaView::SetPrintFileForTest(pdf, [&](QPrintPreviewDialog& preview) {
        preview_seen = true;
        EXPECT_EQ(view->Mode(), ViewMode::printing);
        EXPECT_FALSE(view->KifuFrame()->isVisibleTo(frame.get()));
        EXPECT_FALSE(view->EvalGraph()->isVisibleTo(frame.get()));
        preview.resize(900, 1000);
        preview.show();
        pump_until([] { return false; }, 300);
        preview.grab().save(QString::fromStdString(out + "print_preview.png"));
        // The preview's own print: the pages go to the printer, here the PDF file.
        preview.findChild<QPrintPreviewWidget*>()->print();
        preview.accept();
    });
    view->OnCommand(cmd::print_kifu);
    EXPECT_TRUE(dialog_seen);
    EXPECT_TRUE(preview_seen);
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_TRUE(frame->IsCommandChecked(cmd::view_kifu_window));
    EXPECT_TRUE(frame->IsCommandChecked(cmd::view_eval_graph));
    EXPECT_TRUE(view->EvalGraph()->isVisibleTo(frame.get()));
    EXPECT_EQ(view->PrintJob().figure_plies, (std::vector<int>{0, 40, 305}));

    // The pagination: three columns, two pages.
    const PrintState& job = view->PrintJob();
    ASSERT_EQ(job.column_starts.size(), 4u);
    EXPECT_EQ(job.column_starts.back(), 306);
    EXPECT_EQ(job.page_count, 2);

    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string info = run("pdfinfo '" + pdf + "'");
    const std::size_t pages_at = info.find("Pages:");
    ASSERT_NE(pages_at, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + pages_at + 6), job.page_count);
    const std::string text = run("pdftotext '" + pdf + "' -");
    const std::string today = PrintDateNow().substr(0, PrintDateNow().find("日") + 3);
    for (const std::string& want :
         {std::string("棋譜 : ▲山田 太郎 △疾風 (平手) (") + today, std::string("第１図"), std::string("第２図"),
          std::string("(投了図は△５一玉まで)"), std::string("まで、304手で疾風の勝ち"),
          std::string("1/2 ページ"), std::string("2/2 ページ"), std::string("▲５九玉")})
        EXPECT_NE(text.find(want), std::string::npos) << want;
    std::filesystem::remove(out + "print_long-1.png");
    std::filesystem::remove(out + "print_long-2.png");
    run("pdftoppm -r 80 -png '" + pdf + "' '" + out + "print_long'");
    EXPECT_TRUE(std::filesystem::exists(out + "print_long-1.png"));
    EXPECT_TRUE(std::filesystem::exists(out + "print_long-2.png"));
}

TEST_F(print_fixture, ShortRecordWithoutFiguresOnAPdfWriter) {
    // A repetition draw of eight moves, the second player moving first; no figures: the moves stand at the left.
    kifu_tree record;
    kifu_node* shown = nullptr;
    csa_filter filter;
    const std::string moves = "-5152OU\n+5958OU\n-5251OU\n+5859OU\n";
    ASSERT_TRUE(filter.read("N+甲\nN-乙\nPI\n-\n" + moves + moves + "%SENNICHITE\n", record, shown));
    CKifuPrinter pages(record, {}, "");
    EXPECT_EQ(pages.Paginate(), 1);
    EXPECT_EQ(pages.Pagination().column_starts, (std::vector<int>{0, 10}));
    const std::string pdf = std::string(HAYATEBAN_TEST_OUTPUT) + "print_short.pdf";
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setPageSize(QPageSize(QPageSize::A4));
        ASSERT_TRUE(pages.Print(writer));
    }
    const std::string text = run("pdftotext '" + pdf + "' -");
    for (const char* want : {"棋譜 : ▲甲 △乙 (平手) ()", "△５二玉", "まで、8手で千日手", "1/1 ページ"})
        EXPECT_NE(text.find(want), std::string::npos) << want;
    EXPECT_EQ(text.find("図"), std::string::npos);
}

TEST_F(print_fixture, CancelGoesBackToModeZeroAndHidesNothing) {
    view->Side().ShowKifuWindow();
    QTimer::singleShot(0, [&] {
        if (auto* dialog = dynamic_cast<CPrePrintDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    view->OnCommand(cmd::print_kifu);
    EXPECT_EQ(view->Mode(), ViewMode::idle);
    EXPECT_TRUE(view->KifuFrame()->isVisibleTo(frame.get()));
    EXPECT_EQ(view->PrintJob().page_count, -1);
}

TEST_F(print_fixture, ExportCommandsPutTheTextsOnTheClipboard) {
    set_clipboard_text("");
    view->OnCommand(cmd::copy_kifu_text);
    std::string text = clipboard_text();
    EXPECT_EQ(text.rfind("先手: 山田 太郎 / 後手: 疾風\r\n手合割：平手\r\n\r\n▲７六歩△３四歩▲２二角成", 0), 0u) << text;
    view->OnCommand(cmd::copy_game_result);
    EXPECT_EQ(clipboard_text().rfind("<<対局結果>>\r\n", 0), 0u);
    view->OnCommand(cmd::copy_analysis_result);
    EXPECT_EQ(clipboard_text().rfind("<<棋譜解析結果>>\r\n", 0), 0u);
    // During a game too: the record is only changed between commands.
    set_clipboard_text("");
    view->SetMode(ViewMode::game_running);
    view->OnCommand(cmd::copy_kifu_text);
    EXPECT_EQ(clipboard_text().rfind("先手: 山田 太郎 / 後手: 疾風\r\n", 0), 0u);
    view->SetMode(ViewMode::idle);
}

} // namespace
