#pragma once
// "名人戦・順位戦一覧" (220): the league games with player and opening filters and the challenge results, and
// "名人戦名局集一覧" (224): the famous games.
#include "play/init_dialog.h"
#include "viewing/famous_list.h"
#include "viewing/league_list.h"
#include "viewing/toryo_fight.h"

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QTreeWidget;

// What the user chose to do with the chosen game: watch it, or take up its resignation challenge.
enum class LeagueChoice { watch, challenge };

class CJuniKansyoSelectDialog final : public CInitDialog {
public:
    // Reads the lists from the program folder and the challenge results from the user's "toryofight.dat"
    // (a damaged file is reported once, here).
    CJuniKansyoSelectDialog(const std::string& program_folder, const std::string& user_folder, QWidget* parent = nullptr,
                            bool report_damage = true);

    void FillList();
    // Records a challenge's outcome and writes the file; false (after its message) when the write failed.
    bool SaveToryoFight(int index, bool won);
    // Chooses the filters as the combo boxes do (stored in [kansyo]).
    void SetPlayerFilters(int first, int second);
    void SetOpeningFilter(int opening);

    const LeagueData& Data() const { return m_data; }
    const std::vector<int>& Visible() const { return m_visible; }
    const std::vector<int>& Results() const { return m_results.Entries(); }
    int ChosenRow() const { return m_chosen; }
    LeagueChoice ChoiceMode() const { return m_mode; }
    std::string GameFileName() const { return m_data.GameFileName(m_chosen); }
    QTreeWidget* List() const { return m_list; }
    std::string RateText() const;

protected:
    void OnInitDialog() override;

private:
    void Choose(LeagueChoice mode);
    void ClearResults();

    LeagueData m_data;
    ToryoFightRecord m_results;
    std::vector<int> m_visible;
    int m_first = 0, m_second = 0, m_opening = 0;
    int m_chosen = -1;
    LeagueChoice m_mode = LeagueChoice::watch;
    QComboBox* m_first_box;
    QComboBox* m_second_box;
    QComboBox* m_opening_box;
    QTreeWidget* m_list;
    QLabel* m_rate;
};

class CMeijinKansyoSelectDialog final : public CInitDialog {
public:
    explicit CMeijinKansyoSelectDialog(const std::string& program_folder, QWidget* parent = nullptr);

    const FamousData& Data() const { return m_data; }
    int ChosenRow() const { return m_chosen; }
    std::string GameFileName() const { return FamousGameFileName(m_data.games[m_chosen]); }
    std::string PictureKey(int side) const { return m_data.PictureKey(m_chosen, side); }
    QTreeWidget* List() const { return m_list; }

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    FamousData m_data;
    int m_chosen = -1;
    QTreeWidget* m_list;
};

// The row of a report list's single selected line; -1 after its message for none
// or several lines.
int SingleSelectedRow(QTreeWidget* list);
