#pragma once
// The main window's bars as the modes see them: the menu items and toolbar buttons by command id, with their
// enabled, checked and indeterminate states, and the status bar's panes. The frame builds the widgets and hands
// them over; whether a command has a handler at all is the frame's to say.
#include <QAction>
#include <QLabel>

#include <functional>
#include <map>
#include <string>

class FrameBars {
public:
    // `handles` says whether some part handles a command now; an unhandled command stays grey.
    explicit FrameBars(std::function<bool(int id)> handles) : m_handles(std::move(handles)) {}

    // The frame's widgets, as it builds its menus, toolbar and status bar.
    void AddMenuItem(int id, QAction* action) { m_commands[id].menu = action; }
    void AddButton(int id, QAction* button);
    void SetMessagePane(QLabel* label) { m_message_pane = label; }
    void AddPane(int pane_id, QLabel* label) { m_panes[pane_id] = label; }
    // Shows every command as its state and its handler say.
    void UpdateAll();

    // Menu item states by command id; commands without a menu item are ignored.
    void EnableCommand(int id, bool enabled);
    bool IsCommandEnabled(int id) const;
    void CheckCommand(int id, bool checked);
    bool IsCommandChecked(int id) const;
    // The menu-bar action of a command (null when it has no menu item).
    QAction* MenuAction(int id) const;

    // A toolbar button is enabled exactly when its command's menu item is; the indeterminate mark (kept, and
    // reported) greys only a button whose command has no menu item.
    void SetButtonIndeterminate(int id, bool indeterminate);
    bool IsButtonIndeterminate(int id) const;

    // The message pane (pane 0) and the other panes by id (the turn pane 59143).
    void SetMessageText(const std::string& text);
    // A speaker's words over the message pane for a while; the pane's own text comes back after them.
    void ShowSpeech(const std::string& text);
    std::string SpeechText() const;
    std::string MessageText() const;
    void SetPaneText(int pane_id, const std::string& text);
    std::string PaneText(int pane_id) const;

private:
    struct command_state {
        QAction* menu = nullptr;
        QAction* button = nullptr;
        bool enabled = true;
        bool indeterminate = false;
    };
    void UpdateAction(int id);

    std::function<bool(int id)> m_handles;
    QLabel* m_message_pane = nullptr;
    std::map<int, QLabel*> m_panes;
    std::map<int, command_state> m_commands;
};
