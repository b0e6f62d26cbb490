#pragma once
// CUserPerfDialog "棋力分析": for the current rating profile a radar of the five skills now and ten games earlier,
// the history of one chosen series over all rated games, and the review of the last game.
#include <QImage>

#include "play/init_dialog.h"
#include "play/skill_chart.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class Rating;

// The two charts drawn into pictures of the controls' sizes.
void DrawSkillRadar(QImage& image, const SkillChartData& data);
void DrawRatingGraph(QImage& image, const SkillChartData& data, int series);

class CUserPerfDialog : public CInitDialog {
public:
    // Reads the store once (LoadGames); changes nothing in it.
    CUserPerfDialog(const Rating& rating, QWidget* parent = nullptr);
    const SkillChartData& Data() const { return m_data; }
    int Series() const { return m_series; }
    // The two pictures as last drawn.
    const QImage& Radar() const { return m_radar_image; }
    const QImage& Graph() const { return m_graph_image; }

protected:
    void OnInitDialog() override;

private:
    void OnSelectSeries();
    void Draw();

    SkillChartData m_data;
    std::string m_review;
    int m_series = 0;
    QLabel* m_radar = nullptr;
    QLabel* m_graph = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QComboBox* m_combo = nullptr;
    QImage m_radar_image;
    QImage m_graph_image;
};
