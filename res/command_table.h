#pragma once
// The main window's resources as data: menu 128, toolbar 128, the status-bar panes and the command prompts.
// Qt-free; the frame builds its QActions from these tables.
#include <span>

// Command ids the shell refers to by name (the rest are used by number through the tables).
namespace cmd {
inline constexpr int file_open = 57601;
inline constexpr int file_save_as = 57603;
inline constexpr int app_about = 57664;
inline constexpr int app_exit = 40011;
inline constexpr int help_contents = 40076;
inline constexpr int web_publisher = 40077;
inline constexpr int web_product = 40078;
inline constexpr int web_women_open = 40142;
inline constexpr int web_online_play = 40125;
inline constexpr int view_kifu_window = 40013;
inline constexpr int view_think_window = 40014;
inline constexpr int view_flip = 40006;
inline constexpr int view_eval_graph = 40098;
inline constexpr int view_analysis_graph = 40099;
inline constexpr int title_screen = 40124;
inline constexpr int kifu_paste = 40100;
// The paste accelerator (Ctrl+V).
inline constexpr int edit_paste = 57637;
inline constexpr int view_toolbar = 59392;
inline constexpr int view_status_bar = 59393;
inline constexpr int register_kifu = 40132;
inline constexpr int settings_sheet = 40075;
inline constexpr int copy_kifu_text = 40101;
inline constexpr int copy_analysis_result = 40102;
inline constexpr int copy_game_result = 40103;
inline constexpr int print_kifu = 40051;
inline constexpr int replay_back = 40089;     // 一手戻る
inline constexpr int replay_forward = 40091;  // 一手進む
// 表示 → 盤のサイズ: 小, 中, 大 and 特大 are this id plus the board size 0..3.
inline constexpr int view_board_size = 40240;
} // namespace cmd

enum class menu_entry_kind { item, popup, end_popup, separator };

// One line of a menu template: a popup opens a submenu that end_popup closes.
struct menu_entry {
    menu_entry_kind kind;
    int id;           // items only
    const char* text; // items and popups, with the '&' mnemonic
};

// Menu 128, the main menu bar.
std::span<const menu_entry> main_menu_template();

// Toolbar 128: the button commands in order, 0 for a separator.
std::span<const int> main_toolbar_buttons();

// The status-bar panes after the message pane: the turn pane and the four indicators.
inline constexpr int turn_pane_id = 59143;
struct status_indicator {
    int id;
    const char* text;
};
std::span<const status_indicator> status_indicators();

// The string resource of a command: "status prompt\ntool tip"; nullptr when the command has none.
const char* command_prompt(int id);

// The menu text of a command without its "(&X)" mnemonic and trailing "..." (for tool tips of buttons that
// have no prompt); empty when the command has no menu item.
const char* command_menu_text(int id);
