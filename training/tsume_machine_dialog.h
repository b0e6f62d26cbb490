#pragma once
// CTsumeMachineDialog, "詰将棋生成": the mate-problem rating with its best, the solved count and ratio, the
// creation level, and a fresh start at a declared strength (CTsumeMachineInitDialog, "初期設定").
#include "play/init_dialog.h"
#include "training/tsume_machine_records.h"

class QComboBox;
class QLabel;

class CTsumeMachineDialog : public CInitDialog {
public:
    CTsumeMachineDialog(const std::string& user_folder, QWidget* parent = nullptr);
    tsume_machine_records& Records() { return m_records; }
    int UpdateResult(double level_value, bool solved) { return m_records.UpdateResult(level_value, solved); }
    void OnReset();

protected:
    void OnInitDialog() override { Refresh(); }
    void accept() override;

private:
    void Refresh();
    tsume_machine_records m_records;
    QComboBox* m_creation;
    QLabel* m_rating;
    QLabel* m_best;
    QLabel* m_solved;
    QLabel* m_ratio;
};

// "初期設定": the declared strength 0..8 ("10級" .. "四段"), or -1 when cancelled.
int AskTsumeMachineStrength(QWidget* parent);
