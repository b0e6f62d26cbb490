// The link's channels on real sockets (127.0.0.1 only) and on a socat pseudo-terminal pair.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <string>
#include <vector>

#include "app/haya_sock.h"
#include "app/link_setup.h"
#include "app/serial_link.h"
#include "game/link_referee.h"
#include "gui_support/qt_test_app.h"
#include "link_peer_support.h"
#include "platform/debug_log.h"

namespace {

// Polls until a line comes (the event loop running meanwhile); empty when none came in time.
std::string next_line(HayaSio& sio, int ms = 5000) {
    std::string line;
    pump_until([&] { return sio.poll() > 0 || sio.line_ready(); }, ms);
    if (sio.line_ready()) sio.take_line(line);
    return line;
}

std::string read_peer_line(QTcpSocket& peer) {
    pump_until([&] { return peer.canReadLine(); });
    return peer.readLine().toStdString();
}

bool log_holds(const std::string& text) {
    std::lock_guard lock(debug_log_mutex());
    return debug_log_state().buffer.find(text) != std::string::npos;
}

class LinkChannel : public ::testing::Test {
protected:
    void SetUp() override { qt_test_app(); }

    // Connects sock to a listener on 127.0.0.1 (failures go to reports); the peer's socket, or null.
    QTcpSocket* Connect(QTcpServer& server, HayaSock& sock, std::vector<std::string>& reports) {
        if (!server.listen(QHostAddress::LocalHost, 0)) return nullptr;
        sock.SetFailureReport([&reports](const std::string& text) { reports.push_back(text); });
        if (!sock.open("127.0.0.1:" + std::to_string(server.serverPort())) ||
            !pump_until([&] { return server.hasPendingConnections(); }))
            return nullptr;
        QTcpSocket* peer = server.nextPendingConnection();
        return pump_until([&] { return sock.peer_ready(); }) ? peer : nullptr;
    }
};

TEST_F(LinkChannel, ClientExchangesLinesAndReportsThePeersCloseOnce) {
    QTcpServer server;
    HayaSock sock;
    std::vector<std::string> reports;
    QTcpSocket* peer = Connect(server, sock, reports);
    ASSERT_NE(peer, nullptr);

    // Two lines and a partial one in one block: both lines come, the third once its end arrives.
    peer->write("+7776FU\r\n-3334FU\n%TO");
    peer->flush();
    EXPECT_EQ(next_line(sock), "+7776FU");
    EXPECT_EQ(next_line(sock), "-3334FU");
    EXPECT_EQ(next_line(sock, 300), "");
    peer->write("RYO\n");
    EXPECT_EQ(next_line(sock), "%TORYO");

    EXPECT_EQ(sock.send_line("+2726FU"), 8);
    EXPECT_EQ(read_peer_line(*peer), "+2726FU\n");

    // The peer goes after a last line: the line is still read, the close reported once, sends fail.
    peer->write("%CHUDAN\n");
    peer->flush();
    peer->disconnectFromHost();
    EXPECT_EQ(next_line(sock), "%CHUDAN");
    ASSERT_TRUE(pump_until([&] {
        sock.poll();
        return !sock.is_open();
    }));
    EXPECT_EQ(sock.send_line("+2625FU"), 0);
    sock.poll();
    EXPECT_EQ(reports, std::vector<std::string>{HayaSio::PeerClosedText()});
}

// A peer that streams without line feeds: the link stops at the first line over the limit and says why; the
// channel holds no more than that line meanwhile.
TEST_F(LinkChannel, APeerStreamingWithoutLineFeedsIsCutOffAtTheLineLimit) {
    QTcpServer server;
    HayaSock sock;
    std::vector<std::string> reports;
    QTcpSocket* peer = Connect(server, sock, reports);
    ASSERT_NE(peer, nullptr);
    const std::string stream(32 << 20, 'x');
    peer->write(stream.data(), static_cast<qint64>(stream.size()));
    std::size_t most = 0;
    ASSERT_TRUE(pump_until([&] {
        sock.poll();
        most = std::max(most, sock.Held());
        return !sock.is_open();
    }));
    EXPECT_EQ(reports, std::vector<std::string>{HayaSio::OverlongText()});
    EXPECT_LE(most, LinkLineFramer::kMaxLine + HayaSio::kReadBlock);
}

TEST_F(LinkChannel, ARefusedConnectIsReportedOnceWithTheSystemsText) {
    HayaSock sock;
    std::vector<std::string> reports;
    sock.SetFailureReport([&](const std::string& text) { reports.push_back(text); });
    sock.open("127.0.0.1:" + std::to_string(free_port()));
    pump_until([&] {
        sock.poll();
        return !sock.is_open();
    });
    EXPECT_FALSE(sock.is_open());
    EXPECT_EQ(sock.send_line("+7776FU"), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("refused"), std::string::npos) << reports[0];
}

TEST_F(LinkChannel, ListenerTakesOnePeerAndRefusesASecond) {
    const int port = free_port();
    HayaSock sock;
    ASSERT_TRUE(sock.open(":" + std::to_string(port) + ":127.0.0.1"));
    EXPECT_FALSE(sock.peer_ready());
    QTcpSocket first, second;
    first.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(pump_until([&] { return sock.peer_ready(); }));
    second.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    pump_until([&] { return second.state() == QAbstractSocket::ConnectedState; }, 2000);
    sock.poll();
    EXPECT_TRUE(pump_until([&] {
        sock.poll();
        return second.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_TRUE(log_holds("link: refused a second peer"));

    first.write("-8384FU\n");
    EXPECT_EQ(next_line(sock), "-8384FU");
    EXPECT_EQ(sock.send_line("+7776FU"), 8);
    EXPECT_EQ(read_peer_line(first), "+7776FU\n");
    EXPECT_TRUE(sock.is_open());
}

TEST_F(LinkChannel, AListenerListensOnlyWhereItIsTold) {
    HayaSock sock;
    int reports = 0;
    sock.SetFailureReport([&](const std::string&) { ++reports; });
    // A host name is no listening address: listening on every interface instead would be a surprise.
    EXPECT_FALSE(sock.open(":" + std::to_string(free_port()) + ":localhost"));
    EXPECT_FALSE(sock.open("127.0.0.1:99999"));
    EXPECT_EQ(reports, 2);
    EXPECT_FALSE(sock.is_open());
    EXPECT_EQ(sock.send_line("+7776FU"), 0);
}

TEST_F(LinkChannel, TheSettingChoosesTheChannelAndAFailureLeavesTheProgramUp) {
    std::vector<std::string> reports;
    auto report = [&](const std::string& text) { reports.push_back(text); };
    EXPECT_EQ(OpenLinkFromSetting("0", report), nullptr);
    EXPECT_FALSE(g_link_enabled);

    ClearDebugLog();
    const char* const refused[] = {"", "/dev/hayateban-no-such-port", "COM1", "2147483647", "Shost-without-port",
                                   "S:1:localhost"};
    for (const char* setting : refused) {
        std::unique_ptr<LinkSession> link = OpenLinkFromSetting(setting, report);
        ASSERT_NE(link, nullptr) << setting;
        EXPECT_TRUE(g_link_enabled);
        EXPECT_FALSE(link->channel().is_open()) << setting;
        EXPECT_EQ(SendLinkCommand(link->channel(), "%TORYO"), 0);
    }
    ASSERT_EQ(reports.size(), std::size(refused));
    EXPECT_TRUE(log_holds("open /dev/hayateban-no-such-port\r\nopen失敗"));
    // The user reads these in a message box: Japanese, naming what was wrong.
    EXPECT_EQ(reports[3], "設定 serialio の「2147483647」はシリアルポートを指していません（1 以上の番号か、デバイスのパスを書いてください）");
    for (const std::string& text : reports) EXPECT_TRUE(text.find("ませ") != std::string::npos) << text;
    reports.clear();

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<LinkSession> tcp = OpenLinkFromSetting("S127.0.0.1:" + std::to_string(server.serverPort()), report);
    ASSERT_NE(tcp, nullptr);
    EXPECT_TRUE(pump_until([&] { return tcp->channel().peer_ready(); }));
    EXPECT_TRUE(reports.empty());
    g_link_enabled = false;
}

TEST_F(LinkChannel, SerialLinesBothWaysOverAPseudoTerminalPair) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok) << "socat did not make the pair";
    Serial left, right;
    ASSERT_TRUE(left.open(pty.a));
    ASSERT_TRUE(right.open(pty.b));
    EXPECT_EQ(left.send_line("+7776FU"), 8);
    EXPECT_EQ(next_line(right), "+7776FU");
    EXPECT_EQ(right.send_line("-3334FU"), 8);
    right.send_line("%TORYO");
    EXPECT_EQ(next_line(left), "-3334FU");
    EXPECT_EQ(next_line(left), "%TORYO");
    // The byte pause of the option.
    left.set_option(2);
    EXPECT_EQ(left.send_line("+2726FU"), 8);
    EXPECT_EQ(next_line(right), "+2726FU");
}

}  // namespace
