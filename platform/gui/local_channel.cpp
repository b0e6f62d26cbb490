/*
 * Runs the listening side of a local socket on which one connection at a time can become the peer.
 * listen() picks a random name and token; on_connection() gives each incoming socket its own
 * buffer and cuts frames from it, and a first frame that is the greeting with the token makes that
 * socket m_peer. Later frames go to the received handler, and send() writes back to the same
 * socket. A bad frame or a disconnect of the peer calls lost, while close() by itself does not.
 */
#include "platform/gui/local_channel.h"

#include <QDir>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <array>
#include <memory>

namespace {

// Each random byte becomes two hex digits: 16 bytes give a token of 32 characters, 8 bytes a name
// part of 16.
QByteArray random_hex(int bytes) {
    QByteArray raw(bytes, '\0');
    QRandomGenerator* rng = QRandomGenerator::system();
    for (char& c : raw) c = static_cast<char>(rng->bounded(256));
    return raw.toHex();
}

}  // namespace

QString user_runtime_folder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath() + "/hayateban-" + qEnvironmentVariable("USER", "default");
    QDir().mkpath(folder);
    return folder;
}

local_channel_server::local_channel_server(std::uint32_t hello_kind, std::uint32_t max_length)
    : m_hello_kind(hello_kind), m_max_length(max_length) {
    connect(&m_server, &QLocalServer::newConnection, this, &local_channel_server::on_connection);
}

local_channel_server::~local_channel_server() { close(); }

bool local_channel_server::listen(handlers h) {
    close();
    m_handlers = std::move(h);
    m_token = random_hex(16);
    m_path = user_runtime_folder() + "/hayateban-" + QString::fromLatin1(random_hex(8)) + ".socket";
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_path)) return true;
    m_path.clear();
    return false;
}

void local_channel_server::close() {
    if (m_peer) {
        // m_peer is cleared and the signals are cut before abort(), which can emit disconnected
        // and would otherwise lead to a call of lost. deleteLater() lets close() run from inside
        // the socket's own readyRead handler.
        QLocalSocket* peer = m_peer;
        m_peer = nullptr;
        peer->disconnect(this);
        peer->abort();
        peer->deleteLater();
    }
    if (m_server.isListening()) m_server.close();
    m_token.clear();
}

bool local_channel_server::send(const std::string& bytes) {
    if (!m_peer || m_peer->state() != QLocalSocket::ConnectedState) return false;
    m_peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
    m_peer->flush();
    return true;
}

void local_channel_server::on_connection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // One child only: once it has greeted, nobody else is heard.
        if (m_peer) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Held by the lambda, so a frame that arrives in pieces is kept between readyRead signals.
        auto buffer = std::make_shared<std::string>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            const QByteArray bytes = socket->readAll();
            buffer->append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            for (;;) {
                frame f;
                const frame_status status = decode_frame(*buffer, f, m_max_length);
                if (status == frame_status::incomplete) return;
                const bool is_peer = socket == m_peer;
                if (!is_peer) {
                    const bool good = status == frame_status::ok && f.kind == m_hello_kind && !m_token.isEmpty() &&
                                      !m_peer && f.data == m_token.toStdString();
                    if (!good) {
                        socket->disconnect(this);
                        socket->abort();
                        socket->deleteLater();
                        return;
                    }
                    m_peer = socket;
                    if (m_handlers.greeted) m_handlers.greeted();
                    if (socket != m_peer) return;  // the handler closed the channel
                    // Frames that came in together with the greeting are handled in this same
                    // pass, since no further readyRead need follow for them.
                    continue;
                }
                if (status == frame_status::bad) {
                    // close() cuts this socket's signals, so lost is called once here and not
                    // again by the disconnected handler.
                    close();
                    if (m_handlers.lost) m_handlers.lost();
                    return;
                }
                if (m_handlers.received) m_handlers.received(f);
                if (socket != m_peer) return;  // the handler closed the channel
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (socket != m_peer) {
                socket->deleteLater();
                return;
            }
            m_peer = nullptr;
            socket->deleteLater();
            if (m_handlers.lost) m_handlers.lost();
        });
    }
}
