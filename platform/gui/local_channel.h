#pragma once
// The listening end of a private channel to one child process: a local socket with a fresh random name in the
// user's runtime folder, and a one-time random token. The child is told both (in its environment); a
// connection whose first frame is not the greeting with the token is closed, and so is any connection once a
// child has greeted. Frames as in platform/frames.h, on the GUI thread.
#include "platform/frames.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

// The user's runtime folder ($XDG_RUNTIME_DIR, else a private folder under the temporary folder); made when
// missing.
QString user_runtime_folder();


class local_channel_server final : public QObject {
public:
    struct handlers {
        std::function<void()> greeted;              // the child has greeted with the token
        std::function<void(const frame&)> received; // a frame after the greeting
        std::function<void()> lost;                 // the greeted child's connection has closed
    };

    local_channel_server(std::uint32_t hello_kind, std::uint32_t max_length);
    ~local_channel_server() override;

    // Starts listening on a new name with a new token (closing an earlier channel). False when the socket
    // cannot be made.
    bool listen(handlers h);
    void close();
    QString path() const { return m_path; }
    QByteArray token() const { return m_token; }
    bool greeted() const { return m_peer != nullptr; }
    // Writes a frame's bytes to the greeted child; false when there is none.
    bool send(const std::string& bytes);

private:
    void on_connection();
    void on_ready(QLocalSocket* socket);

    std::uint32_t m_hello_kind;
    std::uint32_t m_max_length;
    QLocalServer m_server;
    QString m_path;
    QByteArray m_token;
    QPointer<QLocalSocket> m_peer;
    handlers m_handlers;
};
