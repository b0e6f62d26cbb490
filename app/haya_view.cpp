#include "app/haya_view.h"

#include "app/app_globals.h"
#include "app/debug_dialog.h"
#include "app/main_frame.h"
#include "app/single_instance.h"
#include "platform/folders.h"
#include "platform/gui/gui_services.h"
#include "res/command_table.h"

#include <QCoreApplication>

namespace {

// The commands of EnableMenuSet, in the order the modes switch them.
constexpr int menu_set[] = {
    57601, 57603, 40051, 40011, 40005, 40104, 40097, 40052, 40150, 40155, 40154, 40120, 40140,
    40189, 40191, 40175, 40203, 40196, 40214, 40040, 40074, 40110, 40063, 40028, 40018, 40019,
    40020, 40021, 40022, 40023, 40024, 40025, 40026, 40027, 40086, 40087, 40089, 40090, 40091,
    40092, 40093, 40122, 40131, 40127, 40128, 40129, 40130, 40184, 40190,
};

// The buttons of SetToolbarIndeterminate.
constexpr int toolbar_set[] = {57601, 57603, 40051, 40034, 40035, 40086, 40087, 40089, 40090, 40091, 40092, 40093};

const char* turn_pane_text(int handicap, bool first_player_to_move) {
    static const char* const texts[] = {"　先手番", "　後手番", "　下手番", "　上手番"};
    return texts[(handicap != 0 ? 2 : 0) + (first_player_to_move ? 0 : 1)];
}

bool g_first_paint_done = false;

} // namespace

CHayaView::CHayaView(CMainFrame* frame)
    : QWidget(frame), m_frame(frame),
      m_binding(this, [this](unsigned m, wparam_t w, lparam_t l) { return OnMessage(m, w, l); }) {
    setAutoFillBackground(true);
    setAcceptDrops(false); // the frame takes the drops
}

CHayaView::~CHayaView() = default;

lresult_t CHayaView::OnMessage(unsigned msg, wparam_t wparam, lparam_t lparam) {
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(static_cast<int>(wparam)) ? 1 : 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_COPYDATA:
        return OnCopyData(reinterpret_cast<const copy_data_message*>(lparam));
    default:
        return 0;
    }
}

bool CHayaView::HandlesCommand(int id) const {
    return id == cmd::app_exit || id == cmd::view_think_window;
}

bool CHayaView::OnCommand(int id) {
    switch (id) {
    case cmd::app_exit:
        send_message(handle(), WM_CLOSE);
        return true;
    case cmd::view_think_window:
        ToggleThinkWindow();
        return true;
    default:
        return false;
    }
}

void CHayaView::OnClose() {
    // The frame's close handler decides.
    if (m_frame)
        m_frame->close();
}

void CHayaView::ToggleThinkWindow() {
    // The menu mark is the only record of whether the window should be visible.
    bool shown = m_frame && m_frame->IsCommandChecked(cmd::view_think_window);
    if (m_frame)
        m_frame->CheckCommand(cmd::view_think_window, !shown);
    if (CDebugDialog* dialog = GetDebugWindow())
        dialog->setVisible(!shown);
}

lresult_t CHayaView::OnCopyData(const copy_data_message* data) {
    if (!data)
        return 0;
    switch (data->kind) {
    case copy_data_is_idle:
        return m_mode == 0 ? 1 : 0;
    case copy_data_command_line: {
        if (m_mode != 0 || !data->data)
            return 0;
        // The text ends at its terminating zero (or at the end of the block when the zero is missing).
        const char* text = static_cast<const char*>(data->data);
        std::string path(text, data->size);
        path = path.substr(0, path.find('\0'));
        path = StripCommandLineQuotes(path);
        if (FileExists(path))
            OpenKifuFile(path);
        return 1;
    }
    default:
        return 0;
    }
}

void CHayaView::OpenKifuFile(const std::string& path) {
    m_last_opened = path;
}

bool CHayaView::CanClose() {
    return m_mode == 0;
}

void CHayaView::EnableMenuSet(bool enabled) {
    if (!m_frame)
        return;
    for (int id : menu_set)
        m_frame->EnableCommand(id, enabled);
}

void CHayaView::SetToolbarIndeterminate(bool indeterminate) {
    if (!m_frame)
        return;
    for (int id : toolbar_set)
        m_frame->SetButtonIndeterminate(id, indeterminate);
}

void CHayaView::UpdateTurnPane() {
    // Until the board exists the position is the even start with the first player to move.
    if (m_frame)
        m_frame->SetPaneText(turn_pane_id, turn_pane_text(0, true));
}

void CHayaView::SetStatusText(const std::string& text) {
    if (m_frame)
        m_frame->SetMessageText(text);
    SetIdleStatusText(text);
}

void CHayaView::CopyTextToClipboard(const std::string& text) {
    set_clipboard_text(text);
}

void CHayaView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // A record named on the command line is opened at the first paint of the process.
    if (!g_first_paint_done) {
        g_first_paint_done = true;
        QStringList args = QCoreApplication::arguments();
        args.removeFirst();
        std::string line = StripCommandLineQuotes(args.join(' ').toStdString());
        if (!line.empty() && FileExists(line))
            OpenKifuFile(line);
    }
}
