// The private channel to a child: only a connection that greets first with the token is heard, only one, and
// its loss is reported once.
#include "gui_support/qt_test_app.h"
#include "platform/gui/local_channel.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLocalSocket>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t hello = 7;
constexpr std::uint32_t max_length = 64;

struct channel_fixture : ::testing::Test {
    QApplication& qt = qt_test_app();
    local_channel_server server{hello, max_length};
    int greeted = 0;
    int lost = 0;
    std::vector<frame> received;

    void SetUp() override {
        local_channel_server::handlers h;
        h.greeted = [this] { ++greeted; };
        h.received = [this](const frame& f) { received.push_back(f); };
        h.lost = [this] { ++lost; };
        ASSERT_TRUE(server.listen(h));
    }
    std::unique_ptr<QLocalSocket> connect_and_send(const std::string& bytes) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(server.path());
        EXPECT_TRUE(socket->waitForConnected(5000));
        socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket->flush();
        return socket;
    }
    bool closed(QLocalSocket& socket) {
        return pump_until([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000);
    }
    std::string greeting() const { return encode_frame(hello, server.token().toStdString()); }
};

TEST_F(channel_fixture, FreshPrivateNameAndToken) {
    EXPECT_TRUE(server.path().startsWith(user_runtime_folder()));
    EXPECT_EQ(server.token().size(), 32);
    const QString first_path = server.path();
    const QByteArray first_token = server.token();
    ASSERT_TRUE(server.listen({}));
    EXPECT_NE(server.path(), first_path);
    EXPECT_NE(server.token(), first_token);
    EXPECT_FALSE(QFileInfo(server.path()).permissions() & QFileDevice::ReadOther) << "other users cannot connect";
}

TEST_F(channel_fixture, ConnectionsThatDoNotGreetWithTheTokenAreClosed) {
    struct stranger_case {
        const char* what;
        std::string bytes;
    };
    const stranger_case cases[] = {
        {"wrong token", encode_frame(hello, "0123456789abcdef0123456789abcdef")},
        {"a message before the greeting", encode_frame(99, "data") + greeting()},
        {"a frame over the bound", encode_frame(hello, std::string(max_length + 1, 'x'))},
    };
    for (const stranger_case& c : cases) {
        SCOPED_TRACE(c.what);
        auto socket = connect_and_send(c.bytes);
        EXPECT_TRUE(closed(*socket));
    }
    EXPECT_EQ(greeted, 0);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(lost, 0) << "nobody was greeted, so nobody was lost";
}

TEST_F(channel_fixture, TheGreetedChildIsHeardAloneAndItsLossReportedOnce) {
    auto child = connect_and_send(greeting() + encode_frame(3, "abc"));
    ASSERT_TRUE(pump_until([&] { return received.size() == 1; }));
    EXPECT_EQ(greeted, 1);
    EXPECT_EQ(received[0].kind, 3u);
    EXPECT_EQ(received[0].data, "abc");
    EXPECT_TRUE(server.greeted());

    // A second connection is closed even with the right token.
    auto second = connect_and_send(greeting() + encode_frame(4, "no"));
    EXPECT_TRUE(closed(*second));
    EXPECT_EQ(received.size(), 1u);

    // Frames the other way reach the child.
    ASSERT_TRUE(server.send(encode_frame(5, "to child")));
    std::string buffer;
    frame f;
    ASSERT_TRUE(pump_until([&] {
        buffer += child->readAll().toStdString();
        return decode_frame(buffer, f, max_length) == frame_status::ok;
    }));
    EXPECT_EQ(f.kind, 5u);

    child->disconnectFromServer();
    ASSERT_TRUE(pump_until([&] { return lost == 1; }));
    EXPECT_FALSE(server.greeted());
    EXPECT_FALSE(server.send(encode_frame(5, "gone")));
    pump_until([] { return false; }, 200);
    EXPECT_EQ(lost, 1);
}

}  // namespace
