// The real program started as a separate process, from a copy of it in a scratch program folder (the program
// folder is the executable's folder), with its own runtime and data folders so runs never meet.
#include "app/single_instance.h"
#include "app/startup_checks.h"
#include "platform/file_io.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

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
        const std::string built = HAYATEBAN_APP;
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

    std::string socket_path() const { return root.folder() + "run/Hayateban16.socket"; }

    QProcessEnvironment environment(const char* box_close = "1") const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(root.folder() + "run"));
        env.insert("XDG_DATA_HOME", QString::fromStdString(root.folder() + "data"));
        env.insert("HAYATEBAN_AUTO_CLOSE_MESSAGE_BOXES", box_close);
        // A real display when the tests run under xvfb-run, else the headless one.
        env.insert("QT_QPA_PLATFORM", env.contains("DISPLAY") ? "xcb" : "offscreen");
        return env;
    }

    void start(QProcess& process, const QStringList& args = {}, const char* box_close = "1") const {
        process.setProcessEnvironment(environment(box_close));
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

// A second copy of our own making, on the wire: one request, and its answer unless it is to leave at once.
struct fake_second_copy {
    QLocalSocket socket;
    explicit fake_second_copy(const std::string& path) {
        socket.connectToServer(QString::fromStdString(path));
        socket.waitForConnected(2000);
    }
    std::optional<std::int32_t> ask(std::uint32_t kind, const std::string& data = {}) {
        if (!send(kind, data))
            return std::nullopt;
        std::string answer;
        while (answer.size() < 4 && socket.waitForReadyRead(5000))
            answer += socket.readAll().toStdString();
        return decode_answer(answer);
    }
    bool send(std::uint32_t kind, const std::string& data) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return false;
        std::string request = encode_copy_data(kind, data);
        socket.write(request.data(), static_cast<qint64>(request.size()));
        return socket.waitForBytesWritten(2000);
    }
};

// Waits until the first copy's main window answers a second copy (at most 30 s); false when it never does.
bool wait_for_main_window(const program_copy& program, QProcess& first) {
    for (int i = 0; i < 300 && first.state() == QProcess::Running; ++i) {
        fake_second_copy probe(program.socket_path());
        const std::optional<std::int32_t> found = probe.ask(instance_find);
        if (found && *found == 1)
            return true;
        first.waitForFinished(100);
    }
    return false;
}

TEST(Startup, ASecondCopyThatLeavesWhileABoxIsUpLeavesTheFirstRunning) {
    program_copy program(standard_book_size, true);
    std::string bad_record = program.root.file("broken.kif", 64);  // no record: the reading fails with a box
    QProcess first;
    program.start(first, {}, "1500");  // each box stays up 1.5 s
    ASSERT_TRUE(wait_for_main_window(program, first)) << first.readAllStandardError().toStdString();

    for (const std::string& handed : {bad_record, program.root.folder()}) {
        fake_second_copy second(program.socket_path());
        ASSERT_EQ(second.ask(copy_data_is_idle), 1);
        // The file goes over and the copy leaves without waiting for the answer, as one that gave up does.
        ASSERT_TRUE(second.send(copy_data_command_line, handed + '\0'));
        second.socket.abort();
        // Long enough for the box to come, close, and anything after it to run.
        EXPECT_FALSE(first.waitForFinished(2500)) << first.readAllStandardError().toStdString();
    }
    ASSERT_EQ(first.state(), QProcess::Running);
    fake_second_copy later(program.socket_path());
    EXPECT_EQ(later.ask(instance_find), 1) << "the first copy still answers";

    first.terminate();
    first.waitForFinished(30000);
    std::string err = first.readAllStandardError().toStdString();
    EXPECT_TRUE(contains(err, "message box [読み込み失敗]")) << err;
    EXPECT_TRUE(contains(err, "フォルダは開けません")) << err;
    EXPECT_FALSE(contains(err, "AddressSanitizer")) << err;
}

// Starts the program with one argument as the bytes given: QProcess would hand a QString over as UTF-8.
void start_with_bytes(const program_copy& program, QProcess& process, const std::string& argument) {
    std::string octal;
    for (unsigned char c : argument) {
        char code[8];
        std::snprintf(code, sizeof code, "\\0%03o", c);
        octal += code;
    }
    process.setProcessEnvironment(program.environment());
    process.setProgram("/bin/sh");
    process.setArguments({"-c", "exec \"$0\" \"$(printf '%b' \"$1\")\"", QString::fromStdString(program.exe),
                          QString::fromStdString(octal)});
    process.start();
    ASSERT_TRUE(process.waitForStarted(10000));
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Names in Shift_JIS bytes, as records from Windows archives carry them, reach the reading whole from the command
// line and from a second copy; a box shows such a name with its undecodable bytes escaped.
TEST(Startup, NamesInShiftJisBytesOpenFromTheCommandLineAndASecondCopy) {
    program_copy program(standard_book_size, true);
    const std::string kifu = "\x8A\xFB\x95\x88";  // 棋譜 in Shift_JIS: no UTF-8
    const std::string shown = "\\x8A\\xFB\\x95\\x88";
    const std::string good = program.root.folder() + kifu + ".csa";
    ASSERT_TRUE(write_file_atomic(good, "PI\n+\n+7776FU\n-3334FU\n"));
    // Read, and refused for what it holds: not for a name that finds no file.
    const std::string broken = program.root.folder() + kifu + ".kif";
    ASSERT_TRUE(write_file_atomic(broken, std::string(64, '\0')));
    const std::string folder = program.root.folder() + kifu;
    std::filesystem::create_directory(folder);

    QProcess first;
    start_with_bytes(program, first, good);
    ASSERT_TRUE(wait_for_main_window(program, first)) << first.readAllStandardError().toStdString();
    for (const std::string& handed : {broken, folder, good}) {
        QProcess second;
        start_with_bytes(program, second, handed);
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0) << handed << second.readAllStandardError().toStdString();
        first.waitForFinished(1000);  // the box, if any, comes and closes
    }
    ASSERT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(30000);
    const std::string err = first.readAllStandardError().toStdString();
    EXPECT_FALSE(contains(err, "文字コード")) << err;
    EXPECT_FALSE(contains(err, "見つかりません")) << err;
    // The broken record was read; the folder was found and named; the good record twice opened without a word.
    EXPECT_EQ(count_of(err, "message box [読み込み失敗]"), 2) << err;
    EXPECT_EQ(count_of(err, "読み込みに失敗しました"), 1) << err;
    EXPECT_TRUE(contains(err, "フォルダは開けません\n" + program.root.folder() + shown)) << err;
    EXPECT_FALSE(contains(err, "AddressSanitizer")) << err;
}

// A settings file of gigabytes (sparse: it takes no room) is not read: the program comes up with the defaults,
// says so naming the file, and leaves the file as it was.
TEST(Startup, AnOversizedSettingsFileIsNamedAndLeftAlone) {
    program_copy program(standard_book_size, true);
    const std::filesystem::path ini = program.root.path / "data" / "hayateban16" / "user.ini";
    std::filesystem::create_directories(ini.parent_path());
    ASSERT_TRUE(write_file_atomic(ini.string(), "[graphic]\r\nsize=1\r\n"));
    constexpr std::uintmax_t huge = std::uintmax_t{2} << 30;
    std::filesystem::resize_file(ini, huge);
    QProcess first;
    program.start(first);
    ASSERT_TRUE(wait_for_main_window(program, first)) << first.readAllStandardError().toStdString();
    first.waitForFinished(1000);  // the box comes over the window and closes
    first.terminate();
    first.waitForFinished(30000);
    const std::string err = first.readAllStandardError().toStdString();
    EXPECT_TRUE(contains(err, "message box [疾風] 設定ファイル " + ini.string())) << err;
    EXPECT_EQ(std::filesystem::file_size(ini), huge) << "the file is never written";
}

} // namespace
