#include "app/viewing_controller.h"

#include "app/haya_view.h"

#include "app/main_frame.h"
#include "display/kifu_frame.h"
#include "analysis/graph_frame.h"
#include "display/record_files.h"
#include "platform/folders.h"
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
    if (!v.Frame())
        return;
    const std::string program = GetProgramFolder();
    for (const kansyo_command& c : kansyo_commands)
        if (c.id != 40169)
            v.Frame()->EnableCommand(c.id, KansyoPartHasGames(program, c.season, c.part));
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
    if (!v.Controller() || !v.PainterReady())
        return;
    v.DismissEvalGraph();
    v.DismissAnalysisGraph();
    v.EnableMenuSet(false);
    v.SetToolbarIndeterminate(true);
    if (v.Frame()) {
        v.Frame()->EnableCommand(40032, false);
        v.Frame()->EnableCommand(40040, true);
        for (int id : {40106, 40105, 40114, 40116, 40117, 40110})
            v.Frame()->EnableCommand(id, false);
        for (int id : {40086, 40087, 40089, 40091, 40092, 40093}) {
            v.Frame()->EnableCommand(id, true);
            v.Frame()->SetButtonIndeterminate(id, false);
        }
    }
    if (v.Flipped())
        v.OnFlipBoard(cmd::view_flip);
    v.SetMode(ViewMode::game_viewing);
    v.Painter().SetMode(ViewMode::game_viewing);

    static const char* const folders[] = {"kumoya/", "meijin/", "meijin/meikyoku/"};
    std::string path = GetProgramFolder() + folders[m_viewing_kind];
    if (m_viewing_kind == 0)
        path += KansyoSeasonFolder() + "kifu/";
    path += file;
    v.Painter().LoadKifuFile(path);
    v.ForgetKifuFileName();

    if (m_viewing_kind == 1) {
        // A record naming a player "@" shows the list's name instead.
        kifu_tree& record = v.Controller()->record();
        if (is_at_sign(record.first_name))
            record.first_name = m_kansyo.names[0];
        if (is_at_sign(record.second_name))
            record.second_name = m_kansyo.names[1];
        v.Painter().SetNames(record.first_name, record.second_name);
    }
    if (v.Frame())
        v.Frame()->setWindowTitle(QString::fromStdString(kViewingTitlePrefix[m_viewing_kind] + title + " - 疾風16"));
    if (!v.Controller()->GetStyleKey().empty()) {
        v.Controller()->SetStyleKey(std::string());
        v.ReloadBoardPictures();
    }

    v.Painter().Redraw();
    v.Painter().GotoPly(0);
    v.Painter().Redraw();
    v.update();
    v.UpdateTurnPane();
    v.KansyoDialog()->ShowComment();
    v.KansyoJuniDialog()->ShowComment();
    if (v.KifuFrame()) {
        v.KifuFrame()->Rebuild();
        v.KifuFrame()->SelectPly(0);
    }
    if (v.EvalGraph())
        v.EvalGraph()->SetCurrentPly(0);
    if (v.AnalysisGraph())
        v.AnalysisGraph()->SetCurrentPly(0);

    if (m_viewing_kind == 1) {
        v.KansyoJuniDialog()->SetGame(info1, info2, name_first, name_second, m_kansyo.possible);
        v.KansyoJuniDialog()->update();
        if (m_kansyo.at_once)
            v.OnResignChallenge(0, 0);
        else
            v.KansyoJuniDialog()->show();
    } else {
        v.KansyoDialog()->SetGame(picture_first, picture_second, name_first, name_second, index);
        v.KansyoDialog()->SetFamous(m_viewing_kind == 2);
        v.KansyoDialog()->update();
        v.KansyoDialog()->show();
    }
}

void ViewingController::OnViewingEnd() {
    if (v.Mode() != ViewMode::game_viewing)
        return;
    v.KansyoDialog()->hide();
    v.KansyoJuniDialog()->hide();
    v.EnableMenuSet(true);
    if (v.Frame()) {
        for (int id : {40037, 40038, 40032})
            v.Frame()->EnableCommand(id, false);
        for (int id : {40058, 40059, 40060, 40061})
            v.Frame()->EnableCommand(id, true);
        for (int id : {40036, 40084})
            v.Frame()->EnableCommand(id, false);
        for (int id : {40106, 40105, 40114, 40116, 40117, 40110})
            v.Frame()->EnableCommand(id, true);
    }
    v.SetToolbarIndeterminate(false);
    if (v.Frame()) {
        for (int id : {40036, 40037, 40038, 40090})
            v.Frame()->SetButtonIndeterminate(id, true);
        for (int id : {40040, 40039})
            v.Frame()->SetButtonIndeterminate(id, false);
    }
    v.SetMode(ViewMode::idle);
    v.Painter().SetMode(ViewMode::idle);
}

void ViewingController::OnViewingNext(int game) {
    switch (m_viewing_kind) {
    case 0: RunOpenKansyo(2, game); break;
    case 1: v.OnCommand(40186); break;
    case 2: v.OnCommand(40188); break;
    default: break;
    }
}

void ViewingController::OnOpenKansyo(int id) {
    KansyoCommandSeason(id, m_viewing_season, m_viewing_part);
    if (v.Mode() != ViewMode::idle && v.Mode() != ViewMode::game_viewing)
        return;
    // A season item opens the season it names, and only one that has games (its item is grey otherwise).
    m_kansyo_season_item = id != 40169;
    if (m_kansyo_season_item && !KansyoPartHasGames(GetProgramFolder(), m_viewing_season, m_viewing_part))
        return;
    m_viewing_kind = 0;
    if (!v.AskBeforeDiscard(kifu_text_ask_save))
        return;
    RunOpenKansyo(0, -1);
}

void ViewingController::RunOpenKansyo(int step, int game) {
    const std::string program = GetProgramFolder();
    std::unique_ptr<Kisen_Base> kisen = LoadKisen();
    std::string key;
    for (;;) {
        if (step == 0) {
            CKifuKansyoTitleDialog title(program, &v);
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
            CKifuKansyoKishiDialog kishi(*kisen, program, &v);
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
        CKifuKansyoSelectBanDialog chooser(static_cast<const Kisen_Ban&>(*kisen), &v);
        if (chooser.exec() != QDialog::Accepted) {
            OnViewingEnd();
            return;
        }
        title = chooser.title, file = chooser.file, winner = chooser.winner, loser = chooser.loser;
    } else {
        CKifuKansyoSelectDialog chooser(static_cast<const Kisen&>(*kisen), key, m_viewing_season, m_viewing_part, &v);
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
    if (v.Mode() != ViewMode::idle && v.Mode() != ViewMode::game_viewing)
        return;
    m_viewing_kind = 1;
    CJuniKansyoSelectDialog chooser(GetProgramFolder(), GetUserFolder(), &v);
    if (chooser.exec() != QDialog::Accepted) {
        if (v.Mode() == ViewMode::game_viewing)
            OnViewingEnd();
        return;
    }
    if (!v.AskBeforeDiscard(kifu_text_ask_save))
        return;
    const int row = chooser.ChosenRow();
    const league_row& r = chooser.Data().games[row];
    v.ModeFlags().resign_challenge.game = row;
    if (r[6] == "先手") {
        v.ModeFlags().resign_challenge.winner_side = FIRST;
        m_kansyo.possible = true;
    } else if (r[6] == "後手") {
        v.ModeFlags().resign_challenge.winner_side = SECOND;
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
    if (v.Mode() != ViewMode::idle && v.Mode() != ViewMode::game_viewing)
        return;
    m_viewing_kind = 2;
    CMeijinKansyoSelectDialog chooser(GetProgramFolder(), &v);
    if (chooser.exec() != QDialog::Accepted) {
        if (v.Mode() == ViewMode::game_viewing)
            OnViewingEnd();
        return;
    }
    if (!v.AskBeforeDiscard(kifu_text_ask_save))
        return;
    const int row = chooser.ChosenRow();
    const famous_row& r = chooser.Data().games[row];
    StartKansyoView(chooser.Data().GameTitle(row), chooser.GameFileName(), chooser.PictureKey(0),
                    chooser.PictureKey(1), r[3], r[4], FamousGameTitle(r), r[2], 0);
}
