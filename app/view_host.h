#pragma once
// What the board view hands every mode controller: its parts (the painter, the think controller, the mode state,
// the side windows, the main window's bars), the other controllers a mode drives, and the view's own actions as
// hooks. The view fills it as it builds itself; a controller never sees the view itself.
#include "app/side_windows.h"
#include "app/view_state.h"
#include "core/types.h"
#include "platform/gui/window_messages.h"

#include <functional>
#include <string>

class CBanPainter;
class FrameBars;
class GameLoop;
class QImage;
class QWidget;
class SoundPlayer;
class ThinkController;
struct PlaySettings;
struct SetteiSettings;

class CharacterGamesController;
class RecordFilesController;
class ReplayController;
class TrainingController;
class VoicePlayer;

struct view_host {
    // The board view as a widget (repaints, its screen, the modes' dialogs' parent) and its window handle, the
    // target of the threads' and the game loop's messages.
    QWidget& widget;
    hwnd handle;
    // The main window (its title, shown or hidden), its handle and its menu items, toolbar buttons and status
    // panes; null without a main window.
    QWidget* window;
    hwnd window_handle;
    FrameBars* bars;

    CBanPainter& painter;
    // The back buffer the painter draws into.
    QImage& back_buffer;
    ViewModes& modes;
    SideWindows& side;
    SoundPlayer& sound;
    // Made by the view's creation; null before it and once the view is closing.
    ThinkController* think = nullptr;

    // The view's state that the modes read or change.
    const int& board_size; // 0..3
    const bool& flipped;
    // The painter's surfaces are made: the board may be redrawn.
    const bool& painter_ready;
    std::string& book_file;      // the book in use ([jouseki] fname, else the standard book)
    std::string& kifu_file_name; // the record's file name (no folder)
    std::string& last_kifu_folder;
    std::string& kifusyu_target_dir; // the folder of the last collection analysis

    // The controllers that other modes drive (the view owns them all).
    CharacterGamesController* character_games = nullptr;
    RecordFilesController* record_files = nullptr;
    ReplayController* replay = nullptr;
    TrainingController* training = nullptr;
    VoicePlayer* voices = nullptr;

    // The settings sheet's pages (built at the first use).
    std::function<SetteiSettings&()> settings{};
    // The loop that carries every game (made at the first use, after the think controller).
    std::function<GameLoop&()> game{};
    // The normal game's settings and whether the last game went on from the shown position (GameHost).
    std::function<PlaySettings&()> normal_game{};
    std::function<bool()> game_from_position{};
    // The application's "ask to save on exit" flag; null without an application.
    std::function<bool*()> ask_to_save{};

    // Runs a menu command through the view; whether the view handles it.
    std::function<bool(int id)> command{};
    std::function<bool(int id)> handles_command{};
    // The main window's answer to a copy-data request.
    std::function<lresult_t(const copy_data_message* data)> frame_copy_data{};
    // Shows a ply of the record (source 0 record window, 1/2 the graphs, 3 the view).
    std::function<void(int ply, int source)> goto_ply{};
    // Whether the record may be discarded (asks to save it first); the loaded record shown.
    std::function<bool(const char* question)> ask_before_discard{};
    std::function<void()> show_loaded_record{};
    // A list window's click in its mode: one ply back, or the chosen move played on the board and the record
    // window (a move that is not legal here is ignored), then the window shows the new position.
    std::function<void(wparam_t wparam, lparam_t lparam, move_word move, const std::function<void()>& show_position)>
        play_list_click{};
    // The opening dojo's game result recorded; false when the game was no dojo game (LessonController).
    std::function<bool()> record_dojo_result{};

    // The menus, toolbar and status bar of the modes.
    std::function<void(bool enabled)> enable_menu_set{};
    std::function<void(bool indeterminate)> set_toolbar_indeterminate{};
    std::function<void()> update_turn_pane{};
    std::function<void(const std::string& text)> set_status_text{};

    // The board: flipped (the View menu's command), a drag forgotten, new pictures, another board size.
    std::function<void()> flip_board{};
    std::function<void()> clear_drag{};
    std::function<void()> reload_board_pictures{};
    std::function<void(int size)> apply_board_size{};
};
