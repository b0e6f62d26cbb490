#pragma once
// Game viewing (view mode game_viewing) and its three choosers: the women's open tournament by season, part
// and bracket or final table (40169 and the season commands), the title-match and league list (40186) and the
// famous games (40188). The view is its host: the painter, the frame's menus, the viewer windows.
#include <memory>
#include <string>
#include <vector>

struct view_host;
class Kisen_Base;

class ViewingController {
public:
    explicit ViewingController(view_host& view) : v(view) {}

    // Enters game viewing with one game of the viewing kind's folder: the record on the board at ply 0, the
    // kind's viewer window (the league's challenge at once instead when asked). `index` travels back with
    // UM_VIEWING_NEXT for the tournament's bracket.
    void StartKansyoView(const std::string& title, const std::string& file, const std::string& picture_first,
                         const std::string& picture_second, const std::string& name_first,
                         const std::string& name_second, const std::string& info1, const std::string& info2,
                         int index);
    // Leaves game viewing (nothing in other modes); the record stays on the board.
    void OnViewingEnd();
    // UM_VIEWING_NEXT: the chooser of the viewing kind again.
    void OnViewingNext(int game);
    // The women's open tournament: the 34 season commands store their season and part, then the flow from the
    // season dialog (step 0) or the game choice (step 2, `game` preselected; -1 none).
    void OnOpenKansyo(int id);
    void RunOpenKansyo(int step, int game);
    // Greys each season item of the menu whose season and part has no games (KansyoPartHasGames).
    void GreySeasonsWithoutGames();
    // 40186 the title-match and league list; 40188 the famous games.
    void OnJuniKansyo();
    void OnMeijinKansyo();
    // The season folder ("2016Y/") and the tournament object of the viewing season and part.
    std::string KansyoSeasonFolder() const;
    std::unique_ptr<Kisen_Base> LoadKisen() const;
    int ViewingKind() const { return m_viewing_kind; }
    int ViewingSeason() const { return m_viewing_season; }
    int ViewingPart() const { return m_viewing_part; }

private:
    view_host& v;
    int m_viewing_kind = 0;
    int m_viewing_season = 10;
    int m_viewing_part = 0;
    bool m_kansyo_season_item = false;  // the tournament was opened by a season item of the menu
    // The league game being viewed: whether its challenge is possible, asked at once, and the list's names.
    struct kansyo_challenge {
        bool possible = false;
        bool at_once = false;
        std::string names[2];
    } m_kansyo;
};

// The season and part of a women's open tournament command; false for another command.
bool KansyoCommandSeason(int id, int& season, int& part);
// The 34 commands.
std::vector<int> KansyoCommandIds();
