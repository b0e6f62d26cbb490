#pragma once
// CHayaView, the board view: the frame's one pane and the owner of every long-lived object. So far it holds the
// sound player and answers the hand-over of a second copy; the board and the game modes join it later.
#include "app/settei_sheet.h"
#include "app/sound_player.h"
#include "platform/gui/qt_window.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class CMainFrame;

class CHayaView final : public QWidget {
public:
    explicit CHayaView(CMainFrame* frame);
    ~CHayaView() override;

    hwnd handle() const { return m_binding.handle(); }

    // Runs a menu or toolbar command; returns false when the view does not handle it.
    bool OnCommand(int id);
    // Whether OnCommand handles the command.
    bool HandlesCommand(int id) const;

    // A second copy asks whether this copy is idle (kind 0: TRUE in view mode 0) or hands over its command line
    // (kind 1: FALSE unless idle; an existing file is opened; TRUE otherwise). Other kinds answer 0.
    lresult_t OnCopyData(const copy_data_message* data);

    // Opens a record file. The record windows come later: for now the path is only remembered.
    void OpenKifuFile(const std::string& path);
    // The last path OpenKifuFile was given (empty when none).
    const std::string& LastOpenedFile() const { return m_last_opened; }

    // Whether the program may close now: only when idle (the modes that refuse come with the modes).
    bool CanClose();
    // Writes the window placements (the side windows come later: nothing to write yet).
    void SaveLayout() {}

    // Enables or greys the fixed set of menu commands that modes switch.
    void EnableMenuSet(bool enabled);
    // Shows the fixed set of toolbar buttons grey (indeterminate) or normal.
    void SetToolbarIndeterminate(bool indeterminate);
    // Sets the turn pane: "　先手番" / "　後手番" in an even game, "　下手番" / "　上手番" with a handicap.
    void UpdateTurnPane();
    // Sets the status bar's message pane and makes the text the idle status text.
    void SetStatusText(const std::string& text);
    // Puts plain text on the clipboard.
    void CopyTextToClipboard(const std::string& text);

    // View mode 0..15 (0 idle).
    int Mode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    SoundPlayer& Sound() { return m_sound; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    lresult_t OnMessage(unsigned msg, wparam_t wparam, lparam_t lparam);
    void OnClose();
    void ToggleThinkWindow();

    CMainFrame* m_frame;
    int m_mode = 0;
    std::string m_last_opened;
    SoundPlayer m_sound;
    qt_window_binding m_binding;

    // ---- settings sheet "各種設定" (view_settings.cpp) ----
public:
    // The sheet, built with its pages loaded from "user.ini" at the first call (the view's creation makes that
    // call); it lives as long as the view.
    CSetteiPropertySheet& Sheet();
    // Command 40075: saves the pages so the file holds the settings in force, shows the sheet; Cancel reloads
    // the pages from the file, OK saves them, sets the consideration candidate count and redoes the board
    // window as far as the screen page changed.
    void OnSettings();

    // The board window's share of an accepted sheet, installed by the parts that own each piece; an empty hook
    // is skipped.
    struct settings_hooks {
        std::function<void(int count)> set_candidate_count; // CKentoFrame::SetCandidateCount
        // Only the record font changed: CKifuFrame::SetLayout and CKouzaFrame::LayoutPanes at the board size.
        std::function<void()> relayout;
        // Size, pieces, colour, background or coordinates changed: the view takes the new board size, the
        // painter reloads its pictures, the frame takes the new layout's window rectangle at its top-left
        // corner, the record, consideration and lesson windows lay out again.
        std::function<void(int size)> reload;
        std::function<void()> redraw; // CBanPainter::Redraw
    };
    settings_hooks& SettingsHooks() { return m_settings_hooks; }

private:
    std::unique_ptr<CSetteiPropertySheet> m_sheet;
    settings_hooks m_settings_hooks;
};
