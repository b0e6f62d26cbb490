#include "app/frame_bars.h"

#include <QStatusBar>
#include <QString>

void FrameBars::AddButton(int id, QAction* button) {
    m_commands[id].button = button;
    UpdateAction(id);
}

void FrameBars::UpdateAll() {
    for (auto& [id, state] : m_commands)
        UpdateAction(id);
}

void FrameBars::UpdateAction(int id) {
    auto it = m_commands.find(id);
    if (it == m_commands.end())
        return;
    command_state& state = it->second;
    bool handled = m_handles(id);
    if (state.menu)
        state.menu->setEnabled(state.enabled && handled);
    // A button whose command has a menu item shows the item's state: the modes switch the menu set and the
    // toolbar set apart, and a button must not be grey while its menu item works (or the reverse).
    if (state.button)
        state.button->setEnabled(handled && (state.menu ? state.enabled : !state.indeterminate));
}

void FrameBars::EnableCommand(int id, bool enabled) {
    auto it = m_commands.find(id);
    if (it == m_commands.end() || !it->second.menu)
        return;
    it->second.enabled = enabled;
    UpdateAction(id);
}

bool FrameBars::IsCommandEnabled(int id) const {
    QAction* action = MenuAction(id);
    return action && action->isEnabled();
}

void FrameBars::CheckCommand(int id, bool checked) {
    QAction* action = MenuAction(id);
    if (!action)
        return;
    action->setCheckable(true);
    action->setChecked(checked);
}

bool FrameBars::IsCommandChecked(int id) const {
    QAction* action = MenuAction(id);
    return action && action->isChecked();
}

QAction* FrameBars::MenuAction(int id) const {
    auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : it->second.menu;
}

void FrameBars::SetButtonIndeterminate(int id, bool indeterminate) {
    auto it = m_commands.find(id);
    if (it == m_commands.end() || !it->second.button)
        return;
    it->second.indeterminate = indeterminate;
    UpdateAction(id);
}

bool FrameBars::IsButtonIndeterminate(int id) const {
    auto it = m_commands.find(id);
    return it != m_commands.end() && it->second.indeterminate;
}

void FrameBars::SetMessageText(const std::string& text) {
    m_message_pane->setText(QString::fromStdString(text));
    m_message_pane->repaint();
}

void FrameBars::ShowSpeech(const std::string& text) {
    // Long enough to read a sentence, short enough not to stand beside the next move.
    constexpr int shown_ms = 12000;
    if (auto* bar = m_message_pane ? qobject_cast<QStatusBar*>(m_message_pane->parentWidget()) : nullptr)
        bar->showMessage(QString::fromStdString(text), shown_ms);
}

std::string FrameBars::SpeechText() const {
    auto* bar = m_message_pane ? qobject_cast<QStatusBar*>(m_message_pane->parentWidget()) : nullptr;
    return bar ? bar->currentMessage().toStdString() : std::string();
}

std::string FrameBars::MessageText() const {
    return m_message_pane->text().toStdString();
}

void FrameBars::SetPaneText(int pane_id, const std::string& text) {
    auto it = m_panes.find(pane_id);
    if (it == m_panes.end())
        return;
    it->second->setText(QString::fromStdString(text));
    it->second->repaint();
}

std::string FrameBars::PaneText(int pane_id) const {
    auto it = m_panes.find(pane_id);
    return it == m_panes.end() ? std::string() : it->second->text().toStdString();
}
