#include "app/haya_sock.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/debug_log.h"

HayaSock::HayaSock() = default;

HayaSock::~HayaSock() { close(); }

bool HayaSock::open(const std::string& address) {
    close();
    ClearReceived();
    failed_ = false;
    option_ = 0;
    std::string host;
    int port = 0;
    if (!ParseSockAddress(address, host, port, listening_)) {
        Fail("open", "設定 serialio の「" + address + "」は <ホスト>:<ポート>、:<ポート>、:<ポート>:<アドレス> のどの形でもありません");
        return false;
    }
    if (listening_) {
        const QHostAddress where(QString::fromStdString(host));
        // A null address would listen on every interface: only the address the user wrote is taken.
        if (where.isNull()) {
            Fail("listen", "「" + host + "」は IP アドレスではありません（待ち受けるアドレスは数字で書いてください）");
            return false;
        }
        server_ = std::make_unique<QTcpServer>();
        if (!server_->listen(where, static_cast<quint16>(port))) {
            const std::string why = server_->errorString().toStdString();
            server_.reset();
            Fail("listen", "ポート " + std::to_string(port) + " で接続を待ち受けられませんでした（" + why + "）");
            return false;
        }
        server_->setMaxPendingConnections(1);
        // The peer is taken at once, so that its socket's buffer is bounded before it reads anything.
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { Peer(); });
    } else {
        socket_ = std::make_unique<QTcpSocket>();
        // Unread bytes stay with the system beyond this, so a peer that floods holds no more memory here.
        socket_->setReadBufferSize(static_cast<qint64>(kDeviceBuffer));
        socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
        if (socket_->state() == QAbstractSocket::UnconnectedState) {
            const std::string why = socket_->errorString().toStdString();
            socket_.reset();
            Fail("connect", host + ":" + std::to_string(port) + " に接続できませんでした（" + why + "）");
            return false;
        }
    }
    open_ = true;
    return true;
}

void HayaSock::close() {
    if (socket_) socket_->abort();
    socket_.reset();
    if (server_) server_->close();
    server_.reset();
    open_ = false;
}

QTcpSocket* HayaSock::Peer() {
    if (server_) {
        while (server_->hasPendingConnections()) {
            QTcpSocket* s = server_->nextPendingConnection();
            if (!socket_) {
                s->setParent(nullptr);
                s->setReadBufferSize(static_cast<qint64>(kDeviceBuffer));
                socket_.reset(s);
                DebugLog() << "link: a peer connected from " << s->peerAddress().toString().toStdString()
                           << std::endl;
            } else {
                DebugLog() << "link: refused a second peer from " << s->peerAddress().toString().toStdString()
                           << std::endl;
                s->abort();
                s->deleteLater();
            }
        }
    }
    return socket_.get();
}

bool HayaSock::peer_ready() {
    if (!open_) return false;
    QTcpSocket* s = Peer();
    return s != nullptr && s->state() == QAbstractSocket::ConnectedState;
}

void HayaSock::read_available() {
    QTcpSocket* s = Peer();
    if (s == nullptr) return;
    char block[kReadBlock];
    const qint64 n = s->bytesAvailable() > 0 ? s->read(block, sizeof block) : 0;
    if (n > 0) Received(std::string_view(block, static_cast<std::size_t>(n)));
    // A refused connect and a peer that went both leave the socket unconnected; what it sent stays readable.
    if (s->state() == QAbstractSocket::UnconnectedState && s->bytesAvailable() == 0) {
        const bool closed_by_peer = s->error() == QAbstractSocket::RemoteHostClosedError;
        Fail("link", closed_by_peer ? PeerClosedText() : "相手との通信が途絶えました（" + s->errorString().toStdString() + "）");
    }
}

int HayaSock::send_line(const std::string& text) {
    if (!open_) return 0;
    QElapsedTimer waited;
    waited.start();
    QTcpSocket* s = Peer();
    if (s == nullptr && server_) {
        if (server_->waitForNewConnection(kSendWaitMs)) s = Peer();
        if (s == nullptr) {
            DebugLog() << "link: no peer has connected" << std::endl;
            return 0;
        }
    }
    if (s->state() != QAbstractSocket::ConnectedState &&
        !s->waitForConnected(static_cast<int>(std::max<qint64>(0, kSendWaitMs - waited.elapsed())))) {
        Fail("connect", "相手に接続できませんでした（" + s->errorString().toStdString() + "）");
        return 0;
    }
    const std::string data = text + "\n";
    if (s->write(data.data(), static_cast<qint64>(data.size())) != static_cast<qint64>(data.size())) {
        Fail("send", "相手に送信できませんでした（" + s->errorString().toStdString() + "）");
        return 0;
    }
    while (s->bytesToWrite() > 0 && waited.elapsed() < kSendWaitMs)
        if (!s->waitForBytesWritten(static_cast<int>(kSendWaitMs - waited.elapsed()))) break;
    if (s->state() != QAbstractSocket::ConnectedState) {
        Fail("send", PeerClosedText());
        return 0;
    }
    return static_cast<int>(data.size());
}
