#include "app/lesson_controller.h"

#include "app/frame_bars.h"
#include "app/replay_controller.h"
#include "app/training_controller.h"
#include "app/view_host.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/levels.h"
#include "game/settings.h"
#include "game/think_controller.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
#include "play/game_loop.h"
#include "records/kaki_kifu_filter.h"
#include "training/board_diagram.h"
#include "training/dojo_dialogs.h"
#include "training/kouza_frame.h"
#include "training/lesson_dialogs.h"
#include "training/training_host.h"

#include <QCoreApplication>
#include <QScreen>

#include <algorithm>

namespace {

constexpr const char* kLessonFileError = "講座ファイルの読み込みに失敗しました";
constexpr const char* kLessonErrorCaption = "講座ファイルエラー";

lesson_folders LessonFolders() {
    return {GetProgramFolder() + "kouza/", LessonCachePath(GetUserFolder()), UserIniPath()};
}

// Reads a lesson file of kouza/ into the record; false when it does not read.
bool ReadLessonRecord(const std::string& file, kifu_tree& record) {
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    return filter.read_file(GetProgramFolder() + "kouza/" + file, record, shown);
}

bool HasBracketComment(const kifu_node* node) {
    const std::string& text = node->comment.empty() ? node->markup_text : node->comment;
    return text.find('[') != std::string::npos || text.find("［") != std::string::npos;
}

} // namespace

double LessonController::LessonDiagramScale() {
    const QScreen* s = v.widget.screen();
    return DiagramDisplayScale(s ? s->logicalDotsPerInchX() : 96.0);
}

bool LessonController::LessonCommandAllowed() {
    // Lessons replace the shown record: only when idle or in a lesson, and after the save question.
    return v.think && (v.modes.Mode() == ViewMode::idle || v.modes.Mode() == ViewMode::lesson) && v.ask_before_discard(kifu_text_ask_save);
}

void LessonController::OnLessonContents(int id) {
    if (!LessonCommandAllowed())
        return;
    CKouzaMokujiDialog dialog(LessonFolders(), id - 40127, LessonDiagramScale(), &v.widget);
    if (dialog.exec() != QDialog::Accepted)
        return;
    kifu_tree record(dialog.Record());
    const std::string name = LessonFileForPosition(LessonFolders().cache, dialog.ChosenFile());
    kifu_node* node = record.find_label(dialog.ChosenLabel());
    if (node)
        ShowLessonRecord(record, node, name, dialog.ChosenLabel());
}

void LessonController::OnOpenLessonFile() {
    if (!LessonCommandAllowed())
        return;
    kifu_position position;
    v.think->record().set_position_at(v.think->current_node(), position);
    // The lesson list names the found lesson: make sure it is current.
    lesson_contents contents;
    std::vector<std::string> unreadable;
    LoadOrBuildLessonContents(LessonFolders().kouza, LessonFolders().cache, contents, unreadable);
    CKouzaSearchDialog dialog(LessonFolders(), position, &v.widget);
    if (dialog.exec() != QDialog::Accepted)
        return;
    kifu_tree record;
    kifu_node* node = ReadLessonRecord(dialog.FoundFile(), record) ? record.extend_from_source(position) : nullptr;
    if (!node) {
        message_box(kLessonFileError, kLessonErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    ShowLessonRecord(record, node, dialog.FoundName(), "");
}

void LessonController::ShowLessonRecord(kifu_tree& record, kifu_node* node, const std::string& name, const std::string& label) {
    if (!v.think || !node)
        return;
    record.select_line(node);
    record.parse_problem_markup();
    v.side.DismissEvalGraph();
    v.side.DismissAnalysisGraph();
    if (v.bars) {
        v.bars->CheckCommand(40098, false);
        v.bars->CheckCommand(40099, false);
    }
    v.enable_menu_set(false);
    if (v.window) {
        v.bars->EnableCommand(40032, false);
        v.bars->EnableCommand(40040, true);
        for (int id : {40106, 40105, 40114, 40116, 40117, 40110})
            v.bars->EnableCommand(id, false);
        for (int id : {40127, 40128, 40129, 40130})
            v.bars->EnableCommand(id, true);
    }
    v.set_toolbar_indeterminate(true);
    if (v.bars)
        for (int id : {40086, 40087, 40089, 40091, 40092, 40093})
            v.bars->SetButtonIndeterminate(id, false);
    v.modes.SetMode(ViewMode::lesson);
    v.painter.SetMode(ViewMode::lesson);
    v.painter.SetKifu(record, node);
    // The lesson is not the user's record: leaving it asks nothing.
    if (bool* ask = v.ask_to_save())
        *ask = false;
    if (v.window)
        v.window->setWindowTitle(QString::fromStdString("定跡講座: " + name + " - 疾風16"));
    if (v.side.kouza_frame) {
        v.side.kouza_frame->SetLessonTitle(label);
        v.side.kouza_frame->RefreshMoveList();
        v.side.kouza_frame->show();
    }
    v.painter.Redraw();
    v.widget.update();
    if (v.side.kifu_frame)
        v.side.kifu_frame->Rebuild();
    v.update_turn_pane();
}

void LessonController::OnLessonEnd() {
    if (v.modes.Mode() != ViewMode::lesson)
        return;
    if (v.replay->Running())
        v.replay->OnReplayStop();
    if (v.side.kouza_frame)
        v.side.kouza_frame->hide();
    v.enable_menu_set(true);
    if (v.window) {
        for (int id : {40017, 40083, 40096, 40118})
            v.bars->EnableCommand(id, false);
        for (int id : {40106, 40105, 40114, 40116, 40117, 40110})
            v.bars->EnableCommand(id, true);
    }
    v.set_toolbar_indeterminate(false);
    if (v.bars)
        for (int id : {40036, 40037, 40038, 40090})
            v.bars->SetButtonIndeterminate(id, true);
    v.modes.SetMode(ViewMode::idle);
    v.painter.SetMode(ViewMode::idle);
    // The lesson's line stays on the board as a record of no file: the title no longer names the lesson.
    v.kifu_file_name.clear();
    if (v.window)
        v.window->setWindowTitle(QString::fromUtf8(kifu_title_new));
}

void LessonController::OnLessonListClick(wparam_t wparam, lparam_t lparam) {
    if (v.modes.Mode() != ViewMode::lesson || !v.think || !v.side.kouza_frame)
        return;
    if (wparam != 0) {
        const int ply = v.painter.Ply() - 1;
        if (ply < 0)
            return;
        if (v.side.kifu_frame)
            v.side.kifu_frame->SelectPly(ply);
        v.goto_ply(ply, 0);
        return;
    }
    kifu_node* node = v.think->current_node();
    kifu_node* child = node ? node->find_child(v.side.kouza_frame->ChosenMove()) : nullptr;
    if (!child)
        return;
    const int ply = v.painter.Ply();
    if (node->next() != child) {
        v.painter.SpliceLine(ply + 1, child);
        if (v.side.kifu_frame)
            v.side.kifu_frame->RefillFrom(ply + 1);
    }
    v.painter.ShowMove(child->engine_move(), v.think->board().side(), v.settings().graphic.animation != 0 && lparam != 0,
                       false);
    v.goto_ply(ply + 1, 3);
}

void LessonController::RefreshLessonWindow() {
    if (v.modes.Mode() == ViewMode::lesson && v.side.kouza_frame)
        v.side.kouza_frame->RefreshMoveList();
}

void LessonController::OnJosekiDojo() {
    if (!v.think || v.modes.Mode() != ViewMode::idle)
        return;
    CDojoDialog dialog(GetProgramFolder(), GetUserFolder(), UserIniPath(), LessonDiagramScale(), &v.widget);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const kifu_tree game(dialog.Record());
    if (dialog.JumpToLesson())
        JumpToLesson(game);
    else
        StartDojoGame(game, dialog.GameKey(), dialog.Teban(), dialog.Level());
}

void LessonController::JumpToLesson(const kifu_tree& game) {
    if (!LessonCommandAllowed())
        return;
    kifu_tree copy(game);
    kifu_position position;
    copy.set_position_at(copy.root().line_end(), position);
    std::vector<std::string> hits;
    SearchLessonDatabase(LessonFolders().kouza + "index", true, position, hits);
    if (hits.empty()) {
        message_box("対応する講座が見つかりませんでした", kLessonErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    // Of several lessons, the one whose node here carries a bracketed heading teaches the position.
    std::string file = hits.front();
    if (hits.size() > 1)
        for (const std::string& hit : hits) {
            kifu_tree lesson;
            std::vector<kifu_node*> nodes;
            if (ReadLessonRecord(hit, lesson))
                lesson.prepare_lesson(position, nodes);
            if (std::any_of(nodes.begin(), nodes.end(), HasBracketComment)) {
                file = hit;
                break;
            }
        }
    lesson_contents contents;
    std::vector<std::string> unreadable;
    LoadOrBuildLessonContents(LessonFolders().kouza, LessonFolders().cache, contents, unreadable);
    const std::string name = LessonFileForPosition(LessonFolders().cache, file);
    kifu_tree lesson;
    std::vector<kifu_node*> nodes;
    if (ReadLessonRecord(file, lesson))
        lesson.prepare_lesson(position, nodes);
    if (nodes.empty()) {
        message_box(kLessonFileError, kLessonErrorCaption, MB_OK | MB_ICONERROR);
        return;
    }
    kifu_node* node = nodes.front();
    for (kifu_node* n : nodes)
        if (HasBracketComment(n))
            node = n;
    ShowLessonRecord(lesson, node, name, "");
}

void LessonController::StartDojoGame(const kifu_tree& game, const std::string& key, int teban, int level) {
    if (!v.ask_before_discard(kifu_text_ask_save))
        return;
    v.painter.SetKifu(game, &game.root());
    if (v.settings().saigen.replayskip == 0) {
        CDojoSaigenDialog replay(
            [this] { v.replay->OnReplayStop(); },
            [this](bool never) {
                v.settings().saigen.replayskip = never ? 1 : 0;
                WriteIniInt("dojo", "replayskip", never ? 1 : 0);
            },
            &v.widget);
        replay.setModal(false);
        replay.show();
        if (v.side.kifu_frame)
            v.side.kifu_frame->Rebuild();
        v.goto_ply(0, 3);
        if (v.replay->StartRun(true))
            while (v.replay->Running())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        replay.hide();
    }
    v.painter.GotoPly(v.painter.LastPly());
    if (v.side.kifu_frame)
        v.side.kifu_frame->Rebuild();

    const int user = teban == 1 ? 1 : 0;
    GameSetup setup;
    setup.handicap = GameSetup::kKeepPosition;
    setup.player_kind[user] = GameSetup::kHuman;
    setup.player_kind[1 - user] = GameSetup::kComputer;
    setup.strength[user] = 0;
    setup.strength[1 - user] = static_cast<double>(LevelRating(level + 2));
    setup.name[user] = "あなた";
    setup.name[1 - user] = "疾風　" + std::string(LevelName(level + 2));
    setup.main_time = {-1, -1};
    setup.ponder = level + 2 > 4 && v.settings().computer.yosouyomi != 0;
    setup.search_threads = v.settings().computer.search_parallel_num;

    ViewModeFlags::dojo_state& dojo = v.modes.ModeFlags().dojo;
    dojo.active = true;
    dojo.problem_name = key;
    dojo.user_side = user == 0 ? 0 : -1;
    dojo.level = level;
    dojo.problem = 0;
    dojo.problem_kind = 0;
    v.modes.SyncThinkViewState();
    v.training->StartTrainingGame(setup);
}

bool LessonController::JosekiDojoResult() {
    const ViewModeFlags::dojo_state& dojo = v.modes.ModeFlags().dojo;
    if (!dojo.active || dojo.problem == -1 || dojo.problem_kind == 1)
        return false;
    const int user = dojo.user_side == 0 ? 0 : 1;
    const int result = DojoGameResult(v.think->record().root().line_end()->result_winner(), user);
    dojo_records records(GetUserFolder());
    if (!records.UpdateResult(dojo.problem_name, user, dojo.level, result))
        message_box("定跡道場の戦績保存に失敗しました。");
    return true;
}
