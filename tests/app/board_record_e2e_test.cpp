// A record in the real board window (xvfb), in this process: a branched, commented KIF given as on the command
// line opens with its rows; a row click shows its ply; save-as writes a KIF that the record readers take back
// with its variations.
#include "analysis/graph_frame.h"
#include "app/record_files_controller.h"
#include "board_window_fixture.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/user_ini.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/message_box.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>
#include <fstream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The save question answered with the XDG documents folder set to a new folder of the user's, where the save
// dialog starts when no record dialog has been used; gives that folder.
fs::path save_from_documents(CHayaView* view, const std::string& user_folder) {
    const fs::path config = user_folder + "config", documents = user_folder + "書類";
    fs::create_directories(config);
    fs::create_directories(documents);
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
    const QByteArray config_before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    EXPECT_TRUE(view->RecordFiles().AskSaveKifu(""));
    if (config_before.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", config_before);
    return documents;
}

TEST_F(board_fixture, ARecordOpensWalksAndSavesAs) {
    ASSERT_TRUE(WriteIniInt("graphic", "size", 1, env.ini()));
    const std::string path = env.program.folder() + "variations.kif";
    fs::copy_file(std::string(HAYATEBAN_TEST_DATA) + "records/variations.kif", path);
    CHayaView* view = start();
    view->OpenKifuFile(path);  // what the first paint does with a path on the command line
    settle();
    EXPECT_EQ(frame->windowTitle().toStdString(), "variations.kif - 疾風16");
    CKifuFrame* kifu = view->KifuFrame();
    QTreeWidget* list = kifu->MoveList();
    ASSERT_GE(list->topLevelItemCount(), 9);
    EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), " 1:*");
    EXPECT_EQ(list->topLevelItem(list->topLevelItemCount() - 1)->text(1).toStdString(), "投了") << "the file's result row";
    EXPECT_FALSE(app->ask_to_save);

    const QRect row = list->visualItemRect(list->topLevelItem(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.left() + 10, row.center().y()));
    settle();
    EXPECT_EQ(view->Painter().Ply(), 3);
    EXPECT_EQ(kifu->CurrentRow(), 3);
    frame->grab().save(QString::fromStdString(output_path("record-opened-board-ply3.png")));
    kifu->grab().save(QString::fromStdString(output_path("record-opened-rows-ply3.png")));

    // The arrow keys on the board step the record as they do in the record window, board and rows together.
    const struct {
        Qt::Key key;
        int ply;
    } steps[] = {{Qt::Key_Right, 4}, {Qt::Key_Down, 5}, {Qt::Key_Left, 4}, {Qt::Key_Up, 3}};
    for (const auto& step : steps) {
        QTest::keyClick(view, step.key);
        settle();
        EXPECT_EQ(view->Painter().Ply(), step.ply) << step.key;
        EXPECT_EQ(kifu->CurrentRow(), step.ply) << step.key;
    }

    // Save as: the dialog proposes the name without ".kif", with the KIF filter chosen.
    const std::string saved = env.user.folder() + "saved.kif";
    std::string proposed, start_folder, filter, first_head;
    QTimer answer;
    answer.setInterval(50);
    bool answered = false;
    std::vector<std::string> boxes;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.push_back(box->text().toStdString());
            box->accept();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (modal && !dialog) std::fprintf(stderr, "modal: %s\n", modal->metaObject()->className());
        if (!dialog) return;
        // The first look at the dialog records the proposed name, its folder, filter and column heads; every tick
        // then answers until it closes.
        if (!answered && !dialog->selectedFiles().isEmpty()) {
            proposed = fs::path(dialog->selectedFiles().front().toStdString()).filename();
            start_folder = dialog->directory().absolutePath().toStdString();
            filter = dialog->selectedNameFilter().toStdString();
            if (auto* files = dialog->findChild<QTreeView*>("treeView"))
                first_head = files->model()->headerData(0, Qt::Horizontal).toString().toStdString();
        }
        if (answered) return;
        answered = true;
        // Typed into the name box, as a user would, then OK.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(saved));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    answer.start();
    app->ask_to_save = true;
    // No record dialog has been used: the save dialog starts in the user's documents folder (XDG), not in the
    // working folder.
    install_gui_services();  // as the program starts: Qt's own texts in Japanese
    const fs::path documents = save_from_documents(view, env.user.folder());
    answer.stop();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(start_folder, documents.string());
    EXPECT_EQ(filter, "kif ファイル (*.kif)");
    EXPECT_EQ(first_head, "名前") << "Qt's own dialog texts in Japanese";
    EXPECT_EQ(proposed, "variations.kif") << "the name cut before \".kif\", which the default extension puts back";
    EXPECT_FALSE(app->ask_to_save);
    EXPECT_EQ(frame->windowTitle().toStdString(), "saved.kif - 疾風16");
    kifu_tree back;
    kifu_node* shown = nullptr;
    ASSERT_TRUE(kaki_kifu_filter().read_file(saved, back, shown));
    EXPECT_TRUE(back.has_variations());
    int moves = 0;
    for (const kifu_node* n = back.root().next(); n; n = n->next()) moves += n->kind == node_move;
    EXPECT_EQ(moves, kifu->RowCount() - 1);
    // The save dialog's folder opens the next session's record dialogs.
    frame.reset();
    EXPECT_EQ(ReadIniString("kifu", "last_file_dir", "", env.ini()), env.user.folder());
}

// Files that are no record to read whole: each says why in a box, and the record shown before stays.
TEST_F(board_fixture, AFileThatCannotBeReadWholeSaysWhyAndKeepsTheRecord) {
    const std::string record = env.program.folder() + "variations.kif";
    fs::copy_file(std::string(HAYATEBAN_TEST_DATA) + "records/variations.kif", record);
    const std::string fifo = env.user.folder() + "pipe.kif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = env.user.file("huge.kif", 50u << 20);  // sparse: 50 MB long, nothing written
    const std::string link_to_zero = env.user.folder() + "zero.kif";
    fs::create_symlink("/dev/zero", link_to_zero);
    struct {
        std::string path;
        const char* why;
    } cases[] = {
        {fifo, "通常のファイルではありません"},
        {"/dev/zero", "通常のファイルではありません"},
        {link_to_zero, "通常のファイルではありません"},
        {env.user.folder(), "フォルダは開けません"},
        {huge, "ファイルが大きすぎます(16MBまで)"},
        {env.user.folder() + "none.kif", "ファイルが見つかりません"},
        {env.user.folder() + "\xEF\xBF\xBD.kif", "ファイル名の文字コードを読み取れません"},
    };
    CHayaView* view = start();
    view->OpenKifuFile(record);
    settle();
    const int plies = view->Painter().LastPly();
    ASSERT_GT(plies, 0);
    view->OnGotoPly(2, 3);
    app->ask_to_save = true;  // a box before the reading, never the save question

    static std::vector<std::string> boxes;
    set_message_box_handler([](const message_box_request& r) {
        if (boxes.empty() && r.text.find("16MB") != std::string::npos) {
            // The box as the program shows it (a warning box with OK), drawn for a look.
            QMessageBox box(QMessageBox::Warning, QString::fromStdString(r.caption), QString::fromStdString(r.text),
                            QMessageBox::Ok);
            box.show();
            box.grab().save(QString::fromStdString(output_path("record-refused-box.png")));
        }
        boxes.push_back(r.caption + "|" + r.text);
        return IDOK;
    });
    for (const auto& c : cases) {
        boxes.clear();
        view->OpenKifuFile(c.path);
        settle();
        ASSERT_EQ(boxes.size(), 1u) << c.path;
        EXPECT_EQ(boxes[0], std::string("読み込み失敗|") + c.why + "\n" + c.path);
        EXPECT_EQ(frame->windowTitle().toStdString(), "variations.kif - 疾風16") << c.path;
        EXPECT_EQ(view->Painter().LastPly(), plies) << c.path;
        EXPECT_EQ(view->Painter().Ply(), 2) << c.path;
    }
    frame->grab().save(QString::fromStdString(output_path("record-kept-after-refused-files.png")));
    set_message_box_handler(nullptr);
    app->ask_to_save = false;
}

// A record that is read and does not parse changes nothing: the shown record keeps its graph windows.
TEST_F(board_fixture, ARecordThatDoesNotReadLeavesTheShownRecordWithItsGraphs) {
    const std::string record = env.program.folder() + "variations.kif";
    fs::copy_file(std::string(HAYATEBAN_TEST_DATA) + "records/variations.kif", record);
    const std::string broken = env.user.file("broken.kif", 64);  // 64 zero bytes: no record in any format
    CHayaView* view = start();
    view->OpenKifuFile(record);
    settle();
    view->Side().ShowEvalGraph();
    view->Side().ShowAnalysisGraph();
    settle();
    ASSERT_TRUE(view->EvalGraph()->isVisible());
    ASSERT_TRUE(view->AnalysisGraph()->isVisible());
    const int plies = view->Painter().LastPly();

    static std::vector<std::string> boxes;
    boxes.clear();
    set_message_box_handler([](const message_box_request& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    view->OpenKifuFile(broken);
    settle();
    set_message_box_handler(nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{kifu_text_read_failed});
    EXPECT_TRUE(view->EvalGraph()->isVisible());
    EXPECT_TRUE(view->AnalysisGraph()->isVisible());
    EXPECT_EQ(view->Painter().LastPly(), plies);
    EXPECT_EQ(frame->windowTitle().toStdString(), "variations.kif - 疾風16");
    frame->grab().save(QString::fromStdString(output_path("record-kept-with-graphs-after-broken-file.png")));
}

// A record whose file name is Shift_JIS bytes (from an old folder): the save dialog shows U+FFFD for them and
// gives them back so, and the record is saved under the name's own bytes, with the extension the dialog adds.
TEST_F(board_fixture, ARecordNamedInShiftJisIsSavedUnderItsOwnBytes) {
    const std::string name = "\x8A\xFB\x95\x88";  // 棋譜
    const std::string folder = env.program.folder() + "\x8A\xFB/";
    fs::create_directories(folder);
    fs::copy_file(std::string(HAYATEBAN_TEST_DATA) + "records/variations.kif", folder + name + ".kif");
    CHayaView* view = start();
    view->OpenKifuFile(folder + name + ".kif");
    settle();
    ASSERT_GT(view->Painter().LastPly(), 0);
    std::string start_folder;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !start_folder.empty()) return;
        start_folder = dialog->directory().absolutePath().toStdString();
        // The proposed name, cut before its last ".kif", taken as it is.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    answer.start();
    const fs::path documents = save_from_documents(view, env.user.folder());
    answer.stop();
    ASSERT_EQ(start_folder, documents.string());
    const std::string saved = start_folder + "/" + name + ".kif";
    kifu_tree back;
    kifu_node* shown = nullptr;
    EXPECT_TRUE(kaki_kifu_filter().read_file(saved, back, shown)) << "no file " << saved;
    for (const auto& entry : fs::directory_iterator(start_folder))
        EXPECT_EQ(entry.path().filename().string().find("\xEF\xBF\xBD"), std::string::npos) << "a name with U+FFFD";
}

}  // namespace
