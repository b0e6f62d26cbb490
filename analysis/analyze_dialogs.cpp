/*
 * Asks for the analysis strength before a record analysis and shows both players' figures after
 * it. The first dialog loads its choices from the ini settings and stores them again only when
 * accepted; the second builds its labels once from finished statistics. The strength is held as a
 * list index, 0 for level 16, and AnalysisResultTexts expects it in that same form.
 */
#include "analysis/analyze_dialogs.h"

#include "game/levels.h"
#include "game/user_ini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kAnalysisLevels = 17;  // levels 16 (初段) .. 32 (Pro+2)

QString text(const std::string& s) { return QString::fromUtf8(s.c_str()); }

} // namespace

CAnalyzeInitDialog::CAnalyzeInitDialog(QWidget* parent)
    : QDialog(parent), m_kiryoku(ReadIniInt("analyze", "kiryoku", 12)),
      m_estimation(ReadIniInt("analyze", "kiryoku_estimation", 1) != 0) {
    setWindowTitle(text("棋譜解析"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text("解析の棋力を指定してください。"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(text("棋力"), this));
    m_level = new QComboBox(this);
    // Items go in by ascending level, so the combo index is itself the kiryoku value; reordering
    // them would change the meaning of the stored setting.
    for (int i = 0; i < kAnalysisLevels; ++i) m_level->addItem(text(std::string(LevelName(16 + i))));
    // A stored index outside the list shows the default.
    m_level->setCurrentIndex(m_kiryoku >= 0 && m_kiryoku < kAnalysisLevels ? m_kiryoku : 12);
    row->addWidget(m_level, 1);
    layout->addLayout(row);
    m_estimate = new QCheckBox(text("対局者の棋力推定を行う"), this);
    m_estimate->setChecked(m_estimation);
    layout->addWidget(m_estimate);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(text("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(text("キャンセル"), QDialogButtonBox::RejectRole);
    // The slot is virtual, so although it is named through QDialog, pressing OK runs this class's
    // accept() and saves the choices.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Copies the widgets into the members before closing, so Kiryoku() and Estimation() give the
// user's choice only after acceptance; a cancelled dialog keeps what it read and writes nothing.
void CAnalyzeInitDialog::accept() {
    m_kiryoku = m_level->currentIndex();
    m_estimation = m_estimate->isChecked();
    WriteIniInt("analyze", "kiryoku", m_kiryoku);
    WriteIniInt("analyze", "kiryoku_estimation", m_estimation ? 1 : 0);
    QDialog::accept();
}

CAnalyzeKifuResultDialog::CAnalyzeKifuResultDialog(const AnalysisStats& stats, int kiryoku, QWidget* parent)
    : QDialog(parent), m_stats(stats) {
    setWindowTitle(text("棋力推定結果"));
    auto* layout = new QVBoxLayout(this);
    auto* sides = new QHBoxLayout;
    for (int side = 0; side < 2; ++side) {
        const AnalysisSideTexts t = AnalysisResultTexts(m_stats, side, kiryoku);
        auto* group = new QGroupBox(text(side == 0 ? "先手" : "後手"), this);
        auto* column = new QVBoxLayout(group);
        // This order fixes the row numbers that Text() takes: 0 agreement, 1 largest loss, 2
        // average loss, 3 estimate.
        const std::string* rows[4] = {&t.agreement, &t.largest_loss, &t.average_loss, &t.estimate};
        for (int r = 0; r < 4; ++r) {
            // The group box is the label's parent and deletes it; m_texts only keeps pointers for
            // Text().
            m_texts[side][r] = new QLabel(text(*rows[r]), group);
            column->addWidget(m_texts[side][r]);
        }
        sides->addWidget(group);
    }
    layout->addLayout(sides);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(text("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// Any side_index other than 0 means the second player, while row must be 0 to 3, as it indexes the
// array directly.
QString CAnalyzeKifuResultDialog::Text(int side_index, int row) const {
    return m_texts[side_index == 0 ? 0 : 1][row]->text();
}
