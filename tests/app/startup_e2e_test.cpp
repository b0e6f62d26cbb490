// The real program started as a separate process, from a copy of it in a scratch program folder (the program
// folder is the executable's folder), with its own runtime and data folders so runs never meet.
#include "app/startup_checks.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <cstdlib>

namespace {

void qt_core() {
    static int argc = 1;
    static char name[] = "hayateban-e2e";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

struct program_copy {
    scratch_folder root;
    std::string exe;

    // A program folder holding the executable, a standard book of book_size bytes (none when negative) and,
    // when help is set, the help page.
    program_copy(std::int64_t book_size, bool help) {
        qt_core();
        exe = root.folder() + "hayateban";
        std::error_code error;
        // The program is built beside this test.
        std::string built = QCoreApplication::applicationDirPath().toStdString() + "/hayateban";
        std::filesystem::create_hard_link(built, exe, error);
        if (error)
            std::filesystem::copy_file(built, exe);
        if (book_size >= 0)
            root.file("original.hjs", static_cast<std::uintmax_t>(book_size));
        if (help)
            root.file("html/index.html", 20);
        std::filesystem::create_directories(root.path / "run");
        std::filesystem::permissions(root.path / "run", std::filesystem::perms::owner_all);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(root.folder() + "run"));
        env.insert("XDG_DATA_HOME", QString::fromStdString(root.folder() + "data"));
        env.insert("HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES", "1");
        // A real display when the tests run under xvfb-run, else the headless one.
        env.insert("QT_QPA_PLATFORM", env.contains("DISPLAY") ? "xcb" : "offscreen");
        return env;
    }

    void start(QProcess& process, const QStringList& args = {}) const {
        process.setProcessEnvironment(environment());
        process.setProgram(QString::fromStdString(exe));
        process.setArguments(args);
        process.start();
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    struct outcome {
        int code;
        std::string err;
    };
    // Runs the program to its end (at most 60 s) and returns its exit code and standard error.
    outcome run(const QStringList& args = {}) const {
        QProcess process;
        start(process, args);
        bool finished = process.waitForFinished(60000);
        if (!finished) {
            process.kill();
            process.waitForFinished();
            return {-1, "did not end"};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
                process.readAllStandardError().toStdString()};
    }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Startup, AWrongSizedStandardBookStopsStartUp) {
    for (std::int64_t size : {std::int64_t(standard_book_size) - 1, std::int64_t(standard_book_size) + 1}) {
        program_copy program(size, true);
        auto result = program.run();
        EXPECT_EQ(result.code, 1) << size << "\n" << result.err;
        EXPECT_TRUE(contains(result.err, "message box [疾風] ファイル構成が異常です")) << result.err;
        EXPECT_FALSE(contains(result.err, "起動に必要なファイル")) << result.err;
    }
}

TEST(Startup, AMissingStandardBookStopsWithTheRequiredFileText) {
    program_copy program(-1, true);
    auto result = program.run();
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_TRUE(contains(result.err, "起動に必要なファイル(original.hjs)がありません\n再インストールしてください"))
        << result.err;
    EXPECT_FALSE(contains(result.err, "ファイル構成が異常です"));
}

TEST(Startup, MissingHelpOnlyWarnsAndASecondCopyHandsItsFileOver) {
    program_copy program(standard_book_size, false);
    std::string kif = program.root.file("game.kif", 10);
    QProcess first;
    program.start(first);

    // Wait for the first copy to hold the single-instance lock, or a second copy could take it first.
    std::filesystem::path socket = program.root.path / "run" / "Hayateban16.socket";
    for (int i = 0; i < 300 && !std::filesystem::exists(socket); ++i)
        first.waitForFinished(100);
    ASSERT_TRUE(std::filesystem::exists(socket)) << first.readAllStandardError().toStdString();
    // It answers once its main window exists; until then a second copy finds nobody.
    program_copy::outcome second{};
    for (int attempt = 0; attempt < 100; ++attempt) {
        second = program.run({QString::fromStdString(kif)});
        if (second.code == 0 || first.waitForFinished(200))
            break;
    }
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_FALSE(contains(second.err, "message box")) << "a successful hand-over is silent: " << second.err;
    EXPECT_FALSE(first.waitForFinished(100)) << "the first copy keeps running";

    auto bare = program.run();
    EXPECT_EQ(bare.code, 1);
    EXPECT_TRUE(contains(bare.err, "message box [疾風] 二重起動はできません")) << bare.err;

    first.terminate();
    first.waitForFinished(30000);
    std::string err = first.readAllStandardError().toStdString();
    EXPECT_TRUE(contains(err, "ファイル(html/index.html)がありません\n正常に動作しない可能性があります")) << err;
}

} // namespace
