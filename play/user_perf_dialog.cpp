#include "play/user_perf_dialog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>

#include "play/rating_store.h"

namespace {

const QColor kRed(255, 0, 0);
const QColor kLightRed(255, 180, 180);
constexpr const char* kNoGames = "対局がありません";

// White inside a one-pixel black border; the font and pens of both charts.
void prepare(QPainter& painter, QImage& image) {
    image.fill(Qt::black);
    painter.fillRect(1, 1, image.width() - 2, image.height() - 2, Qt::white);
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 1));
}

void draw_polygon(QPainter& painter, const SkillRadarLayout& radar, const std::array<int, 5>& values,
                  const QColor& colour) {
    painter.setPen(QPen(colour, 2));
    QPolygon polygon;
    for (int j = 0; j < 5; ++j) {
        const ChartPoint p = radar.Corner(j, values[j]);
        polygon << QPoint(p.x, p.y);
    }
    painter.drawPolygon(polygon);
}

}  // namespace

void DrawSkillRadar(QImage& image, const SkillChartData& data) {
    QPainter painter(&image);
    prepare(painter, image);
    const int w = image.width(), h = image.height();
    const SkillRadarLayout radar(w, h);
    const QFontMetrics metrics = painter.fontMetrics();
    const int th = metrics.height();
    for (int j = 0; j < 5; ++j) {
        const double theta = j * 6.2831853 / 5;
        const ChartPoint end = radar.axis_end[j];
        painter.drawLine(radar.cx, radar.cy, end.x, end.y);
        for (int k = 1; k <= 5; ++k) {
            // A tick across the spoke: perpendicular to it, four pixels each way.
            const ChartPoint at = radar.Corner(j, k * 20);
            const int dx = static_cast<int>(4 * std::cos(theta)), dy = static_cast<int>(4 * std::sin(theta));
            painter.drawLine(at.x - dx, at.y - dy, at.x + dx, at.y + dy);
        }
        const QString label = qs(kSkillAxisNames[j]);
        const int tw = metrics.horizontalAdvance(label);
        const double d = radar.radius + th;
        int lx = static_cast<int>(radar.cx + d * std::sin(theta));
        const int ly = static_cast<int>(radar.cy - d * std::cos(theta));
        if (j != 0) lx += (std::sin(theta) > 0 ? 1 : -1) * tw / 3;
        painter.drawText(QRect(lx - tw / 2, ly - th / 2, tw, th), Qt::AlignCenter, label);
    }
    const int n = data.ItemCount();
    if (n == 0) {
        const int tw = metrics.horizontalAdvance(qs(kNoGames));
        painter.drawText(QRect(radar.cx - tw / 2, static_cast<int>(radar.cy - 0.6 * radar.radius) - th / 2, tw, th),
                         Qt::AlignCenter, qs(kNoGames));
        return;
    }
    if (n > 10) draw_polygon(painter, radar, data.earlier, kLightRed);
    draw_polygon(painter, radar, data.current, kRed);

    // The legend at the top right.
    std::vector<std::pair<QString, QColor>> rows{{qs("現在"), kRed}};
    if (n > 10) rows.push_back({qs("10局前"), kLightRed});
    int widest = 0;
    for (const auto& row : rows) widest = std::max(widest, metrics.horizontalAdvance(row.first));
    const int x = w - widest - 10;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y = th * static_cast<int>(i + 1);
        painter.setPen(QPen(rows[i].second, 2));
        painter.drawLine(x - 25, y, x - 5, y);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawText(QRect(x, y - th / 2, widest + 10, th), Qt::AlignLeft | Qt::AlignVCenter, rows[i].first);
    }
}

void DrawRatingGraph(QImage& image, const SkillChartData& data, int series) {
    QPainter painter(&image);
    prepare(painter, image);
    const int w = image.width(), h = image.height();
    const RatingGraphLayout g(data, series, w, h);
    const QFontMetrics metrics = painter.fontMetrics();
    const int th = metrics.height();
    painter.drawLine(0, g.y0, w, g.y0);
    painter.drawLine(40, 0, 40, h);
    painter.drawLine(35, 10, 45, 10);
    painter.drawText(QRect(0, 10 - th / 2, 33, th), Qt::AlignRight | Qt::AlignVCenter, QString::number(g.top_label));
    const int n = data.ItemCount();
    if (n == 0) {
        painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, qs(kNoGames));
        return;
    }
    painter.drawLine(g.xr, g.y0 - 5, g.xr, g.y0 + 5);
    painter.drawText(QRect(g.xr - 40, g.y0 + 7, 80, th), Qt::AlignHCenter | Qt::AlignTop, QString::number(n - 1));
    for (int x : g.small_ticks) painter.drawLine(x, g.y0 - 3, x, g.y0 + 3);
    if (g.back_tick >= 0) painter.drawLine(g.back_tick, g.y0 - 5, g.back_tick, g.y0 + 5);
    painter.setPen(QPen(kRed, 2));
    QPolygon line;
    for (const ChartPoint& p : g.line) line << QPoint(p.x, p.y);
    painter.drawPolyline(line);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPoint(g.xr, g.line.back().y), 3, 3);
}

CUserPerfDialog::CUserPerfDialog(const Rating& rating, QWidget* parent) : CInitDialog(parent) {
    setWindowTitle(qs("棋力分析"));
    setFixedSize(640, 560);
    m_data.LoadGames(rating);
    m_review = rating.records[rating.current].review;

    m_radar = dialog_item(new QLabel(this), 1256);
    m_radar->setGeometry(10, 10, 320, 280);
    m_text = dialog_item(new QPlainTextEdit(this), 1252);
    m_text->setGeometry(340, 10, 290, 280);
    m_text->setReadOnly(true);
    auto* label = new QLabel(qs("履歴"), this);
    label->setGeometry(10, 302, 40, 20);
    m_combo = dialog_item(new QComboBox(this), 1231);
    m_combo->setGeometry(55, 298, 150, 24);
    m_graph = dialog_item(new QLabel(this), 1257);
    m_graph->setGeometry(10, 330, 620, 180);
    auto* close = dialog_item(new QPushButton(qs("閉じる"), this), 1);
    close->setGeometry(540, 520, 90, 28);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_combo, &QComboBox::activated, this, [this] { OnSelectSeries(); });
}

void CUserPerfDialog::OnInitDialog() {
    for (const char* name : kSkillSeriesNames) m_combo->addItem(qs(name));
    m_combo->setCurrentIndex(m_series);
    Draw();
}

void CUserPerfDialog::OnSelectSeries() {
    const int chosen = m_combo->currentIndex();
    if (chosen < 0 || chosen == m_series) return;
    m_series = chosen;
    Draw();
}

void CUserPerfDialog::Draw() {
    m_radar_image = QImage(m_radar->size(), QImage::Format_RGB32);
    DrawSkillRadar(m_radar_image, m_data);
    m_radar->setPixmap(QPixmap::fromImage(m_radar_image));
    m_graph_image = QImage(m_graph->size(), QImage::Format_RGB32);
    DrawRatingGraph(m_graph_image, m_data, m_series);
    m_graph->setPixmap(QPixmap::fromImage(m_graph_image));
    QString review = qs(m_review);
    review.replace(QStringLiteral("~~"), QStringLiteral("\n"));
    if (m_text->toPlainText() != review) m_text->setPlainText(review);
}
