// The book commands' file steps on real files: the work book, new, reset, open, copy and merge, the
// questions before edits could be lost, and what each leaves on disk.
#include "analysis/joseki_commands.h"
#include "joseki_test_util.h"

#include <unistd.h>

#include <map>

namespace {

class joseki_commands_test : public book_folder_test {
protected:
    void SetUp() override {
        book_folder_test::SetUp();
        std::filesystem::create_directories(dir_ + "/prog");
        std::filesystem::create_directories(dir_ + "/user");
        folders_ = {dir_ + "/prog/", dir_ + "/user/"};
        session_.folders = folders_;
        // A small standard book with one move, so a copy is told apart from an empty book.
        write_book(folders_.standard_book(), {{"+7776FU", 512}});
        fname_ = folders_.standard_book();
        ASSERT_TRUE(book_.open(fname_, 0));
    }
    void write_book(const std::string& path, const std::vector<std::pair<const char*, int>>& moves,
                    shogiban* at = nullptr) {
        joseki_file b;
        ASSERT_TRUE(b.create(path, 97));
        shogiban& board = at ? *at : board_;
        for (const auto& [csa, w] : moves)
            ASSERT_TRUE(b.add_move(board.key(), {joseki_with_weight(csa_move(board, csa), w), 0}));
        ASSERT_TRUE(b.close());
    }
    // Every file under the scratch folder with its bytes.
    std::map<std::string, bytes> snapshot() const {
        std::map<std::string, bytes> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
            if (e.is_regular_file()) files[e.path().string()] = read_bytes(e.path().string());
        return files;
    }
    // Starts editing the work book and stores a move: the book then has edits not yet kept.
    void edit_unsaved() {
        ASSERT_TRUE(PrepareWorkBook(session_, [] { return true; }, never_asked).done);
        editor_.ShowPosition(board_);
        ASSERT_EQ(editor_.AddBookMove(csa_move(board_, "+2726FU"), board_), 2);
        ASSERT_TRUE(book_.reopen(0));  // editing ended: the journal stays
        editor_.MergeChangeFlags();
    }
    std::vector<int> weights_in(const std::string& path) {
        joseki_file b;
        std::vector<joseki_move_pair> entries;
        EXPECT_TRUE(b.open(path, 0)) << path;
        b.find_moves(board_.key(), entries);
        return weights_of(entries);
    }

    static commit_answer never_asked() {
        ADD_FAILURE() << "asked to keep edits";
        return commit_answer::cancel;
    }

    shogiban board_;
    joseki_file book_;
    joseki_editor editor_{book_};
    std::string fname_;
    book_folders folders_;
    book_session session_{editor_, fname_, {}};
};

TEST_F(joseki_commands_test, editing_the_standard_book_copies_it_to_the_work_book_first) {
    const bytes standard = read_bytes(folders_.standard_book());
    int asked = 0;
    EXPECT_EQ(PrepareWorkBook(session_, [&] { ++asked; return false; }, never_asked).notice.text, "定跡の編集はできません");
    EXPECT_FALSE(file_exists(folders_.work_book()));

    ASSERT_TRUE(PrepareWorkBook(session_, [&] { ++asked; return true; }, never_asked).done);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(fname_, folders_.work_book());
    EXPECT_EQ(book_.path(), folders_.work_book());
    EXPECT_TRUE(book_.is_update());
    editor_.ShowPosition(board_);
    ASSERT_EQ(editor_.AddBookMove(csa_move(board_, "+2726FU"), board_), 2);
    ASSERT_TRUE(editor_.AskCommit([] { return commit_answer::yes; }));
    EXPECT_EQ(weights_in(folders_.work_book()), (std::vector<int>{256, 256}));
    EXPECT_EQ(read_bytes(folders_.standard_book()), standard);

    // Named by another spelling, the standard book still sends editing to the existing work book: no question.
    fname_ = dir_ + "/prog//./original.hjs";
    book_.close();
    ASSERT_TRUE(book_.open(folders_.standard_book(), 0));
    ASSERT_TRUE(PrepareWorkBook(session_, [&] { ++asked; return true; }, never_asked).done);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(book_.path(), folders_.work_book());
    ::symlink(folders_.standard_book().c_str(), (dir_ + "/link.hjs").c_str());
    EXPECT_TRUE(IsStandardBook(dir_ + "/link.hjs", folders_));
    EXPECT_FALSE(IsStandardBook(folders_.work_book(), folders_));
}

// A journal beside the work book that fails its checks: the book in use is read as it stands, and editing is
// refused with the reason; neither file changes.
TEST_F(joseki_commands_test, editing_beside_an_unsound_journal_is_refused_and_changes_nothing) {
    write_book(folders_.work_book(), {{"+2726FU", 300}});
    write_bytes(joseki_journal::path_for(folders_.work_book()), bytes{'N', 'O', 'T', 'O', 'U', 'R', 'S', '!', 0, 0, 0,
                                                                      0, 0, 0, 0, 0, 0, 0, 0, 0});
    fname_ = folders_.work_book();
    book_.close();
    ASSERT_TRUE(book_.open(fname_, 0));
    const auto before = snapshot();
    const book_step step = PrepareWorkBook(session_, [] { return true; }, never_asked);
    EXPECT_FALSE(step.done);
    EXPECT_NE(step.notice.text.find("not a journal of this program"), std::string::npos) << step.notice.text;
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(book_.is_open());
    EXPECT_FALSE(book_.is_update());
}

TEST_F(joseki_commands_test, edits_left_open_are_rolled_back_byte_for_byte_on_no) {
    ASSERT_TRUE(PrepareWorkBook(session_, [] { return true; }, never_asked).done);
    const bytes committed = read_bytes(folders_.work_book());
    editor_.ShowPosition(board_);
    ASSERT_EQ(editor_.AddBookMove(csa_move(board_, "+2726FU"), board_), 2);
    ASSERT_TRUE(editor_.DeleteMove(1));
    ASSERT_TRUE(book_.reopen(0));
    editor_.MergeChangeFlags();
    EXPECT_NE(read_bytes(folders_.work_book()), committed);
    EXPECT_TRUE(editor_.SettleEdits([] { return commit_answer::no; }));
    EXPECT_EQ(read_bytes(folders_.work_book()), committed);
    EXPECT_FALSE(book_.is_update());
    EXPECT_FALSE(editor_.BookChanged());
}

TEST_F(joseki_commands_test, new_copy_and_merge_ask_first_and_cancel_touches_nothing) {
    edit_unsaved();
    write_book(file("other.hjs"), {{"+5756FU", 512}});
    const auto before = snapshot();
    int asked = 0;
    auto cancel = [&] { ++asked; return commit_answer::cancel; };
    EXPECT_FALSE(NewBookFile(session_, 1, file("new.hjs"), cancel).done);
    EXPECT_FALSE(CopyBookFile(session_, file("copy.hjs"), cancel).done);
    book_merge_run merge(session_);
    book_step begun = merge.Begin(folders_.work_book(), file("other.hjs"), file("out.hjs"), 50, cancel);
    EXPECT_FALSE(begun.done);
    EXPECT_TRUE(begun.notice.empty());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(editor_.BookChanged());
    EXPECT_EQ(book_.path(), folders_.work_book());

    // Kept with Yes, the copy holds the edits under a header that counts them.
    ASSERT_TRUE(CopyBookFile(session_, file("copy.hjs"), [] { return commit_answer::yes; }).done);
    EXPECT_EQ(weights_in(file("copy.hjs")), (std::vector<int>{256, 256}));
    joseki_file copy;
    ASSERT_TRUE(copy.open(file("copy.hjs"), 0));
    std::vector<std::string> report;
    EXPECT_TRUE(copy.check(report)) << (report.empty() ? "" : report[0]);
    EXPECT_FALSE(editor_.BookChanged());
}

TEST_F(joseki_commands_test, new_book_refuses_the_standard_book_and_reports_failures) {
    EXPECT_EQ(NewBookFile(session_, 1, dir_ + "/prog/../prog/original.hjs", never_asked).notice.text,
              "original.hjsは上書きできません");
    book_step made = NewBookFile(session_, 0, file("std.hjs"), never_asked);
    EXPECT_TRUE(made.done);
    EXPECT_EQ(made.notice.text, file("std.hjs") + " を疾風標準定跡に初期化しました");
    EXPECT_EQ(made.notice.caption, "初期化終了");
    EXPECT_EQ(read_bytes(file("std.hjs")), read_bytes(folders_.standard_book()));
    made = NewBookFile(session_, 1, file("std.hjs"), never_asked);  // over an existing file
    EXPECT_EQ(made.notice.text, file("std.hjs") + " を空に初期化しました");
    EXPECT_TRUE(weights_in(file("std.hjs")).empty());
    EXPECT_EQ(book_.path(), folders_.standard_book());  // the book in use stays

    made = NewBookFile(session_, 1, dir_ + "/missing/x.hjs", never_asked);
    EXPECT_FALSE(made.done);
    EXPECT_EQ(made.notice.text, "ファイルの書き込みに失敗しました");
    EXPECT_EQ(made.notice.caption, "定跡セーブ失敗");
    EXPECT_TRUE(book_.is_open());
}

TEST_F(joseki_commands_test, reset_empties_or_restores_the_book_in_use) {
    // With the standard book named, standard does nothing and empty is refused.
    EXPECT_TRUE(ResetBookFile(session_, 0).notice.empty());
    EXPECT_EQ(ResetBookFile(session_, 1).notice.text, "original.hjsは上書きできません");
    edit_unsaved();
    ASSERT_TRUE(book_.reopen(1));
    ASSERT_TRUE(ResetBookFile(session_, 1).done);
    EXPECT_TRUE(weights_in(folders_.work_book()).empty());
    EXPECT_TRUE(book_.is_update());
    EXPECT_FALSE(editor_.BookChanged());
    ASSERT_TRUE(ResetBookFile(session_, 0).done);
    EXPECT_EQ(weights_in(folders_.work_book()), (std::vector<int>{512}));
    // A named book that went missing: the work book takes its place.
    fname_ = file("gone.hjs");
    ASSERT_TRUE(ResetBookFile(session_, 1).done);
    EXPECT_EQ(fname_, folders_.work_book());
}

TEST_F(joseki_commands_test, open_copy_and_info) {
    bytes not_a_book(64, 7);
    write_bytes(file("old.dat"), not_a_book);
    book_step opened = OpenBookFile(session_, file("old.dat"));
    EXPECT_FALSE(opened.done);
    EXPECT_EQ(opened.notice.caption, "定跡ファイル破損");
    EXPECT_EQ(book_.path(), folders_.standard_book());
    write_book(file("mine.hjs"), {{"+7776FU", 256}, {"+2726FU", 256}});
    opened = OpenBookFile(session_, file("mine.hjs"));
    ASSERT_TRUE(opened.done);
    EXPECT_EQ(fname_, file("mine.hjs"));
    EXPECT_EQ(opened.notice.text, "定跡ファイル: " + file("mine.hjs") + " \n(2手)を読み込みました\n続けて現在局面から定跡編集を行いますか？");

    const auto before = snapshot();
    book_step copied = CopyBookFile(session_, dir_ + "/./mine.hjs", never_asked);
    EXPECT_EQ(copied.notice.text, "現在使用している定跡ファイルです");
    EXPECT_EQ(snapshot(), before);
    copied = CopyBookFile(session_, file("c.hjs"), never_asked);
    ASSERT_TRUE(copied.done);
    EXPECT_EQ(copied.notice.text, "定跡ファイル: " + file("c.hjs") + " \nに現在の定跡(2手)を書き込みました");
    EXPECT_EQ(book_.path(), file("mine.hjs"));

    struct { const char* path; const char* text; } infos[] = {
        {"/home/u/books/a.hjs", "ファイル名: a.hjs\nパス名: /home/u/books/\n登録手数: 5"},
        {"a.hjs", "ファイル名: a.hjs\nパス名: \n登録手数: 5"},
    };
    for (const auto& c : infos) EXPECT_EQ(BookInfoNotice(c.path, 5).text, c.text);
}

TEST_F(joseki_commands_test, merge_dialog_checks_in_order) {
    write_book(file("a.hjs"), {});
    write_book(file("b.hjs"), {});
    write_book(file("out.hjs"), {});
    struct { const char* name; std::string a, b, out; const char* text; bool done; } cases[] = {
        {"book 1 missing", file("x.hjs"), file("b.hjs"), file("o.hjs"), "定跡1のファイルが存在しません", false},
        {"book 2 missing", file("a.hjs"), file("x.hjs"), file("o.hjs"), "定跡2のファイルが存在しません", false},
        {"same books", file("a.hjs"), file("a.hjs"), file("o.hjs"), "定跡1と定跡2が同一です", false},
        {"no output", file("a.hjs"), file("b.hjs"), "", "結合する定跡のファイル名を指定してください", false},
        {"standard book", file("a.hjs"), file("b.hjs"), dir_ + "/prog//original.hjs", "original.hjsは上書きできません", false},
        {"existing output", file("a.hjs"), file("b.hjs"), file("out.hjs"), "結合後の定跡ファイルが存在しています\n上書きしてよろしいですか？", true},
        {"fine", file("a.hjs"), file("b.hjs"), file("o.hjs"), "", true},
    };
    for (const auto& c : cases) {
        book_step step = CheckMergeInputs(c.a, c.b, c.out, folders_);
        EXPECT_EQ(step.notice.text, c.text) << c.name;
        EXPECT_EQ(step.done, c.done) << c.name;
    }
    EXPECT_EQ(MergeRatioText(0), "100 : 0");
    EXPECT_EQ(MergeRatioText(100), "0 : 100");
    EXPECT_EQ(MergeRatioText(30), "70 : 30");
}

TEST_F(joseki_commands_test, merge_mixes_by_the_slider_and_replaces_the_output_by_rename) {
    write_book(file("a.hjs"), {{"+7776FU", 512}});
    write_book(file("b.hjs"), {{"+7776FU", 256}, {"+2726FU", 256}});
    // v is the slider: book 2's share where both hold the position.
    struct { int v; std::vector<int> weights; } cases[] = {{0, {511, 1}}, {50, {384, 128}}, {100, {256, 256}}};
    write_bytes(file("out.hjs"), bytes(10, 1));  // replaced, never deleted first
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        book_merge_run merge(session_);
        ASSERT_TRUE(merge.Begin(file("a.hjs"), file("b.hjs"), file("out.hjs"), c.v, never_asked).done);
        EXPECT_FALSE(book_.is_open());
        int rc;
        while ((rc = merge.Step()) == 1) {}
        ASSERT_EQ(rc, 0);
        book_step done = merge.Finish();
        ASSERT_TRUE(done.done) << done.notice.text;
        EXPECT_EQ(done.notice.caption, "定跡ファイル結合完了");
        EXPECT_EQ(weights_in(file("out.hjs")), c.weights);
        EXPECT_FALSE(file_exists(file("out.hjs.tmp")));
        ASSERT_TRUE(merge.UseOutput(c.v != 50));
        EXPECT_EQ(book_.path(), c.v == 50 ? fname_ : file("out.hjs"));
        if (c.v != 50) {
            EXPECT_EQ(fname_, file("out.hjs"));
        }
        fname_ = folders_.standard_book();
        ReopenNamedBook(session_);
    }
}

TEST_F(joseki_commands_test, a_cancelled_merge_leaves_the_output_alone_and_a_stale_temp_goes_first) {
    write_book(file("a.hjs"), {{"+7776FU", 512}});
    write_book(file("b.hjs"), {{"+2726FU", 512}});
    write_bytes(file("out.hjs.tmp"), bytes(5, 9));
    const bytes kept(10, 1);
    write_bytes(file("out.hjs"), kept);
    {
        book_merge_run merge(session_);
        ASSERT_TRUE(merge.Begin(file("a.hjs"), file("b.hjs"), file("out.hjs"), 50, never_asked).done);
        EXPECT_FALSE(file_exists(file("out.hjs.tmp")));
        EXPECT_EQ(merge.Cancel().text, "定跡の結合を中断しました");
    }
    EXPECT_EQ(read_bytes(file("out.hjs")), kept);
    EXPECT_FALSE(file_exists(file("out.hjs.tmp")));
    EXPECT_EQ(book_.path(), folders_.standard_book());
    // Only the output and the two inputs are left beside each other.
    std::vector<std::string> names = folder_entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.hjs", "b.hjs", "out.hjs", "prog", "user"}));

    // An input that is not a book: refused, the previous book open again.
    write_bytes(file("bad.hjs"), bytes(30, 0));
    book_merge_run merge(session_);
    EXPECT_EQ(merge.Begin(file("a.hjs"), file("bad.hjs"), file("o2.hjs"), 50, never_asked).notice.text,
              "定跡ファイルの読み込みに失敗しました");
    EXPECT_EQ(book_.path(), folders_.standard_book());
    EXPECT_FALSE(file_exists(file("o2.hjs")));
}

} // namespace
