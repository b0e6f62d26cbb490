#pragma once
// The remote link over TCP: a client of "<host>:<port>", or a listener that takes one peer (":<port>" on
// 127.0.0.1, ":<port>:<address>" on that address). Nothing blocks while polling: Qt's event loop (or the
// tool's pump) moves the bytes, and the view's clock timer reads them.
#include <memory>
#include <string>

#include "game/haya_sio.h"

class QTcpServer;
class QTcpSocket;

class HayaSock final : public HayaSio {
public:
    HayaSock();
    ~HayaSock() override;

    // Starts connecting (or listening); true when that started. A failure is logged and reported.
    bool open(const std::string& address) override;
    void close() override;
    // Sends the line once the connection stands (waiting for it at most kSendWaitMs); 0 when the link is
    // closed, no peer is there, or the peer has gone.
    int send_line(const std::string& text) override;
    bool peer_ready() override;

    // How long a send waits for the connection and for its bytes to leave.
    static constexpr int kSendWaitMs = 3000;

private:
    void read_available() override;
    // Takes a waiting peer (refusing any further one); the connected socket or null.
    QTcpSocket* Peer();

    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<QTcpSocket> socket_;
    bool listening_ = false;
};
