// CHayaView: the command map (one table from command id to handler), the fixed menu and toolbar sets the
// modes switch, the status and turn panes, and the accessors of the frame's menu and toolbar.
#include "app/haya_view.h"
#include "app/story_controller.h"
#include "app/viewing_controller.h"

#include "app/app_globals.h"
#include "app/main_frame.h"
#include "platform/gui/gui_services.h"
#include "res/command_table.h"

#include <QMenuBar>

namespace {

using handler_fn = void (CHayaView::*)(int id);

struct view_command {
    int id;
    handler_fn handler;
};

// Every command the view handles. A command without a line here stays grey in the menus; each mode adds its
// commands here as its handlers land.
constexpr view_command view_commands[] = {
    {cmd::app_exit, &CHayaView::OnAppExit},
    {cmd::file_open, &CHayaView::OnOpenKifu},
    {cmd::file_save_as, &CHayaView::OnSaveKifuAs},
    {40121, &CHayaView::OnSavePosition}, // 局面を保存
    {cmd::kifu_paste, &CHayaView::OnPasteKifu},
    {cmd::edit_paste, &CHayaView::OnPasteKifu},
    {cmd::view_flip, &CHayaView::OnFlipBoard},
    {cmd::view_kifu_window, &CHayaView::OnToggleKifuWindow},
    {cmd::view_think_window, &CHayaView::OnToggleThinkWindow},
    {cmd::view_eval_graph, &CHayaView::OnToggleEvalGraph},
    {cmd::view_analysis_graph, &CHayaView::OnToggleAnalysisGraph},
    {cmd::title_screen, &CHayaView::OnToggleTitleScreen},
    {40005, &CHayaView::OnNormalGame},
    {40034, &CHayaView::OnNormalGame},
    {40035, &CHayaView::OnNormalGame},
    {40036, &CHayaView::OnResign},
    {40084, &CHayaView::OnJishogi},
    {40037, &CHayaView::OnSuspend},
    {40032, &CHayaView::OnResume},
    {40038, &CHayaView::OnTakeBack},
    {40095, &CHayaView::OnKokose},
    {40150, &CHayaView::OnCharacterGame}, // キャラクターと対局
    {40104, &CHayaView::OnTeachingGame},  // 指導対局
    {cmd::settings_sheet, &CHayaView::OnSettingsCommand},
    {cmd::copy_kifu_text, &CHayaView::OnCopyKifuText},
    {cmd::copy_game_result, &CHayaView::OnCopyGameResult},
    {cmd::copy_analysis_result, &CHayaView::OnCopyAnalysisResult},
    {cmd::print_kifu, &CHayaView::OnPrintKifu},
    {40064, &CHayaView::OnBoardEditCommand}, // 平手 .. 十枚落ち
    {40065, &CHayaView::OnBoardEditCommand},
    {40066, &CHayaView::OnBoardEditCommand},
    {40067, &CHayaView::OnBoardEditCommand},
    {40068, &CHayaView::OnBoardEditCommand},
    {40069, &CHayaView::OnBoardEditCommand},
    {40070, &CHayaView::OnBoardEditCommand},
    {40071, &CHayaView::OnBoardEditCommand},
    {40072, &CHayaView::OnBoardEditCommand},
    {40073, &CHayaView::OnBoardEditCommand},
    {40080, &CHayaView::OnBoardEditCommand}, // 詰将棋
    {40227, &CHayaView::OnBoardEditCommand}, // 全て駒箱
    {40063, &CHayaView::OnBoardEditCommand}, // 編集開始
    {40082, &CHayaView::OnSwapSides},        // 先後反転
    {40015, &CHayaView::OnBoardEditEnd},     // 編集終了
    {40086, &CHayaView::OnReplayFirst},      // 開始局面
    {40089, &CHayaView::OnReplayBack},       // 一手戻る
    {40091, &CHayaView::OnReplayForward},    // 一手進む
    {40093, &CHayaView::OnReplayLast},       // 最終局面
    {40092, &CHayaView::OnReplayPlay},       // 連続再生
    {40087, &CHayaView::OnReplayReverse},    // 連続逆再生
    {40090, &CHayaView::OnReplayStop},       // 停止
    {40040, &CHayaView::OnNextMoveHint},     // 次の一手
    {40074, &CHayaView::OnAnalyzeKifu},      // 棋譜解析
    {40058, &CHayaView::OnMateCheckCommand}, // 詰みチェック: 高速・先手玉
    {40059, &CHayaView::OnMateCheckCommand}, // 高速・後手玉
    {40060, &CHayaView::OnMateCheckCommand}, // 最短手順・先手玉
    {40061, &CHayaView::OnMateCheckCommand}, // 最短手順・後手玉
    {40039, &CHayaView::OnMateCheckCommand}, // 相手玉の詰みチェック (toolbar)
    {40097, &CHayaView::OnKento},            // 対局検討モード
    {40120, &CHayaView::OnChallengeMatch},   // 女流と七番勝負
    {40052, &CHayaView::OnRatingGame},       // レーティング戦
    {40140, &CHayaView::OnTsumeDojo},        // 実戦詰将棋道場
    {40127, &CHayaView::OnLessonContents},   // 定跡講座 第1部..第3部
    {40128, &CHayaView::OnLessonContents},
    {40129, &CHayaView::OnLessonContents},
    {40130, &CHayaView::OnOpenLessonFile},   // 定跡講座の局面検索
    {40131, &CHayaView::OnJosekiDojo},       // 定跡道場
    {40203, &CHayaView::On100LevelsChallenge}, // 100段階チャレンジ
    {40175, &CHayaView::OnRokudanChallenge}, // 七段を倒せ！実戦編
    {40154, &CHayaView::OnTsumeBattle},      // 詰棋バトル
    {40217, &CHayaView::OnTsumeBookSelect},  // 書籍選択
    {40219, &CHayaView::OnTsumeBookContinue}, // 続きから
    {40196, &CHayaView::OnTsumeMachine},     // 詰将棋レーティング戦
    {40155, &CHayaView::OnItteBattle},       // 次の一手バトル
    {40184, &CHayaView::OnJosekiTsuginoItte}, // 定跡次の一手
    {40214, &CHayaView::OnTsugiMachine},     // 実戦次の一手
    {40189, &CHayaView::OnMeijinDojoTsume},  // 名人戦道場　詰将棋編
    {40191, &CHayaView::OnMeijinDojoItte},   // 名人戦道場　次の一手編
    {40223, &CHayaView::OnAddBook},          // 書籍追加
    {40220, &CHayaView::OnMakeBookArchive},  // 書籍データ作成
    // Opening-book editing and the book files.
    {40028, &CHayaView::OnBookEditCommand},  // 現在局面
    {40018, &CHayaView::OnBookEditCommand},  // 平手 .. 十枚落ち
    {40019, &CHayaView::OnBookEditCommand},
    {40020, &CHayaView::OnBookEditCommand},
    {40021, &CHayaView::OnBookEditCommand},
    {40022, &CHayaView::OnBookEditCommand},
    {40023, &CHayaView::OnBookEditCommand},
    {40024, &CHayaView::OnBookEditCommand},
    {40025, &CHayaView::OnBookEditCommand},
    {40026, &CHayaView::OnBookEditCommand},
    {40027, &CHayaView::OnBookEditCommand},
    {40017, &CHayaView::OnBookEditEnd},      // 編集終了
    {40083, &CHayaView::OnBookUndo},         // 元に戻す
    {40116, &CHayaView::NewBookFile},        // 新規作成: 疾風標準定跡
    {40117, &CHayaView::NewBookFile},        // 新規作成: 空の定跡
    {40096, &CHayaView::ResetBookFile},      // 初期化: 疾風標準定跡
    {40118, &CHayaView::ResetBookFile},      // 初期化: 空の定跡
    {40106, &CHayaView::OnBookOpen},         // 定跡を開く
    {40105, &CHayaView::OnBookCopy},         // 定跡を別名でコピー
    {40119, &CHayaView::OnBookInfo},         // 使用中の定跡の情報
    {40114, &CHayaView::OnBookMerge},        // 定跡の結合
    // Game collections.
    {40110, &CHayaView::OnKifusyuAnalyze},   // 棋譜集解析
    {40112, &CHayaView::OnKifusyuEnd},       // 棋譜集解析終了
    {40132, &CHayaView::OnRegisterKifu},     // 棋譜登録
    // Game viewing: the league and famous-game lists, and the women's open tournament by season and part.
    {40186, &CHayaView::OnJuniKansyo},       // 名人戦・順位戦一覧
    {40188, &CHayaView::OnMeijinKansyo},     // 名人戦名局集一覧
    {40169, &CHayaView::OnOpenKansyo}, {40145, &CHayaView::OnOpenKansyo}, {40148, &CHayaView::OnOpenKansyo},
    {40170, &CHayaView::OnOpenKansyo}, {40159, &CHayaView::OnOpenKansyo}, {40156, &CHayaView::OnOpenKansyo},
    {40158, &CHayaView::OnOpenKansyo}, {40165, &CHayaView::OnOpenKansyo}, {40166, &CHayaView::OnOpenKansyo},
    {40167, &CHayaView::OnOpenKansyo}, {40171, &CHayaView::OnOpenKansyo}, {40172, &CHayaView::OnOpenKansyo},
    {40173, &CHayaView::OnOpenKansyo}, {40177, &CHayaView::OnOpenKansyo}, {40182, &CHayaView::OnOpenKansyo},
    {40181, &CHayaView::OnOpenKansyo}, {40192, &CHayaView::OnOpenKansyo}, {40193, &CHayaView::OnOpenKansyo},
    {40194, &CHayaView::OnOpenKansyo}, {40197, &CHayaView::OnOpenKansyo}, {40198, &CHayaView::OnOpenKansyo},
    {40199, &CHayaView::OnOpenKansyo}, {40200, &CHayaView::OnOpenKansyo}, {40201, &CHayaView::OnOpenKansyo},
    {40202, &CHayaView::OnOpenKansyo}, {40204, &CHayaView::OnOpenKansyo}, {40205, &CHayaView::OnOpenKansyo},
    {40206, &CHayaView::OnOpenKansyo}, {40207, &CHayaView::OnOpenKansyo}, {40208, &CHayaView::OnOpenKansyo},
    {40209, &CHayaView::OnOpenKansyo}, {40210, &CHayaView::OnOpenKansyo}, {40211, &CHayaView::OnOpenKansyo},
    {40212, &CHayaView::OnOpenKansyo},
    // Story mode: さざなみ編, ペブル編, タペストリー編.
    {40163, &CHayaView::OnStoryCommand},
    {40164, &CHayaView::OnStoryCommand},
    {40190, &CHayaView::OnStoryCommand},
};

const view_command* find_command(int id) {
    for (const view_command& c : view_commands)
        if (c.id == id)
            return &c;
    return nullptr;
}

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

} // namespace

bool CHayaView::HandlesCommand(int id) const {
    // The story items start a separate program: without it in the program folder they stay grey.
    if (StoryController::StoryEditionOf(id) >= 0)
        return StoryController::StoryProgramInstalled();
    return find_command(id) != nullptr;
}

bool CHayaView::OnCommand(int id) {
    const view_command* c = find_command(id);
    if (!c)
        return false;
    (this->*(c->handler))(id);
    return true;
}

void CHayaView::OnAppExit(int) {
    send_message(handle(), WM_CLOSE);
}

void CHayaView::EnableMenuSet(bool enabled) {
    if (!m_frame)
        return;
    for (int id : menu_set)
        m_frame->EnableCommand(id, enabled);
    if (enabled)
        m_viewing->GreySeasonsWithoutGames();
}

void CHayaView::SetToolbarIndeterminate(bool indeterminate) {
    if (!m_frame)
        return;
    for (int id : toolbar_set)
        m_frame->SetButtonIndeterminate(id, indeterminate);
}

void ToolBarSetIndeterminate(int id, bool indeterminate) {
    if (CHayaView* view = GetView(); view && view->parentWidget())
        static_cast<CMainFrame*>(view->parentWidget())->SetButtonIndeterminate(id, indeterminate);
}

void CHayaView::UpdateTurnPane() {
    if (!m_frame)
        return;
    int handicap = 0;
    bool first_to_move = true;
    if (m_think) {
        handicap = m_think->record().handicap;
        first_to_move = m_painter.Side() == 0;
    }
    m_frame->SetPaneText(turn_pane_id, turn_pane_text(handicap, first_to_move));
}

void CHayaView::SetStatusText(const std::string& text) {
    if (m_frame)
        m_frame->SetMessageText(text);
    SetIdleStatusText(text);
}

void CHayaView::CopyTextToClipboard(const std::string& text) {
    set_clipboard_text(text);
}

QMenuBar* CHayaView::GetFrameMenu() const {
    return m_frame ? m_frame->menuBar() : nullptr;
}

QToolBar* CHayaView::GetToolBar() const {
    return m_frame ? m_frame->ToolBar() : nullptr;
}
