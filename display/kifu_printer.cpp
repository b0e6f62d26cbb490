#include "display/kifu_printer.h"

#include "platform/text_encoding.h"
#include "records/kifu_position.h"
#include "records/kifu_tree.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

constexpr int twips_per_inch = 1440;
constexpr int footer_y = -15637;
constexpr int moves_top = -800;

// A font of the given face at a size in points, as a pixel size in twips (1 pt = 20 twips).
QFont twips_font(const char* face, double points, int weight = QFont::Normal) {
    QFont f(QString::fromLatin1(face));
    f.setPixelSize(static_cast<int>(std::lround(points * 20)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// The average character width: one CP932 column (half an em in the IPA fonts).
double column_width(const QFont& f) { return QFontMetricsF(f).averageCharWidth(); }
double line_height(const QFont& f) {
    const QFontMetricsF m(f);
    return m.height() + m.leading();
}

// Text whose cell's top-left corner is at (x, y) in twips, turned counter-clockwise by degrees.
void text_at(QPainter& p, const QFont& f, double x, double y, const std::string& s, int degrees = 0) {
    if (s.empty()) return;
    p.save();
    p.translate(x, y);
    p.scale(1, -1);  // upright glyphs under the y-up page
    if (degrees) p.rotate(-degrees);
    p.setFont(f);
    p.drawText(QPointF(0, QFontMetricsF(f).ascent()), QString::fromStdString(s));
    p.restore();
}

QPen solid_pen(int width) {
    QPen pen(Qt::black);
    pen.setWidth(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

CKifuPrinter::CKifuPrinter(const kifu_tree& tree, std::vector<int> figures, std::string date)
    : m_tree(tree), m_figures(std::move(figures)), m_date(std::move(date)), m_nodes(LineNodes(tree)) {
    m_right_parity = tree.start().side() != 0 ? 1 : 0;
    m_font_a = twips_font("IPAGothic", 12);
    m_font_b = twips_font("IPAMincho", 10.5);
    m_font_c = twips_font("IPAMincho", 10);
    m_font_f = twips_font("IPAMincho", 12);
    m_font_d = twips_font("IPAMincho", 15);
    m_font_e = twips_font("IPAGothic", 15, 900);
}

int CKifuPrinter::Paginate() {
    const int h = static_cast<int>(std::lround(line_height(m_font_b)));
    m_pagination = PaginateKifu(static_cast<int>(m_nodes.size()), m_right_parity, m_figures, h);
    return m_pagination.pages;
}

void CKifuPrinter::SetTwips(QPainter& painter) {
    const double k = static_cast<double>(painter.device()->logicalDpiX()) / twips_per_inch;
    const double ky = static_cast<double>(painter.device()->logicalDpiY()) / twips_per_inch;
    painter.setTransform(QTransform::fromScale(k, -ky));
}

bool CKifuPrinter::Print(QPagedPaintDevice& device, int from, int to) {
    if (m_pagination.pages == 0) Paginate();
    const int first = from > 0 ? from : 1;
    const int last = to > 0 ? std::min(to, m_pagination.pages) : m_pagination.pages;
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (int page = first; page <= last; ++page) {
        if (page > first) device.newPage();
        SetTwips(painter);
        PrintPage(painter, page);
    }
    painter.end();
    return true;
}

void CKifuPrinter::PrintPage(QPainter& painter, int page) {
    if (m_pagination.pages == 0) Paginate();
    painter.save();
    painter.setFont(m_font_a);
    painter.setPen(solid_pen(1));
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    PrintHeader(painter, 200, -150);
    for (std::size_t i = 0; i < m_figures.size(); ++i)
        PrintFigure(painter, 300, -800 - 5000 * static_cast<int>(i), static_cast<int>(i));
    PrintMoves(painter, m_figures.empty() ? 400 : 5222, moves_top, page);
    char footer[64];
    std::snprintf(footer, sizeof footer, "%d/%d ページ", page, m_pagination.pages);
    text_at(painter, m_font_a, 200, footer_y, footer);
    painter.restore();
}

void CKifuPrinter::PrintHeader(QPainter& painter, int x, int y) {
    text_at(painter, m_font_a, x, y,
            PrintHeaderText(m_tree.first_name, m_tree.second_name, m_tree.handicap, m_date));
}

void CKifuPrinter::PrintFigure(QPainter& painter, int x, int y, int k) {
    const int ply = m_figures[static_cast<std::size_t>(k)];
    if (ply < 0 || ply >= static_cast<int>(m_nodes.size())) return;
    const kifu_node* node = m_nodes[static_cast<std::size_t>(ply)];
    const int x0 = x + 500;
    const int y0 = y - 600;

    const std::string caption = FigureCaption(m_tree, k, ply);
    text_at(painter, m_font_a, x0 + (3150 - sjis_width(caption) * column_width(m_font_a)) / 2, y, caption);

    painter.setPen(solid_pen(30));
    painter.drawRect(QRectF(QPointF(x0, y0), QPointF(x0 + 3165, y0 - 3435)));
    painter.setPen(solid_pen(1));
    for (int m = 0; m <= 8; ++m) {
        painter.drawLine(QPointF(x0 + 350 * m, y0), QPointF(x0 + 350 * m, y0 - 3420));
        painter.drawLine(QPointF(x0, y0 - 380 * m), QPointF(x0 + 3150, y0 - 380 * m));
    }

    static constexpr const char* file_labels[] = {"１", "２", "３", "４", "５", "６", "７", "８", "９"};
    static constexpr const char* rank_labels[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
    for (int f = 1; f <= 9; ++f) text_at(painter, m_font_c, x0 + 2870 - 350 * (f - 1), y0 + 220, file_labels[f - 1]);
    for (int r = 1; r <= 9; ++r) text_at(painter, m_font_c, x0 + 3200, y0 - 100 - 380 * (r - 1), rank_labels[r - 1]);

    kifu_position position;
    m_tree.set_position_at(node, position);
    // At a result node the last move is the one before it.
    const kifu_node* mover = node->kind == node_result && ply > 0 ? m_nodes[static_cast<std::size_t>(ply - 1)] : node;
    const bool has_last_move = mover->kind == node_move && !mover->is_pass() && !mover->is_book_move();
    for (int f = 1; f <= 9; ++f)
        for (int r = 1; r <= 9; ++r) {
            const int e = position.at(f, r);
            if (e < 0) continue;
            const kifu_piece& piece = position.piece(e);
            const bool last = has_last_move && mover->move.to.file() == f && mover->move.to.rank() == r;
            const QFont& font = last ? m_font_e : m_font_d;
            const int px = x0 + 3125 - 350 * (f - 1);
            const int py = y0 - 350 - 380 * (r - 1);
            if (piece.owner != 0)
                text_at(painter, font, px, py, PrintPieceLetter(piece.kind), 180);
            else
                text_at(painter, font, px - 290, py + 300, PrintPieceLetter(piece.kind));
        }

    static constexpr int hand_kinds[7] = {2, 4, 7, 8, 10, 12, 14};
    for (int side : {0, -1}) {
        std::array<int, 7> counts{};
        for (int h = 0; h < 7; ++h) counts[static_cast<std::size_t>(h)] = position.hand(hand_kinds[h], side).count;
        const std::string& name = side == 0 ? m_tree.first_name : m_tree.second_name;
        PrintHandLabel(painter, side, x0, y0, HandLabelText(side, name, counts));
    }
}

void CKifuPrinter::PrintHandLabel(QPainter& painter, int side, int x0, int y0, const std::string& label) {
    const std::vector<std::string> units = HandLabelUnits(label);
    const double t = QFontMetricsF(m_font_f).height();
    const int n = static_cast<int>(units.size());
    for (int i = 0; i < n; ++i) {
        const std::string& unit = units[static_cast<std::size_t>(i)];
        const bool turned = IsTurnedUnit(unit);
        if (side == 0) {
            // Down the right of the board, ending at its bottom.
            const double y = y0 - 3420 + t * n - t * i;
            // A turned unit runs up from the bottom of its line, in the same box as an upright one.
            if (turned)
                text_at(painter, m_font_f, x0 + 3550, y - t, unit, 90);
            else
                text_at(painter, m_font_f, x0 + 3550, y, unit);
        } else {
            // Up the left of the board, turned to face the second player, ending at its top.
            const double y = y0 - t * n + t * i;
            if (turned)
                text_at(painter, m_font_f, x0 - 200, y + t, unit, 270);
            else
                text_at(painter, m_font_f, x0 - 200, y, unit, 180);
        }
    }
}

void CKifuPrinter::PrintMoves(QPainter& painter, int x, int y, int page) {
    const double w = column_width(m_font_b);
    const double h = line_height(m_font_b);
    const double half = 14 * w;
    const std::vector<int>& starts = m_pagination.column_starts;
    const int nodes = static_cast<int>(m_nodes.size());
    const std::size_t first_column = static_cast<std::size_t>(2 * page - 2);
    if (first_column + 1 >= starts.size()) return;

    std::size_t fig = 0;
    while (fig < m_figures.size() && m_figures[fig] < starts[first_column]) ++fig;

    for (std::size_t c = 0; c < 2; ++c) {
        const std::size_t column = first_column + c;
        if (column + 1 >= starts.size()) return;
        const double cx = c == 0 ? x : x + 28 * w + std::floor(0.2 * half);
        double cy = y;
        const int begin = starts[column];
        const int end = starts[column + 1];
        for (int i = begin; i < end; ++i) {
            const double tx = cx + (i % 2 == m_right_parity ? half : 0);
            text_at(painter, m_font_b, tx, cy, m_nodes[static_cast<std::size_t>(i)]->notation);
            if (fig < m_figures.size() && m_figures[fig] == i) {
                if (i != 0) cy -= h;
                text_at(painter, m_font_b, tx, cy, FigureMark(m_tree, static_cast<int>(fig), i));
                cy -= h;
                ++fig;
            }
            if (i % 2 == m_right_parity) cy -= h;
        }
        if (end >= nodes) {
            const int last = nodes - 1;
            if (last % 2 != m_right_parity) cy -= h;
            if (fig < m_figures.size() && m_figures[fig] != last) cy -= h;
            const std::vector<std::string> parts = SplitClosingText(ClosingText(m_tree));
            if (parts.size() == 2) {
                text_at(painter, m_font_b, cx, cy, parts[0]);
                text_at(painter, m_font_b, cx, cy - h, parts[1]);
            } else {
                text_at(painter, m_font_b, cx, cy - h, parts[0]);
            }
            return;
        }
        if (c == 0) painter.drawLine(QPointF(x + 28 * w, moves_top), QPointF(x + 28 * w, footer_y));
    }
}
