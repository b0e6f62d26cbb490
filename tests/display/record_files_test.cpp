// The record-file rules: readers by extension, the book-archive test, names, filters and the save loops.
#include "display/record_files.h"

#include "platform/gui/message_box.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Scripted message boxes: each shown box is recorded and answered from the queue (its default when empty).
struct box_script {
    static inline std::deque<int> answers;
    static inline std::vector<std::string> texts;
    static int answer(const message_box_request& r) {
        texts.push_back(r.text);
        if (answers.empty()) return default_answer(r.flags);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

class RecordFiles : public ::testing::Test {
protected:
    void SetUp() override {
        box_script::answers.clear();
        box_script::texts.clear();
        set_message_box_handler(&box_script::answer);
        dir = fs::temp_directory_path() / ("hb_record_files_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        set_message_box_handler(nullptr);
        fs::remove_all(dir);
    }
    std::string copy_fixture(const std::string& fixture, const std::string& name) {
        const fs::path to = dir / name;
        fs::copy_file(std::string(HAYATEBAN_TEST_DATA) + "records/" + fixture, to);
        return to.string();
    }
    fs::path dir;
};

TEST(RecordFileRules, ReadersFollowTheExtension) {
    using F = kifu_format;
    struct reader_case {
        const char* path;
        std::vector<F> readers;
    };
    const std::vector<F> all = {F::csa, F::kif, F::ki2};
    const reader_case cases[] = {
        {"/r/game.KIF", {F::kif}},
        {"/r/game.csa", {F::csa}},
        {"/r/game.Ki2", {F::ki2}},
        {"/r/game.txt", all},
        {"/r/game", all},
        {"/r/archive.TSB", all},
        {"/r/folder.kif/game", all},
        {"game.kif.txt", all},
    };
    for (const reader_case& c : cases) EXPECT_EQ(open_reader_order(c.path), c.readers) << c.path;
}

TEST(RecordFileRules, OnlyAnExactLowerCaseTsbIsABookArchive) {
    EXPECT_TRUE(is_book_archive_path("/b/lessons.tsb"));
    EXPECT_TRUE(is_book_archive_path("a.tsb"));
    EXPECT_FALSE(is_book_archive_path(".tsb"));
    EXPECT_FALSE(is_book_archive_path("/b/lessons.TSB"));
    EXPECT_FALSE(is_book_archive_path("/b/lessons.tsb.kif"));
}

TEST(RecordFileRules, SaveNamesAreCutAtTheLastKifElseTheLastCsa) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.kif.kif", "a.kif"}, {"b.csa", "b"},   {"c.kif.csa", "c"}, {"d.csa.kif", "d.csa"},
        {"plain", "plain"},     {"e.csa.csa", "e.csa"}, {"", ""},
    };
    for (const auto& [name, cut] : cases) EXPECT_EQ(save_default_name(name), cut) << name;
}

TEST(RecordFileRules, TableFiltersBecomeQtFilters) {
    EXPECT_EQ(qt_name_filters(kifu_filter_open),
              "棋譜 (*.csa *.kif *.ki2);;csa ファイル (*.csa);;kif ファイル (*.kif);;ki2 ファイル (*.ki2);;すべてのファイル (*.*)");
    EXPECT_EQ(qt_name_filters(kifu_filter_position), "csa ファイル (*.csa)");
    EXPECT_EQ(qt_name_filters(record_save_format().filter), "kif ファイル (*.kif);;csa ファイル (*.csa)")
        << "KIF is offered first, with or without variations";
    EXPECT_STREQ(record_save_format().default_extension, "kif");
}

TEST(RecordFileRules, PathPieces) {
    EXPECT_EQ(file_name_of("/a/b.c/d.KIF"), "d.KIF");
    EXPECT_EQ(folder_of("/a/b.c/d.KIF"), "/a/b.c/");
    EXPECT_EQ(folder_of("d.kif"), "");
    EXPECT_EQ(lower_extension("/a/b.c/d.KIF"), ".kif");
    EXPECT_EQ(lower_extension("/a/b.c/d"), "");
    EXPECT_EQ(without_carriage_returns("a\r\nb\rc"), "a\nbc");
    EXPECT_EQ(kifu_title("x.kif"), "x.kif - 疾風16");
}

TEST_F(RecordFiles, KifTextNamedCsaFailsAndOtherNamesTryEveryReader) {
    kifu_tree tree;
    kifu_node* shown = nullptr;
    EXPECT_EQ(read_record_for_open(copy_fixture("variations.kif", "kif_text.csa"), tree, shown), kifu_format::none);
    EXPECT_EQ(read_record_for_open(copy_fixture("variations.kif", "upper.KIF"), tree, shown), kifu_format::kif);
    EXPECT_EQ(read_record_for_open(copy_fixture("variations.kif", "kif_text.txt"), tree, shown), kifu_format::kif);
    EXPECT_EQ(read_record_for_open(copy_fixture("game.ki2", "no_extension"), tree, shown), kifu_format::ki2);
    EXPECT_EQ(read_record_for_open(copy_fixture("game.csa", "book.TSB"), tree, shown), kifu_format::csa);
    EXPECT_EQ(read_record_for_open((dir / "missing.kif").string(), tree, shown), kifu_format::none);
}

// A fake window: dialog answers from a list of paths ("" = Cancel), saves recorded (or written for real).
struct fake_ui {
    std::deque<std::string> paths;
    std::vector<std::string> dialog_names;
    std::vector<std::pair<std::string, kifu_format>> saved;
    std::function<bool(const std::string&, kifu_format)> writer;
    record_save_ui ui() {
        return {[this](const std::string& name, const std::string&, const char*, const std::string&,
                       std::string& out) {
                    dialog_names.push_back(name);
                    if (paths.empty() || paths.front().empty()) {
                        if (!paths.empty()) paths.pop_front();
                        return false;
                    }
                    out = paths.front();
                    paths.pop_front();
                    return true;
                },
                [this](const std::string& path, kifu_format format) {
                    saved.emplace_back(path, format);
                    return writer ? writer(path, format) : true;
                }};
    }
};

TEST_F(RecordFiles, AnsweringNoDiscardsWithoutSaving) {
    fake_ui ui;
    record_save_state state{"old.kif", "", true, ""};
    box_script::answers = {IDNO};
    EXPECT_TRUE(ask_save_kifu(kifu_text_ask_save, false, ui.ui(), state));
    EXPECT_FALSE(state.ask_to_save);
    EXPECT_TRUE(ui.dialog_names.empty());
    EXPECT_EQ(box_script::texts, std::vector<std::string>{kifu_text_ask_save});
}

TEST_F(RecordFiles, CancellingTheQuestionOrTheDialogKeepsTheRecord) {
    fake_ui ui;
    record_save_state state{"old.kif", "", true, ""};
    box_script::answers = {IDCANCEL};
    EXPECT_FALSE(ask_save_kifu(kifu_text_ask_save, false, ui.ui(), state));
    box_script::answers = {IDYES};
    ui.paths = {""};
    EXPECT_FALSE(ask_save_kifu(kifu_text_ask_save, false, ui.ui(), state));
    EXPECT_TRUE(state.ask_to_save);
    EXPECT_TRUE(ui.saved.empty());
}

TEST_F(RecordFiles, CsaWithVariationsAsksAndCancelReopensTheDialog) {
    fake_ui ui;
    record_save_state state{"game.kif.kif", "", true, ""};
    box_script::answers = {IDCANCEL, IDOK};
    ui.paths = {"/s/a.csa", "/s/b.CSA"};
    EXPECT_TRUE(ask_save_kifu("", true, ui.ui(), state));
    ASSERT_EQ(ui.saved.size(), 1u);
    EXPECT_EQ(ui.saved[0].first, "/s/b.CSA");
    EXPECT_EQ(ui.saved[0].second, kifu_format::csa);
    EXPECT_EQ(box_script::texts, (std::vector<std::string>{kifu_text_csa_variations, kifu_text_csa_variations}));
    EXPECT_EQ(ui.dialog_names, (std::vector<std::string>{"game.kif", "game.kif"}));
    EXPECT_EQ(state.record_name, "b.CSA");
    EXPECT_EQ(state.title, "b.CSA - 疾風16");
    EXPECT_EQ(state.last_folder, "/s/");
    EXPECT_FALSE(state.ask_to_save);
}

TEST_F(RecordFiles, CsaWithoutVariationsDoesNotAskAndUnknownExtensionsReopen) {
    fake_ui ui;
    record_save_state state{"", "", true, ""};
    ui.paths = {"/s/a.txt", "/s/a.csa"};
    EXPECT_TRUE(ask_save_kifu("", false, ui.ui(), state));
    EXPECT_EQ(box_script::texts, std::vector<std::string>{kifu_text_unknown_format});
    ASSERT_EQ(ui.saved.size(), 1u);
    EXPECT_EQ(ui.saved[0].second, kifu_format::csa);
}

TEST_F(RecordFiles, AFailedSaveShowsText2LeavesNoFileAndKeepsTheFlag) {
    // The "folder" is a plain file: nothing can be written below it, whoever runs the test.
    const fs::path blocker = dir / "not_a_folder";
    std::ofstream(blocker) << "x";
    kifu_tree tree;
    fake_ui ui;
    ui.writer = [&](const std::string& path, kifu_format) { return kaki_kifu_filter().write_file(path, tree, &tree.root()); };
    ui.paths = {(blocker / "game.kif").string()};
    record_save_state state{"game.kif", "", true, "old title"};
    box_script::answers = {IDYES};
    EXPECT_FALSE(ask_save_kifu(kifu_text_ask_save, false, ui.ui(), state));
    EXPECT_EQ(box_script::texts, (std::vector<std::string>{kifu_text_ask_save, kifu_text_save_failed}));
    EXPECT_TRUE(state.ask_to_save);
    EXPECT_EQ(state.title, "old title");
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path());
    EXPECT_EQ(left, std::vector<fs::path>{blocker});
}

TEST_F(RecordFiles, APositionSaveKeepsNameTitleAndFlag) {
    fake_ui ui;
    ui.paths = {"/s/p.kif", "/s/p.csa"};
    record_save_state state{"game.kif", "", true, "game.kif - 疾風16"};
    EXPECT_TRUE(save_position_loop(ui.ui(), state));
    EXPECT_EQ(box_script::texts, std::vector<std::string>{kifu_text_unknown_format});
    EXPECT_EQ(ui.saved.back().first, "/s/p.csa");
    EXPECT_EQ(state.record_name, "game.kif");
    EXPECT_EQ(state.title, "game.kif - 疾風16");
    EXPECT_TRUE(state.ask_to_save);
}

}  // namespace
