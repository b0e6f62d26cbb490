// A stand-in for the story program in tests: started by the view like the real one (its edition's switch as
// the one argument, the socket name and token in its environment), it runs the script named by
// HAYATEBAN_FAKE_STORY_SCRIPT, one command a line, and appends what it does and receives to the file named by
// HAYATEBAN_FAKE_STORY_LOG.
//   hello | hello-wrong            greet with the token (or a wrong one)
//   block L0 L1 MINUTES TITLE N0 N1 the game block: levels, minutes for both, title and names
//   problem NUMBER ATTEMPT         UM_STORY_PROBLEM
//   end                            UM_STORY_END
//   result                         wait for UM_STORY_RESULT and log "result W L"
//   picture                        log "picture WxH" of the clipboard's image (saved to
//                                  HAYATEBAN_FAKE_STORY_PICTURE when set)
//   intruder                       a second process greets with a wrong token; logs "intruder refused" when
//                                  its connection is closed, "intruder heard" otherwise
//   sleep MS | hang | exit
#include "game/story_game_block.h"
#include "game/story_messages.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void log_line(const std::string& line) {
    const std::string path = env("HAYATEBAN_FAKE_STORY_LOG");
    if (!path.empty()) std::ofstream(path, std::ios::app) << line << '\n';
}

bool send(QLocalSocket& socket, const std::string& bytes) {
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return socket.waitForBytesWritten(5000);
}

// Waits for the next frame; false when the connection closed or nothing came within the time.
bool next_frame(QLocalSocket& socket, std::string& buffer, frame& out, int ms) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (decode_frame(buffer, out, story_frame_max) == frame_status::ok) return true;
        if (clock.elapsed() > ms || socket.state() != QLocalSocket::ConnectedState) return false;
        if (socket.waitForReadyRead(100)) {
            const QByteArray bytes = socket.readAll();
            buffer.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
    }
}

// The second process: greets with a wrong token and tries to end story mode.
int run_intruder() {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(env(story_socket_variable)));
    if (!socket.waitForConnected(5000)) {
        log_line("intruder could not connect");
        return 0;
    }
    send(socket, encode_frame(story_frame_hello, "not-the-token"));
    send(socket, encode_story_message(UM_STORY_END, 0, 0));
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QLocalSocket::ConnectedState && clock.elapsed() < 5000) socket.waitForDisconnected(100);
    log_line(socket.state() == QLocalSocket::ConnectedState ? "intruder heard" : "intruder refused");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--intruder") return run_intruder();
    log_line("switch " + std::string(argc > 1 ? argv[1] : ""));
    log_line("pid " + std::to_string(getpid()));

    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(env(story_socket_variable)));
    if (!socket.waitForConnected(5000)) {
        log_line("no connection");
        return 1;
    }
    std::ifstream script(env("HAYATEBAN_FAKE_STORY_SCRIPT"));
    std::string buffer;
    for (std::string line; std::getline(script, line);) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "hello" || command == "hello-wrong") {
            send(socket, encode_frame(story_frame_hello, command == "hello" ? env(story_token_variable) : "wrong"));
        } else if (command == "block") {
            StoryGameBlock block;
            int minutes = -1;
            in >> block.players[0].level >> block.players[1].level >> minutes >> block.title >> block.players[0].name >>
                block.players[1].name;
            for (StoryPlayerEntry& e : block.players) {
                e.minutes = minutes;
                e.byoyomi = 30;
            }
            send(socket, encode_frame(story_frame_game_block, EncodeStoryGameBlock(block)));
        } else if (command == "problem") {
            int number = 0, attempt = 0;
            in >> number >> attempt;
            send(socket, encode_story_message(UM_STORY_PROBLEM, number, attempt));
        } else if (command == "end") {
            send(socket, encode_story_message(UM_STORY_END, 0, 0));
        } else if (command == "result") {
            frame f;
            std::optional<story_message> m;
            while (next_frame(socket, buffer, f, 120000))
                if ((m = decode_story_message(f)) && m->msg == UM_STORY_RESULT) break;
            log_line(m ? "result " + std::to_string(m->wparam) + " " + std::to_string(m->lparam) : "no result");
        } else if (command == "picture") {
            const QImage image = QGuiApplication::clipboard()->image();
            log_line("picture " + std::to_string(image.width()) + "x" + std::to_string(image.height()));
            if (!env("HAYATEBAN_FAKE_STORY_PICTURE").empty())
                image.save(QString::fromStdString(env("HAYATEBAN_FAKE_STORY_PICTURE")));
        } else if (command == "intruder") {
            QProcess::execute(QCoreApplication::applicationFilePath(), {"--intruder"});
        } else if (command == "sleep") {
            int ms = 0;
            in >> ms;
            QThread::msleep(static_cast<unsigned long>(ms));
        } else if (command == "hang") {
            log_line("hanging");
            QThread::sleep(600);
        } else if (command == "exit") {
            break;
        }
        log_line("did " + command);
    }
    socket.disconnectFromServer();
    return 0;
}
