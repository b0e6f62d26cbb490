#pragma once
// CKifusyuDispDialog, the collection-analysis result window "棋譜集解析結果" (view mode 11): the win and loss
// record per opening type of the target players or of everyone (総合結果), and the collection's moves in the
// position on the board with frequency and win rate from a chosen point of view (指し手情報). A clicked move goes
// to the view as UM_KIFUSYU_LIST_CLICK; the window saves the collection as an opening book. Created hidden with
// the view and placed by itself; its close box asks and then posts UM_KIFUSYU_CLOSED.
#include "analysis/kifusyu_job.h"
#include "analysis/kifusyu_result.h"
#include "platform/gui/side_window.h"

#include <QDialog>
#include <QTreeWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKifusyuDispDialog;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class shogiban;

// The move list (1111): a left press or double click on a cell acts at once.
class CKDispListCtrl final : public QTreeWidget {
public:
    CKDispListCtrl(CKifusyuDispDialog& owner, QWidget* parent);
    int HitRow() const { return m_hit_row; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}

private:
    void OnPress(QMouseEvent* event);
    CKifusyuDispDialog& m_owner;
    int m_hit_row = -1;
};

// "定跡として保存": the book's file name and the three exclusions.
class CKifusyuSaveDialog final : public QDialog {
public:
    explicit CKifusyuSaveDialog(QWidget* parent = nullptr);
    const std::string& FileName() const { return m_name; }
    bool ExcludeStrong() const;
    bool ExcludeWeak() const;
    bool Prune() const;
    // 保存: an empty name is refused; an existing file is overwritten only after Yes.
    void accept() override;

private:
    std::string m_name;
    QLineEdit* m_edit;
    QCheckBox* m_checks[3];
};

// "棋風学習": the model's file name, the number of games and the memory it would take.
class CKifusyuKifuuSaveDialog final : public QDialog {
public:
    CKifusyuKifuuSaveDialog(int games, QWidget* parent = nullptr);
    const std::string& FileName() const { return m_name; }
    void accept() override;

private:
    std::string m_name;
    QLineEdit* m_edit;
};

// The checks of an OK that names an output file: an empty name, or an existing file and the answer No.
bool AcceptOutputName(const std::string& name);

class CKifusyuDispDialog final : public side_window {
public:
    CKifusyuDispDialog(QWidget* owner, hwnd view);

    // Takes over the hash, builds the summary rows of both modes from the scan's tables and fills the summary.
    void ComputeStatistics(std::unique_ptr<joban_hash> hash, const kifusyu_tables& tables);
    // The games with their masks (shared with the scan, which no longer changes them).
    void SetGames(kifusyu_games games) { m_games = std::move(games); }
    // Lists the hash's moves of the board's position (row 0 steps back) and sets the caption.
    void ShowPosition(const shogiban& board);
    void FillViewCombo();
    void FillSummaryList();
    // The analysis ended: the hash is freed.
    void FreeHash() { m_hash.reset(); }

    // A left click on a cell of the move list (row -1: no row).
    void OnLeftClick(int row, int column);
    void OnModeChanged(int mode);
    void OnViewChanged(int index);
    // 1121 定跡として保存; 1122 棋風を学習して保存 (the button stays hidden).
    void OnSaveBook();
    void OnLearnStyle();

    move_word LastChosen() const { return m_last_chosen; }
    int SummaryMode() const { return m_mode; }
    int View() const { return m_views[m_mode]; }
    const joban_hash* Hash() const { return m_hash.get(); }
    const kifusyu_games& Games() const { return m_games; }
    CKDispListCtrl* MoveList() const { return m_moves; }
    QTreeWidget* SummaryList() const { return m_summary; }
    QComboBox* ModeCombo() const { return m_mode_combo; }
    QComboBox* ViewCombo() const { return m_view_combo; }

    // The style-learning job the view runs under its progress box: 1 saved, 0 failed, -1 cancelled.
    using learn_style_job = std::function<int(const std::string& path, const kifusyu_games& games)>;
    void SetLearnStyleJob(learn_style_job job) { m_learn_style = std::move(job); }
    // Tests: the save dialog's answer (false: cancelled) instead of the dialog.
    struct save_answer {
        std::string path;
        bool exclude_strong = false, exclude_weak = false, prune = false;
    };
    static void SetSaveDialogForTest(std::function<bool(save_answer&)> answer);

protected:
    void OnCloseBox() override;
    // Enter and Escape do not close the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillMoveList();
    void SelectRow(int row, bool selected);

    CKDispListCtrl* m_moves;
    QTreeWidget* m_summary;
    QComboBox* m_mode_combo;
    QComboBox* m_view_combo;
    QPushButton* m_learn_button;
    std::unique_ptr<joban_hash> m_hash;
    kifusyu_games m_games;
    position_key m_key{};
    int m_side = 0;
    std::vector<joban_move> m_position_moves;
    std::vector<std::string> m_texts;
    move_word m_last_chosen = 0;
    int m_mode = 0;
    std::array<int, 2> m_views{0, 5};
    std::array<std::vector<kifusyu_summary_row>, 2> m_rows;
    bool m_filling = false;
    learn_style_job m_learn_style;
};
