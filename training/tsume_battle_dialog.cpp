#include "training/tsume_battle_dialog.h"

#include "platform/gui/message_box.h"
#include "training/kaisetsu_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// The panel forwards its painting and clicks to the dialog.
class battle_panel final : public QWidget {
public:
    explicit battle_panel(CTsumeBattleDialog& dialog) : QWidget(&dialog), d(dialog) { setFixedSize(330, 300); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        d.PaintPanel(p, width(), height());
    }
    void mousePressEvent(QMouseEvent* event) override {
        d.ClickPanel(event->position().toPoint().x(), event->position().toPoint().y());
    }

private:
    CTsumeBattleDialog& d;
};

} // namespace

CTsumeBattleDialog::CTsumeBattleDialog(const std::string& program_folder, const std::string& ini_path, QWidget* parent)
    : CInitDialog(parent), m_program_folder(program_folder), m_ini(ini_path) {
    setWindowTitle(qs("詰棋バトル"));
    m_progress.Load(m_ini);
    m_levels = dialog_item(new QComboBox(this), 1231);
    m_panel = dialog_item(new battle_panel(*this), 1236);
    m_figures = dialog_item(new QLabel(qs("あと　問"), this), 1042);
    m_info = dialog_item(new QLabel(this), 1043);
    m_hint = dialog_item(new QLabel(this), 1253);
    m_hint->setWordWrap(true);
    auto* ok = dialog_item(new QPushButton(qs("挑戦"), this), IDOK);
    auto* reset = dialog_item(new QPushButton(qs("記録リセット"), this), 1235);
    auto* cancel = dialog_item(new QPushButton(qs("終了"), this), IDCANCEL);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_levels, &QComboBox::activated, this, [this](int index) { OnLevelChange(index); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(dialog_item(new QLabel(qs("レベル"), this), 1041), 0, 0);
    layout->addWidget(m_levels, 0, 1);
    layout->addWidget(m_panel, 1, 0, 4, 2);
    layout->addWidget(m_figures, 1, 2);
    layout->addWidget(m_info, 2, 2);
    layout->addWidget(ok, 3, 2);
    layout->addWidget(reset, 4, 2);
    layout->addWidget(m_hint, 5, 0, 1, 2);
    layout->addWidget(cancel, 5, 2);
}

void CTsumeBattleDialog::OnInitDialog() {
    m_progress.Load(m_ini);
    FillLevelList();
    LoadPanel();
    Refresh();
}

void CTsumeBattleDialog::FillLevelList() {
    m_levels->clear();
    for (int i = 0; i <= m_progress.tlevel; ++i) {
        const int length = TsumeBattleMateLength(LoadTsumeBattleProblem(m_program_folder, i, 0));
        m_levels->addItem(qs(std::to_string(i + 1) + " (" + std::to_string(length) + "手詰)"));
    }
    m_levels->setCurrentIndex(m_progress.clevel);
}

void CTsumeBattleDialog::LoadPanel() {
    // The pictures are Windows bitmaps under a ".dat" name.
    m_picture = QImage(qs(m_program_folder + "tsumebattle/" + std::to_string(m_progress.clevel + 1) + ".dat"), "BMP");
}

void CTsumeBattleDialog::PaintPanel(QPainter& p, int width, int height) const {
    const int w = width / 3, h = height / 3;
    QFont font(qs("IPAGothic"));
    font.setPixelSize(21);  // 16 points at 96 dots per inch
    p.setFont(font);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int n = 3 * r + c + 1;
            const QRect cell(c * w, r * h, w, h);
            if (m_progress.Revealed(n - 1)) {
                if (!m_picture.isNull())
                    p.drawImage(cell.topLeft(), m_picture, QRect((m_picture.width() - width) / 2 + c * w, r * h, w, h));
            } else {
                p.fillRect(cell, QColor(200, 200, 200));
                p.setPen(Qt::white);
                p.drawLine(cell.topLeft(), cell.topRight());
                p.drawLine(cell.topLeft(), cell.bottomLeft());
                p.setPen(Qt::black);
                p.drawLine(cell.bottomLeft(), cell.bottomRight());
                p.drawLine(cell.topRight(), cell.bottomRight());
                p.drawText(cell, Qt::AlignCenter, QString::number(n));
            }
            if (n == m_progress.problem + 1) {
                p.setPen(QPen(Qt::red, 2));
                p.setBrush(Qt::NoBrush);
                p.drawRect(cell.adjusted(3, 3, -3, -3));
            }
        }
    }
}

void CTsumeBattleDialog::Refresh() {
    m_figures->setText(qs(m_progress.ProgressText()));
    m_info->setText(qs(m_progress.InfoText()));
    m_hint->setText(qs("正解した問題にカーソルを合わせて「挑戦」ボタンを押すと、「正解確認」で正解手順と解説を見ることができます。"));
    m_panel->update();
}

void CTsumeBattleDialog::ClickPanel(int x, int y) {
    const int w = m_panel->width() / 3, h = m_panel->height() / 3;
    if (x < 0 || y < 0 || w <= 0 || h <= 0)
        return;
    const int index = (y / h) * 3 + x / w;
    if (index != m_progress.problem) {
        // The pixels below the last row give no problem.
        m_progress.problem = index;
        Refresh();
    }
}

void CTsumeBattleDialog::OnLevelChange(int index) {
    if (index < 0 || index == m_progress.clevel)
        return;
    m_progress.problem = tsume_battle_progress::kNone;
    m_progress.clevel = index;
    LoadPanel();
    Refresh();
}

void CTsumeBattleDialog::OnReset() {
    if (message_box("全ての解答履歴が削除されます\nよろしいですか?", "クリア確認", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    m_progress.Reset();
    m_progress.Save(m_ini);
    FillLevelList();
    LoadPanel();
    Refresh();
}

void CTsumeBattleDialog::accept() {
    if (m_progress.problem >= tsume_battle_progress::kProblems) {
        message_box("問題を選択してください。");
        return;
    }
    m_answer_flag = false;
    if (m_progress.OffersAnswer()) {
        CSelectABDialog ask("選択", "正解手順を確認しますか?", "再挑戦しますか?", "正解確認", "再挑戦", this);
        if (ask.exec() != QDialog::Accepted)
            return;
        m_answer_flag = ask.Choice() == 0;
    }
    // The choice is kept even when the game does not start, as the dialog stores it on "挑戦".
    tsume_battle_progress stored;
    stored.Load(m_ini);
    stored.problem = m_progress.problem;
    stored.clevel = m_progress.clevel;
    stored.Save(m_ini);
    m_problem = LoadTsumeBattleProblem(m_program_folder, m_progress.clevel, m_progress.problem);
    m_answer = m_problem;
    m_mate_length = TsumeBattleMateLength(m_problem);
    if (!m_answer_flag) {
        m_problem.root().comment.clear();
        m_problem.cut_after(&m_problem.root());
    }
    CInitDialog::accept();
}

void CTsumeBattleDialog::RecordSolved() {
    m_progress.RecordSolved();
    m_progress.Save(m_ini);
}

void CTsumeBattleDialog::RecordFailure() {
    m_progress.RecordFailure();
    m_progress.Save(m_ini);
}
