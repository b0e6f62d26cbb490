#include "viewing/bracket_dialog.h"

#include "viewing/kansyo_choosers.h"

#include "platform/gui/message_box.h"
#include "platform/text_encoding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont BracketFont() {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(12);
    return font;
}

// The label's characters grouped two CP932 bytes a line, as the names are written downward.
std::vector<std::string> vertical_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        line += text.substr(i, n);
        i += n;
        if (sjis_width(line) >= 2) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

}  // namespace

void PaintBracket(QImage& image, const BracketDrawing& drawing, int selected) {
    image.fill(Qt::white);
    if (!drawing.valid)
        return;
    QPainter p(&image);
    const QFont font = BracketFont();
    p.setFont(font);
    const QFontMetrics metrics(font);
    const int average = metrics.averageCharWidth();
    p.setPen(Qt::black);
    for (const bracket_label& label : drawing.labels) {
        int y = label.y;
        for (const std::string& line : vertical_lines(label.text)) {
            p.drawText(label.x - average, y + metrics.ascent(), QString::fromStdString(line));
            y += metrics.height();
        }
    }
    const QPen thin(Qt::black, 1), thick(Qt::black, 3);
    for (const bracket_segment& s : drawing.lines) {
        p.setPen(s.thick ? thick : thin);
        p.drawLine(s.x1, s.y1, s.x2, s.y2);
    }
    p.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < drawing.games.size(); ++i) {
        const BracketGame& g = drawing.games[i];
        const std::string marks = BracketMarkText(g.marks);
        if (!marks.empty()) {
            p.setPen(Qt::black);
            p.drawText(g.x - sjis_width(marks) * average / 2, g.y + 5 + metrics.ascent(), QString::fromStdString(marks));
        }
        if (static_cast<int>(i) == selected) {
            p.setPen(QPen(Qt::red, 3));
        } else {
            QPen dotted(QColor(150, 150, 150), 1);
            dotted.setStyle(Qt::DotLine);
            p.setPen(dotted);
        }
        p.drawEllipse(QPoint(g.x, g.y), 20, 20);
    }
}

class CKifuKansyoSelectDialog::bracket_view final : public QWidget {
public:
    explicit bracket_view(CKifuKansyoSelectDialog* dialog) : QWidget(dialog), m_dialog(dialog) {
        setFixedSize(640, 420);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QImage image(size(), QImage::Format_RGB32);
        const BracketDrawing drawing = m_dialog->Drawing();
        PaintBracket(image, drawing, m_dialog->m_game);
        m_dialog->m_games = drawing.games;
        QPainter(this).drawImage(0, 0, image);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_dialog->ClickAt(event->position().toPoint().x(), event->position().toPoint().y());
    }

private:
    CKifuKansyoSelectDialog* m_dialog;
};

CKifuKansyoSelectDialog::CKifuKansyoSelectDialog(const Kisen& kisen, const std::string& key, int season, int part,
                                                 QWidget* parent)
    : CInitDialog(parent), m_kisen(kisen), m_season(season), m_part(part) {
    setWindowTitle(qs("対局選択"));
    if (!key.empty())
        m_group = kisen.FindGroup(key);
    m_groups = dialog_item(new QComboBox(this), 1231);
    m_view = dialog_item(new bracket_view(this), 1225);
    auto* watch = dialog_item(new QPushButton(qs("棋譜鑑賞"), this), IDOK);
    auto* leave = dialog_item(new QPushButton(qs("鑑賞終了"), this), IDCANCEL);
    watch->setDefault(true);
    auto* top = new QHBoxLayout;
    top->addWidget(m_groups);
    top->addWidget(new QLabel(qs("鑑賞する対局(円で示された点)を選択してください"), this), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(watch);
    buttons->addWidget(leave);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view);
    layout->addLayout(buttons);
    connect(watch, &QPushButton::clicked, this, &QDialog::accept);
    connect(leave, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_groups, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index != m_group)
            ChooseGroup(index);
    });
}

QWidget* CKifuKansyoSelectDialog::Frame() const {
    return m_view;
}

void CKifuKansyoSelectDialog::OnInitDialog() {
    if (m_group < 0)
        m_group = 0;
    const QSignalBlocker block(m_groups);
    for (int g = 0; g < static_cast<int>(m_kisen.groups.size()); ++g)
        m_groups->insertItem(g, qs(BracketGroupName(m_part, g)));
    if (m_group < m_groups->count())
        m_groups->setCurrentIndex(m_group);
    // The games of the first painting, so a preselection is there before the frame is shown.
    m_games = Drawing().games;
}

BracketDrawing CKifuKansyoSelectDialog::Drawing() const {
    if (m_group < 0 || m_group >= static_cast<int>(m_kisen.groups.size()) || m_group >= MaxBracketGroups(m_part))
        return {};
    return LayOutBracket(m_kisen.groups[m_group], m_view->width());
}

void CKifuKansyoSelectDialog::SetSelection(int value) {
    DecodeBracketSelection(value, m_group, m_game);
}

int CKifuKansyoSelectDialog::GetSelection() const {
    return EncodeBracketSelection(m_group, m_game);
}

void CKifuKansyoSelectDialog::ChooseGroup(int group) {
    m_group = group;
    m_games.clear();  // the next painting finds the group's games
    m_game = -1;
    m_view->update();
}

void CKifuKansyoSelectDialog::ClickAt(int x, int y) {
    const int hit = BracketHit(m_games, x, y);
    if (hit != m_game) {
        m_game = hit;
        m_view->update();
    }
}

void CKifuKansyoSelectDialog::accept() {
    m_games = Drawing().games;
    if (m_game < 0 || m_game >= static_cast<int>(m_games.size())) {
        WarnNoGameChosen(this);
        return;
    }
    const BracketGame& game = m_games[m_game];
    std::string suffix;
    if (!game.marks.empty()) {
        CKifuKansyoSelectFightDialog fight(this);
        for (char c : game.marks)
            fight.AddGame(c);
        fight.AddGame('n');
        if (fight.exec() != QDialog::Accepted)
            return;
        suffix = ReplaySuffix(fight.Chosen(), fight.ChosenLetter());
    }
    file = BracketFileName(m_group, game, suffix);
    title = BracketTitle(m_part, m_group, game.level);
    winner = game.winner;
    loser = game.loser;
    QDialog::accept();
}
