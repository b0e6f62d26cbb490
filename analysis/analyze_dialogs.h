#pragma once
// The record analysis's two dialogs: CAnalyzeInitDialog "棋譜解析" (the analysis strength and whether the
// players' strength is estimated, kept in "user.ini") and CAnalyzeKifuResultDialog "棋力推定結果".
#include "analysis/analysis_stats.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

class CAnalyzeInitDialog final : public QDialog {
public:
    // Reads [analyze] kiryoku (default 12) and kiryoku_estimation (default 1, any non-zero value is on).
    explicit CAnalyzeInitDialog(QWidget* parent = nullptr);

    int Kiryoku() const { return m_kiryoku; }
    bool Estimation() const { return m_estimation; }
    QComboBox* LevelBox() const { return m_level; }
    QCheckBox* EstimationBox() const { return m_estimate; }

    // OK: takes the choices and writes them back to "user.ini".
    void accept() override;

private:
    int m_kiryoku;
    bool m_estimation;
    QComboBox* m_level;
    QCheckBox* m_estimate;
};

class CAnalyzeKifuResultDialog final : public QDialog {
public:
    // The figures of both players at the analysis strength kiryoku.
    CAnalyzeKifuResultDialog(const AnalysisStats& stats, int kiryoku, QWidget* parent = nullptr);

    // The eight texts: agreement, largest loss, average loss, estimate of the first player, then the second's.
    QString Text(int side_index, int row) const;

private:
    AnalysisStats m_stats;
    QLabel* m_texts[2][4];
};
