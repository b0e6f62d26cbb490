#pragma once
// CHayaApp, the application object: start-up as the one running copy, the folders and data-file checks, the
// thinking window, the main frame, idle status text, the Help commands, and the orderly end.
#include "app/debug_dialog.h"
#include "app/instance_server.h"
#include "app/main_frame.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>


class CHayaApp final : public QObject {
public:
    // The one application object; needs the QApplication.
    CHayaApp();
    ~CHayaApp() override;

    // The object while it exists, else null.
    static CHayaApp* Instance();

    // Start-up; true to run the event loop, false to end at once with ExitCode().
    bool InitInstance();
    // The process's exit code when InitInstance returned false: 0 after a silent hand-over to the first copy,
    // 1 after any message that ends start-up.
    int ExitCode() const { return m_exit_code; }
    // Releases the single-instance lock and stops the thinking window; returns 0.
    int ExitInstance();
    // Idle processing: puts the idle status text back into an empty message pane.
    void OnIdle();

    // The Help commands and the About box.
    bool OnCommand(int id);
    bool HandlesCommand(int id) const;
    void OnAppAbout();
    void OnHelpContents();
    void OnWebPage(int id);

    CMainFrame* Frame() const { return m_frame; }

    // The arguments after the program's name as the bytes they are (a file name need not be UTF-8), joined by
    // spaces; main() sets them before InitInstance.
    void SetCommandLine(std::string line) { m_command_line = std::move(line); }
    // Those bytes; Qt's arguments (decoded) when no command line was set (a program object made by a test).
    static std::string CommandLine();

    // Raised by every game start and record change, cleared by a save, an open or the end of a game.
    bool ask_to_save = false;
    std::string idle_status_text;

private:
    // The answer of the first copy to a second copy's request.
    std::int32_t OnInstanceRequest(const copy_data& request);
    void SetUpFolders();

    instance_server m_instance;
    DebugWindowThread m_debug_window;
    QPointer<CMainFrame> m_frame;
    int m_exit_code = 0;
    std::optional<std::string> m_command_line;
};

// The address of a web-page command: [web] shuppan, seihin, joshi_open or net_taisen of "user.ini"; empty (the
// command stays grey) until one is set.
std::string WebPageAddress(int command);
