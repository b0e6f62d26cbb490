#include "app/lesson_controller.h"

#include "app/haya_app.h"
#include "app/haya_view.h"
#include "app/main_frame.h"
#include "app/replay_controller.h"
#include "app/training_controller.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/levels.h"
#include "game/user_ini.h"
#include "platform/folders.h"
#include "platform/gui/message_box.h"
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
    const QScreen* s = v.screen();
    return DiagramDisplayScale(s ? s->logicalDotsPerInchX() : 96.0);
}

bool LessonController::LessonCommandAllowed() {
    // Lessons replace the shown record: only when idle or in a lesson, and after the save question.
    return v.Controller() && (v.Mode() == ViewMode::idle || v.Mode() == ViewMode::lesson) && v.AskBeforeDiscard(kifu_text_ask_save);
}

void LessonController::OnLessonContents(int id) {
    if (!LessonCommandAllowed())
        return;
    CKouzaMokujiDialog dialog(LessonFolders(), id - 40127, LessonDiagramScale(), &v);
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
    v.Controller()->record().set_position_at(v.Controller()->current_node(), position);
    // The lesson list names the found lesson: make sure it is current.
    lesson_contents contents;
    std::vector<std::string> unreadable;
    LoadOrBuildLessonContents(LessonFolders().kouza, LessonFolders().cache, contents, unreadable);
    CKouzaSearchDialog dialog(LessonFolders(), position, &v);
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
    if (!v.Controller() || !node)
        return;
    record.select_line(node);
    record.parse_problem_markup();
    v.DismissEvalGraph();
    v.DismissAnalysisGraph();
    if (v.Frame()) {
        v.Frame()->CheckCommand(40098, false);
        v.Frame()->CheckCommand(40099, false);
    }
    v.EnableMenuSet(false);
    if (v.Frame()) {
        v.Frame()->EnableCommand(40032, false);
        v.Frame()->EnableCommand(40040, true);
        for (int id : {40106, 40105, 40114, 40116, 40117, 40110})
            v.Frame()->EnableCommand(id, false);
        for (int id : {40127, 40128, 40129, 40130})
            v.Frame()->EnableCommand(id, true);
    }
    v.SetToolbarIndeterminate(true);
    if (v.Frame())
        for (int id : {40086, 40087, 40089, 40091, 40092, 40093})
            v.Frame()->SetButtonIndeterminate(id, false);
    v.SetMode(ViewMode::lesson);
    v.Painter().SetMode(ViewMode::lesson);
    v.Painter().SetKifu(record, node);
    // The lesson is not the user's record: leaving it asks nothing.
    if (CHayaApp* app = CHayaApp::Instance())
        app->ask_to_save = false;
    if (v.Frame())
        v.Frame()->setWindowTitle(QString::fromStdString("定跡講座: " + name + " - 疾風16"));
    if (v.KouzaFrame()) {
        v.KouzaFrame()->SetLessonTitle(label);
        v.KouzaFrame()->RefreshMoveList();
        v.KouzaFrame()->show();
    }
    v.Painter().Redraw();
    v.update();
    if (v.KifuFrame())
        v.KifuFrame()->Rebuild();
    v.UpdateTurnPane();
}

void LessonController::OnLessonEnd() {
    if (v.Mode() != ViewMode::lesson)
        return;
    if (v.ReplayRunning())
        v.OnReplayStop(40090);
    if (v.KouzaFrame())
        v.KouzaFrame()->hide();
    v.EnableMenuSet(true);
    if (v.Frame()) {
        for (int id : {40017, 40083, 40096, 40118})
            v.Frame()->EnableCommand(id, false);
        for (int id : {40106, 40105, 40114, 40116, 40117, 40110})
            v.Frame()->EnableCommand(id, true);
    }
    v.SetToolbarIndeterminate(false);
    if (v.Frame())
        for (int id : {40036, 40037, 40038, 40090})
            v.Frame()->SetButtonIndeterminate(id, true);
    v.SetMode(ViewMode::idle);
    v.Painter().SetMode(ViewMode::idle);
}

void LessonController::OnLessonListClick(wparam_t wparam, lparam_t lparam) {
    if (v.Mode() != ViewMode::lesson || !v.Controller() || !v.KouzaFrame())
        return;
    if (wparam != 0) {
        const int ply = v.Painter().Ply() - 1;
        if (ply < 0)
            return;
        if (v.KifuFrame())
            v.KifuFrame()->SelectPly(ply);
        v.OnGotoPly(ply, 0);
        return;
    }
    kifu_node* node = v.Controller()->current_node();
    kifu_node* child = node ? node->find_child(v.KouzaFrame()->ChosenMove()) : nullptr;
    if (!child)
        return;
    const int ply = v.Painter().Ply();
    if (node->next() != child) {
        v.Painter().SpliceLine(ply + 1, child);
        if (v.KifuFrame())
            v.KifuFrame()->RefillFrom(ply + 1);
    }
    v.Painter().ShowMove(child->engine_move(), v.Controller()->board().side(), v.Settings().graphic.animation != 0 && lparam != 0,
                       false);
    v.OnGotoPly(ply + 1, 3);
}

void LessonController::RefreshLessonWindow() {
    if (v.Mode() == ViewMode::lesson && v.KouzaFrame())
        v.KouzaFrame()->RefreshMoveList();
}

void LessonController::OnJosekiDojo() {
    if (!v.Controller() || v.Mode() != ViewMode::idle)
        return;
    CDojoDialog dialog(GetProgramFolder(), GetUserFolder(), UserIniPath(), LessonDiagramScale(), &v);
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
    if (!v.AskBeforeDiscard(kifu_text_ask_save))
        return;
    v.Painter().SetKifu(game, &game.root());
    if (v.Settings().saigen.replayskip == 0) {
        CDojoSaigenDialog replay(
            [this] { v.OnReplayStop(40090); },
            [this](bool never) {
                v.Settings().saigen.replayskip = never ? 1 : 0;
                WriteIniInt("dojo", "replayskip", never ? 1 : 0);
            },
            &v);
        replay.setModal(false);
        replay.show();
        if (v.KifuFrame())
            v.KifuFrame()->Rebuild();
        v.OnGotoPly(0, 3);
        if (v.Replay().StartRun(true))
            while (v.ReplayRunning())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        replay.hide();
    }
    v.Painter().GotoPly(v.Painter().LastPly());
    if (v.KifuFrame())
        v.KifuFrame()->Rebuild();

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
    setup.ponder = level + 2 > 4 && v.Settings().computer.yosouyomi != 0;
    setup.search_threads = v.Settings().computer.search_parallel_num;

    ViewModeFlags::dojo_state& dojo = v.ModeFlags().dojo;
    dojo.active = true;
    dojo.problem_name = key;
    dojo.user_side = user == 0 ? 0 : -1;
    dojo.level = level;
    dojo.problem = 0;
    dojo.problem_kind = 0;
    v.SyncThinkViewState();
    v.Training().StartTrainingGame(setup);
}

bool LessonController::JosekiDojoResult() {
    const ViewModeFlags::dojo_state& dojo = v.ModeFlags().dojo;
    if (!dojo.active || dojo.problem == -1 || dojo.problem_kind == 1)
        return false;
    const int user = dojo.user_side == 0 ? 0 : 1;
    const int result = DojoGameResult(v.Controller()->record().root().line_end()->result_winner(), user);
    dojo_records records(GetUserFolder());
    if (!records.UpdateResult(dojo.problem_name, user, dojo.level, result))
        message_box("定跡道場の戦績保存に失敗しました。");
    return true;
}
