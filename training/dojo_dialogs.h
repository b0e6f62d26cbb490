#pragma once
// The opening dojo's dialogs: the choice of position, side and level with the position, its explanation, the
// user's results and rank (CDojoDialog), the results of every position (CDojoIchiranDialog), and the small
// window that offers to skip the replay before a dojo game (CDojoSaigenDialog).
#include "records/kifu_tree.h"
#include "training/dojo_records.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class CDojoDialog final : public QDialog {
public:
    CDojoDialog(const std::string& program_folder, const std::string& user_folder, const std::string& user_ini,
                double scale, QWidget* parent = nullptr);

    // Refills the combos and every display from the index, the chosen game and the results.
    void LoadIndex();
    void SaveSettings();

    const kifu_tree& Record() const { return m_record; }
    const std::string& GameKey() const { return m_game_key; }
    int Teban() const { return m_teban; }
    int Level() const { return m_level; }
    bool JumpToLesson() const { return m_jump; }

    // Tests: the controls by item number and the buttons' actions.
    QWidget* Item(int id) const;
    void PressJump() { OnJump(); }
    void PressReset() { OnReset(); }

private:
    void OnSelect(int which, int row);
    void OnJump();
    void OnReset();
    void FillResults();
    void Exchange();

    std::string m_program, m_user_ini;
    double m_scale;
    dojo_records m_records;
    dojo_index m_index;
    int m_senkei = 0, m_senpo = 0, m_fine = 0, m_kyokumen = 0, m_teban = 0, m_level = 14;
    kifu_tree m_record;
    std::string m_game_key;
    bool m_jump = false;
    bool m_filling = false;

    QComboBox* m_combo[4];  // 1195 戦型, 1196 戦法, 1197 細分類, 1198 局面
    QComboBox* m_side;      // 1199
    QComboBox* m_levels;    // 1201
    QLabel* m_diagram;      // 1194
    QPlainTextEdit* m_text; // 1192
    QTreeWidget* m_results; // 1200
    QLabel* m_points;       // 1207
    QLabel* m_best[2];      // 1208, 1209
    QLabel* m_rank;         // 1210
    QLabel* m_needed;       // 1211
    QPushButton* m_ok;
};

class CDojoIchiranDialog final : public QDialog {
public:
    CDojoIchiranDialog(const std::string& program_folder, const std::string& key, const dojo_records& records,
                       QWidget* parent = nullptr);
    QTreeWidget* List() const { return m_list; }

private:
    QTreeWidget* m_list;
};

// Modeless while the dojo record replays: "再生スキップ" stops the replay and keeps the check box's choice.
class CDojoSaigenDialog final : public QDialog {
public:
    // `stop` stops the replay; `keep` stores the "do not replay again" choice.
    CDojoSaigenDialog(std::function<void()> stop, std::function<void(bool)> keep, QWidget* parent = nullptr);
    QCheckBox* NeverAgain() const { return m_never; }
    void PressSkip() { OnSkip(); }

private:
    void OnSkip();
    std::function<void()> m_stop;
    std::function<void(bool)> m_keep;
    QCheckBox* m_never;
};
