#include "training/tsume_book_dialogs.h"

#include "game/user_ini.h"
#include "platform/gui/message_box.h"
#include "training/dialog_buttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The cover area paints the dialog's cover scaled to its height, centred.
class cover_area final : public QWidget {
public:
    cover_area(QWidget* parent, const QImage* cover) : QWidget(parent), m_cover(cover) { setFixedSize(200, 260); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (m_cover->isNull())
            return;
        const int h = height();
        const int w = std::min(width(), h * m_cover->width() / std::max(1, m_cover->height()));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect((width() - w) / 2, 0, w, h), *m_cover);
    }

private:
    const QImage* m_cover;
};

std::unique_ptr<problem_grid_progress> book_progress(const book_folders& where, const std::string& folder) {
    auto p = std::make_unique<tsume_book_progress>(CountBookProblems(where, folder));
    p->Load(where.SaveIniPath(folder), "tsumebook");
    return p;
}

} // namespace

CBookSelectDialog::CBookSelectDialog(const book_folders& where, bool rebuild, QWidget* parent)
    : CInitDialog(parent), m_where(where) {
    setWindowTitle(qs("詰将棋コレクション"));
    m_books = rebuild ? BuildBookIndex(where) : LoadBookList(where);
    m_selected = ReadIniInt("tsumebook", "selected", 0);
    m_show_at_start = ReadIniInt("window", "displaytitle", 1);
    if (m_selected < 0 || m_selected >= static_cast<int>(m_books.size()))
        m_selected = 0;
    m_list = dialog_item(new QListWidget(this), 1200);
    m_list->setMinimumWidth(260);
    m_cover_area = dialog_item(new cover_area(this, &m_cover), 1296);
    m_show = dialog_item(new QCheckBox(qs("起動時にこの画面を表示する"), this), 1278);
    auto [ok, cancel] = MakeOkCancel(this, "OK", "キャンセル");
    // Nothing to choose: OK stays grey.
    ok->setEnabled(!m_books.empty());
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { OnBookChange(row); });
    connect(m_show, &QCheckBox::toggled, this, [this](bool on) {
        if (static_cast<int>(on) != m_show_at_start) {
            m_show_at_start = on;
            WriteIniInt("window", "displaytitle", m_show_at_start);
        }
    });
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_list, 0, 0);
    layout->addWidget(m_cover_area, 0, 1);
    layout->addWidget(m_show, 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 1, 1);
}

void CBookSelectDialog::OnInitDialog() {
    LoadCover();
    for (const BookEntry& e : m_books)
        m_list->addItem(qs(e.title + " (" + std::to_string(e.solved) + " / " + std::to_string(e.problems) + ")"));
    if (!m_books.empty())
        m_list->setCurrentRow(m_selected);
    m_show->setChecked(m_show_at_start != 0);
}

void CBookSelectDialog::LoadCover() {
    m_cover = m_books.empty() ? QImage() : QImage(qs(m_where.File(m_books[m_selected].folder, "cover.bmp")), "BMP");
    m_cover_area->update();
}

void CBookSelectDialog::OnBookChange(int row) {
    if (row < 0 || row == m_selected || row >= static_cast<int>(m_books.size()))
        return;
    m_selected = row;
    LoadCover();
    SaveSelection();
}

void CBookSelectDialog::SaveSelection() const {
    WriteIniInt("tsumebook", "selected", m_selected);
    WriteIniInt("window", "displaytitle", m_show_at_start);
}

void CBookSelectDialog::accept() {
    if (m_books.empty())
        return;
    SaveSelection();
    CInitDialog::accept();
}

std::pair<std::string, std::string> CBookSelectDialog::GetSelectedBook() const {
    if (m_books.empty())
        return {};
    return {m_books[m_selected].folder, m_books[m_selected].title};
}

CTsumeBookDialog::CTsumeBookDialog(const book_folders& where, const std::string& folder, const std::string& title,
                                   QWidget* parent)
    : CProblemGridDialog(book_progress(where, folder), 5, true, QSize(360, 300), parent), m_where(where),
      m_folder(folder) {
    setWindowTitle(qs(title + " : 詰棋問題選択"));
    dialog_item(m_chapters, 1291);
    dialog_item(m_panel, 1290);
    dialog_item(m_figures, 1294);
    dialog_item(m_info, 1293);
    dialog_item(m_hint, 1295);
    auto [ok, cancel] = MakeOkCancel(this, "挑戦", "終了");
    auto* reset = dialog_item(new QPushButton(qs("記録リセット"), this), 1292);
    auto* answer = dialog_item(new QPushButton(qs("正解を見る"), this), 1296);
    m_ok = ok;
    m_answer_button = answer;
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(answer, &QPushButton::clicked, this, [this] { OnShowAnswer(); });
    auto* layout = new QGridLayout(this);
    layout->addWidget(dialog_item(new QLabel(qs("レベル"), this), 1041), 0, 0);
    layout->addWidget(m_chapters, 0, 1);
    layout->addWidget(m_panel, 1, 0, 5, 2);
    layout->addWidget(m_figures, 1, 2);
    layout->addWidget(m_info, 2, 2);
    layout->addWidget(ok, 3, 2);
    layout->addWidget(answer, 4, 2);
    layout->addWidget(reset, 5, 2);
    layout->addWidget(m_hint, 6, 0, 1, 2);
    layout->addWidget(cancel, 6, 2);
}

void CTsumeBookDialog::SaveProgress() { Progress().Save(m_where.SaveIniPath(m_folder), "tsumebook"); }

kifu_tree CTsumeBookDialog::LoadProblem(int chapter, int number) const {
    return LoadBookProblem(m_where, m_folder, chapter, number);
}

std::string CTsumeBookDialog::ChapterLabel(int chapter) const {
    return chapter < Progress().chapters ? std::to_string(chapter + 1) + "章" : std::string();
}

std::string CTsumeBookDialog::PicturePath(int chapter) const {
    return m_where.File(m_folder, "panel/" + std::to_string(chapter + 1) + ".dat");
}

void CTsumeBookDialog::Refresh() {
    m_hint->setText(qs("一度挑戦した問題については、「正解を見る」ボタンで正解手順と解説を見ることができます。"));
    const problem_grid_progress& p = Progress();
    m_ok->setEnabled(p.Chosen());
    m_answer_button->setEnabled(p.Chosen() && p.touched[p.clevel][p.problem] != 0);
    CProblemGridDialog::Refresh();
}

void CTsumeBookDialog::accept() {
    if (!Progress().Chosen()) {
        message_box("問題を選択してください。");
        return;
    }
    Start(false);
}

void CTsumeBookDialog::OnShowAnswer() {
    if (Progress().Chosen())
        Start(true);
}
