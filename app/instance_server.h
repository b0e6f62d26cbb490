#pragma once
// One running copy per user. The "mutex" is a lock file and the first copy's window is reached through a local
// socket, both in the user's runtime folder ($XDG_RUNTIME_DIR): a second copy talks to the first with the
// requests of single_instance.h.
#include "app/single_instance.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class instance_server final : public QObject {
public:
    using request_handler = std::function<std::int32_t(const copy_data& request)>;

    instance_server();
    ~instance_server() override;

    // Takes the single-instance lock; returns false only when another running copy of this user holds it.
    bool acquire();
    // First copy: starts answering second copies with handler (on the GUI thread). Returns false when the
    // socket cannot be opened (start-up goes on; a later copy then cannot hand over).
    bool listen(request_handler handler);
    // Releases the lock and closes the socket.
    void release();

    // Second copy: connects to the first and returns a sender for HandOverToFirstCopy; the sender answers
    // nothing when there is no first copy to talk to.
    std::function<std::optional<std::int32_t>(std::uint32_t, const std::string&)> connect_to_first_copy();

    // The folder that holds the lock file and the socket.
    static QString runtime_folder();

private:
    void on_connection();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    request_handler m_handler;
};
