// A game against a remote program in the real window, on a display (xvfb-run), in-process: the window's engine
// plays the first player, a `selfplay --link` process the second over the link set in "serialio", once over
// 127.0.0.1 and once over a socat pseudo-terminal pair. 通常対局 from the menu, the game played to its end; the
// window's record and the peer's agree move for move and in result. Screenshots of the ends go to test-output/.
#include "app/remote_link_controller.h"
#include "game/haya_sio.h"
#include "game/link_referee.h"
#include "link_peer_support.h"
#include "platform/text_encoding.h"
#include "records/csa_filter.h"
#include "records/kaki_kifu_filter.h"
#include "view_game_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace view_game_support;
namespace fs = std::filesystem;

std::vector<std::string> file_lines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The move lines of a CSA record.
std::vector<std::string> csa_moves(const fs::path& path) {
    std::vector<std::string> moves;
    for (const std::string& line : file_lines(path))
        if (line.size() > 1 && (line[0] == '+' || line[0] == '-') && std::isdigit(static_cast<unsigned char>(line[1])))
            moves.push_back(line);
    return moves;
}

// The result of a KIF record: its last numbered line's number and word ("55 投了"), which say who ended it how.
std::string kif_result(const fs::path& path) {
    std::string result;
    for (const std::string& line : file_lines(path)) {
        std::istringstream words(cp932_to_utf8(line));
        int number = 0;
        std::string word;
        if (words >> number >> word)
            result = std::to_string(number) + " " + word;
    }
    return result;
}

struct link_walk_fixture : game_window_fixture {
    fs::path out = fs::path(HAYATEBAN_TEST_OUTPUT);
    QProcess peer;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        fs::create_directories(out);
    }
    void TearDown() override {
        if (peer.state() != QProcess::NotRunning) {
            peer.kill();
            peer.waitForFinished(3000);
        }
        game_window_fixture::TearDown();
        g_link_enabled = false;
    }
    // The window with the link set; its engine (the weakest) plays first, the link second; no sounds, no slides,
    // no review question at the end.
    void make_window(const std::string& serialio) {
        const std::string ini = env.ini();
        for (auto [section, key, value] :
             {std::tuple{"normal", "player0", 0}, {"normal", "player1", 1}, {"normal", "level0", 0}, {"sound", "komaoto", 0},
              {"sound", "aisatsu", 0}, {"graphic", "animation", 0}, {"kifu", "haichaku", 0}})
            ASSERT_TRUE(WriteIniInt(section, key, value, ini));
        ASSERT_TRUE(WriteIniString("normal", "serialio", serialio, ini));
        QSize screen = QGuiApplication::primaryScreen()->size();
        make({screen.width(), screen.height()}, true);
        ASSERT_NE(view->RemoteLink().Session(), nullptr);
        ASSERT_TRUE(view->RemoteLink().Session()->channel().is_open());
    }
    // The peer: our engine, stronger, on the second player's side, one game.
    void start_peer(const std::string& link, const fs::path& folder) {
        peer.setProcessChannelMode(QProcess::MergedChannels);
        peer.start(HAYATEBAN_SELFPLAY, {"-n", "1", "--level", "12", "--time", "300", "--table-entries", "262144",
                                        "--max-moves", "400", "--link", QString::fromStdString(link), "--side",
                                        "second", "--out", QString::fromStdString(folder.string())});
        ASSERT_TRUE(peer.waitForStarted(5000));
    }
    // 通常対局 with the stored settings, played to the end; both records are compared.
    void play_to_the_end(const std::string& name) {
        QElapsedTimer clock;
        clock.start();
        start_game_from_menu();
        ASSERT_EQ(view->Mode(), ViewMode::game_running);
        EXPECT_EQ(view->RemoteLink().Session()->link_side(), SECOND);
        EXPECT_FALSE(frame->MenuAction(40038)->isEnabled()) << "待った is grey while the link is open";
        ASSERT_TRUE(pump_until([&] { return view->Mode() == ViewMode::idle && view->Controller()->record().root().line_end()->kind == node_result; },
                               240000))
            << "the game ends; the peer said: " << peer.readAll().toStdString();
        const int moves = line_moves();
        settle();
        EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((out / (name + ".png")).string())));

        ASSERT_TRUE(pump_until([&] { return peer.state() == QProcess::NotRunning; }, 30000));
        const std::string said = peer.readAll().toStdString();
        EXPECT_EQ(peer.exitCode(), 0) << said;
        const kifu_tree& record = view->Controller()->record();
        const fs::path mine = out / name;
        ASSERT_TRUE(csa_filter().write_file(mine.string() + ".csa", record, nullptr));
        ASSERT_TRUE(kaki_kifu_filter().write_file(mine.string() + ".kif", record, nullptr));
        const std::vector<std::string> ours = csa_moves(mine.string() + ".csa");
        EXPECT_EQ(ours, csa_moves(mine / "game_0001.csa")) << said;
        EXPECT_EQ(static_cast<int>(ours.size()), moves);
        const std::string result = kif_result(mine.string() + ".kif");
        EXPECT_EQ(result, kif_result(mine / "game_0001.kif")) << said;
        EXPECT_NE(result.find(std::to_string(moves + 1) + " "), std::string::npos) << result;
        std::printf("%s: %d moves in %lld ms; the peer: %s", name.c_str(), moves,
                    static_cast<long long>(clock.elapsed()), said.substr(said.rfind("game_0001")).c_str());
    }
};

TEST_F(link_walk_fixture, AGameAgainstAPeerOn127001) {
    const int port = free_port();
    make_window("S:" + std::to_string(port));  // the window listens, the peer connects
    start_peer("S127.0.0.1:" + std::to_string(port), out / "link_walk_tcp");
    ASSERT_TRUE(pump_until([&] { return view->RemoteLink().Session()->channel().peer_ready(); }, 30000));
    play_to_the_end("link_walk_tcp");
}

TEST_F(link_walk_fixture, AGameAgainstAPeerOverASerialPair) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok) << "socat did not make the pair";
    make_window(pty.a);
    start_peer(pty.b, out / "link_walk_pty");
    play_to_the_end("link_walk_pty");
}

}  // namespace
