#include "app/viewing_controller.h"

#include "analysis/graph_frame.h"
#include "app/character_games_controller.h"
#include "app/frame_bars.h"
#include "app/view_host.h"
#include "display/ban_painter.h"
#include "display/kifu_frame.h"
#include "display/record_files.h"
#include "game/think_controller.h"
#include "platform/folders.h"
#include "play/game_loop.h"
#include "records/kaki_kifu_filter.h"
#include "records/kifu_tree.h"
#include "res/command_table.h"
#include "viewing/bracket_dialog.h"
#include "viewing/kansyo_choosers.h"
#include "viewing/kifu_kansyo_dialog.h"
#include "viewing/league_dialog.h"

namespace {

// The season and part each command of the women's open tournament opens.
struct kansyo_command {
    int id;
    int season;
    int part;
};
constexpr kansyo_command kansyo_commands[] = {
    {40169, 7, 0},  {40145, 7, 1},  {40148, 7, 2},  {40170, 8, 0},  {40159, 8, 1},  {40156, 8, 2},
    {40158, 9, 0},  {40165, 9, 1},  {40166, 9, 2},  {40167, 10, 0}, {40171, 10, 1}, {40172, 10, 2},
    {40173, 11, 0}, {40177, 11, 1}, {40182, 11, 2}, {40181, 12, 0}, {40192, 12, 1}, {40193, 12, 2},
    {40194, 13, 0}, {40197, 13, 1}, {40198, 13, 2}, {40199, 14, 0}, {40200, 14, 1}, {40201, 14, 2},
    {40202, 15, 0}, {40204, 15, 1}, {40205, 15, 2}, {40206, 16, 0}, {40207, 16, 1}, {40208, 16, 2},
    {40209, 17, 0}, {40210, 17, 1}, {40211, 17, 2}, {40212, 18, 0},
};

constexpr const char* kViewingTitlePrefix[] = {"クモヤ女子オープン棋譜鑑賞: ", "名人戦・順位戦棋譜鑑賞: ", "名人戦名局鑑賞: "};

bool is_at_sign(const std::string& name) {
    return name == "@" || name == "＠";
}

}  // namespace

bool KansyoCommandSeason(int id, int& season, int& part) {
    for (const kansyo_command& c : kansyo_commands)
        if (c.id == id) {
            season = c.season;
            part = c.part;
            return true;
        }
    return false;
}

void ViewingController::GreySeasonsWithoutGames() {
    if (!v.window)
        return;
    const std::string program = GetProgramFolder();
    for (const kansyo_command& c : kansyo_commands)
        if (c.id != 40169)
            v.bars->EnableCommand(c.id, KansyoPartHasGames(program, c.season, c.part));
}

std::vector<int> KansyoCommandIds() {
    std::vector<int> ids;
    for (const kansyo_command& c : kansyo_commands)
        ids.push_back(c.id);
    return ids;
}

std::string ViewingController::KansyoSeasonFolder() const {
    return KansyoFolderName(m_viewing_season, m_viewing_part);
}

std::unique_ptr<Kisen_Base> ViewingController::LoadKisen() const {
    return ::LoadKisen(GetProgramFolder(), m_viewing_season, m_viewing_part);
}

void ViewingController::StartKansyoView(const std::string& title, const std::string& file,
                                        const std::string& picture_first, const std::string& picture_second,
                                        const std::string& name_first, const std::string& name_second,
                                        const std::string& info1, const std::string& info2, int index) {
    if (!v.think || !v.painter_ready)
        return;
    v.side.DismissEvalGraph();
    v.side.DismissAnalysisGraph();
    v.enable_menu_set(false);
    v.set_toolbar_indeterminate(true);
    if (v.window) {
        v.bars->EnableCommand(40032, false);
        v.bars->EnableCommand(40040, true);
        for (int id : {40106, 40105, 40114, 40116, 40117, 40110})
            v.bars->EnableCommand(id, false);
        for (int id : {40086, 40087, 40089, 40091, 40092, 40093}) {
            v.bars->EnableCommand(id, true);
            v.bars->SetButtonIndeterminate(id, false);
        }
    }
    if (v.flipped)
        v.flip_board();
    v.modes.SetMode(ViewMode::game_viewing);
    v.painter.SetMode(ViewMode::game_viewing);

    static const char* const folders[] = {"kumoya/", "meijin/", "meijin/meikyoku/"};
    std::string path = GetProgramFolder() + folders[m_viewing_kind];
    if (m_viewing_kind == 0)
        path += KansyoSeasonFolder() + "kifu/";
    path += file;
    v.painter.LoadKifuFile(path);
    v.kifu_file_name.clear();

    if (m_viewing_kind == 1) {
        // A record naming a player "@" shows the list's name instead.
        kifu_tree& record = v.think->record();
        if (is_at_sign(record.first_name))
            record.first_name = m_kansyo.names[0];
        if (is_at_sign(record.second_name))
            record.second_name = m_kansyo.names[1];
        v.painter.SetNames(record.first_name, record.second_name);
    }
    if (v.window)
        v.window->setWindowTitle(QString::fromStdString(kViewingTitlePrefix[m_viewing_kind] + title + " - 疾風16"));
    if (!v.think->GetStyleKey().empty()) {
        v.think->SetStyleKey(std::string());
        v.reload_board_pictures();
    }

    v.painter.Redraw();
    v.painter.GotoPly(0);
    v.painter.Redraw();
    v.widget.update();
    v.update_turn_pane();
    v.side.kansyo_dialog->ShowComment();
    v.side.kansyo_juni_dialog->ShowComment();
    if (v.side.kifu_frame) {
        v.side.kifu_frame->Rebuild();
        v.side.kifu_frame->SelectPly(0);
    }
    if (v.side.eval_graph)
        v.side.eval_graph->SetCurrentPly(0);
    if (v.side.analysis_graph)
        v.side.analysis_graph->SetCurrentPly(0);

    // One viewer window at a time: another viewing's players must not stay beside this game.
    if (m_viewing_kind == 1)
        v.side.kansyo_dialog->hide();
    else
        v.side.kansyo_juni_dialog->hide();
    if (m_viewing_kind == 1) {
        v.side.kansyo_juni_dialog->SetGame(info1, info2, name_first, name_second, m_kansyo.possible);
        v.side.kansyo_juni_dialog->update();
        if (m_kansyo.at_once)
            v.character_games->OnResignChallenge();
        else
            v.side.kansyo_juni_dialog->show();
    } else {
        v.side.kansyo_dialog->SetGame(picture_first, picture_second, name_first, name_second, index);
        v.side.kansyo_dialog->SetFamous(m_viewing_kind == 2);
        v.side.kansyo_dialog->update();
        v.side.kansyo_dialog->show();
    }
}

void ViewingController::OnViewingEnd() {
    if (v.modes.Mode() != ViewMode::game_viewing)
        return;
    v.side.kansyo_dialog->hide();
    v.side.kansyo_juni_dialog->hide();
    v.enable_menu_set(true);
    if (v.window) {
        for (int id : {40037, 40038, 40032})
            v.bars->EnableCommand(id, false);
        for (int id : {40058, 40059, 40060, 40061})
            v.bars->EnableCommand(id, true);
        for (int id : {40036, 40084})
            v.bars->EnableCommand(id, false);
        for (int id : {40106, 40105, 40114, 40116, 40117, 40110})
            v.bars->EnableCommand(id, true);
    }
    v.set_toolbar_indeterminate(false);
    if (v.window) {
        for (int id : {40036, 40037, 40038, 40090})
            v.bars->SetButtonIndeterminate(id, true);
        for (int id : {40040, 40039})
            v.bars->SetButtonIndeterminate(id, false);
    }
    v.modes.SetMode(ViewMode::idle);
    v.painter.SetMode(ViewMode::idle);
    // The viewed record stays on the board as a record of no file: the title no longer names the game.
    if (v.window)
        v.window->setWindowTitle(QString::fromUtf8(kifu_title_new));
}

void ViewingController::OnViewingNext(int game) {
    switch (m_viewing_kind) {
    case 0: RunOpenKansyo(2, game); break;
    case 1: v.command(40186); break;
    case 2: v.command(40188); break;
    default: break;
    }
}

void ViewingController::OnOpenKansyo(int id) {
    KansyoCommandSeason(id, m_viewing_season, m_viewing_part);
    if (v.modes.Mode() != ViewMode::idle && v.modes.Mode() != ViewMode::game_viewing)
        return;
    // A season item opens the season it names, and only one that has games (its item is grey otherwise).
    m_kansyo_season_item = id != 40169;
    if (m_kansyo_season_item && !KansyoPartHasGames(GetProgramFolder(), m_viewing_season, m_viewing_part))
        return;
    m_viewing_kind = 0;
    if (!v.ask_before_discard(kifu_text_ask_save))
        return;
    RunOpenKansyo(0, -1);
}

void ViewingController::RunOpenKansyo(int step, int game) {
    const std::string program = GetProgramFolder();
    std::unique_ptr<Kisen_Base> kisen = LoadKisen();
    std::string key;
    for (;;) {
        if (step == 0) {
            CKifuKansyoTitleDialog title(program, &v.widget);
            title.LoadState();
            if (m_kansyo_season_item)
                title.SelectSeason(m_viewing_season, m_viewing_part);
            m_kansyo_season_item = false;
            if (title.exec() != QDialog::Accepted)
                return;
            step = title.NextStep();
            m_viewing_season = title.SeasonNumber();
            m_viewing_part = title.PartCode();
            kisen = LoadKisen();
            continue;
        }
        if (step == 1) {
            CKifuKansyoKishiDialog kishi(*kisen, program, &v.widget);
            if (kishi.exec() == QDialog::Accepted) {
                key = kishi.GetSelectedKey();
                step = 2;
            } else {
                step = 0;
            }
            continue;
        }
        break;
    }
    std::string title, file, winner, loser;
    int index = game;
    if (m_viewing_part == 2) {
        CKifuKansyoSelectBanDialog chooser(static_cast<const Kisen_Ban&>(*kisen), &v.widget);
        if (chooser.exec() != QDialog::Accepted) {
            OnViewingEnd();
            return;
        }
        title = chooser.title, file = chooser.file, winner = chooser.winner, loser = chooser.loser;
    } else {
        CKifuKansyoSelectDialog chooser(static_cast<const Kisen&>(*kisen), key, m_viewing_season, m_viewing_part, &v.widget);
        if (game != -1)
            chooser.SetSelection(game);
        if (chooser.exec() != QDialog::Accepted) {
            OnViewingEnd();
            return;
        }
        title = chooser.title, file = chooser.file, winner = chooser.winner, loser = chooser.loser;
        index = chooser.GetSelection();
    }

    // The winner's picture goes to the side that made the record's last move.
    kifu_tree record;
    kifu_node* shown = nullptr;
    kaki_kifu_filter filter;
    filter.read_file(program + "kumoya/" + KansyoSeasonFolder() + "kifu/" + file, record, shown);
    kifu_node* last = record.root().line_end();
    if (last->kind != node_move && last->prev() != nullptr)
        last = last->prev();
    const bool second_won = last->kind == node_move && last->move.to.owner() == SECOND;
    const std::string picture_first = (second_won ? loser : winner) + "-s";
    const std::string picture_second = (second_won ? winner : loser) + "-s";
    StartKansyoView(title, file, picture_first, picture_second, record.first_name, record.second_name, "dummy",
                    "dummy", index);
}

void ViewingController::OnJuniKansyo() {
    if (v.modes.Mode() != ViewMode::idle && v.modes.Mode() != ViewMode::game_viewing)
        return;
    m_viewing_kind = 1;
    CJuniKansyoSelectDialog chooser(GetProgramFolder(), GetUserFolder(), &v.widget);
    if (chooser.exec() != QDialog::Accepted) {
        if (v.modes.Mode() == ViewMode::game_viewing)
            OnViewingEnd();
        return;
    }
    if (!v.ask_before_discard(kifu_text_ask_save))
        return;
    const int row = chooser.ChosenRow();
    const league_row& r = chooser.Data().games[row];
    v.modes.ModeFlags().resign_challenge.game = row;
    if (r[6] == "先手") {
        v.modes.ModeFlags().resign_challenge.winner_side = FIRST;
        m_kansyo.possible = true;
    } else if (r[6] == "後手") {
        v.modes.ModeFlags().resign_challenge.winner_side = SECOND;
        m_kansyo.possible = true;
    } else {
        m_kansyo.possible = false;
    }
    m_kansyo.names[0] = r[4];
    m_kansyo.names[1] = r[5];
    m_kansyo.at_once = chooser.ChoiceMode() == LeagueChoice::challenge;
    StartKansyoView(chooser.Data().GameTitle(row), chooser.GameFileName(), "", "", r[4], r[5], LeagueClassName(r[3]),
                    r[2], 0);
}

void ViewingController::OnMeijinKansyo() {
    if (v.modes.Mode() != ViewMode::idle && v.modes.Mode() != ViewMode::game_viewing)
        return;
    m_viewing_kind = 2;
    CMeijinKansyoSelectDialog chooser(GetProgramFolder(), &v.widget);
    if (chooser.exec() != QDialog::Accepted) {
        if (v.modes.Mode() == ViewMode::game_viewing)
            OnViewingEnd();
        return;
    }
    if (!v.ask_before_discard(kifu_text_ask_save))
        return;
    const int row = chooser.ChosenRow();
    const famous_row& r = chooser.Data().games[row];
    StartKansyoView(chooser.Data().GameTitle(row), chooser.GameFileName(), chooser.PictureKey(0),
                    chooser.PictureKey(1), r[3], r[4], FamousGameTitle(r), r[2], 0);
}
