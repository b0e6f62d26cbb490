#pragma once
// CTsumeBattleDialog, "詰棋バトル": 24 levels of nine mate problems on a 3 x 3 panel over the level's picture.
#include "training/problem_grid_dialog.h"
#include "training/tsume_battle_records.h"

class CTsumeBattleDialog : public CProblemGridDialog {
public:
    // Loads [tsumebattle] of `ini_path`; the problems and pictures are under the program folder.
    CTsumeBattleDialog(const std::string& program_folder, const std::string& ini_path, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void accept() override;
    void SaveProgress() override;
    kifu_tree LoadProblem(int chapter, int number) const override;
    std::string ChapterLabel(int chapter) const override;
    std::string PicturePath(int chapter) const override;
    void Refresh() override;

private:
    std::string m_program_folder;
    std::string m_ini;
};
