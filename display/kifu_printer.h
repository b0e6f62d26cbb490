#pragma once
// Prints the current line of a record: a header, up to three board figures and the moves in two columns a page
// with captions, the closing line and a footer. One function paints the pages onto any QPagedPaintDevice (a
// printer, the print preview or a PDF writer). Drawing is in twips with y growing upwards, the page running from
// y = 0 down into negative values.
#include "display/kifu_print_layout.h"

#include <QFont>

#include <string>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class kifu_tree;

class CKifuPrinter {
public:
    // The record must outlive the printer; figures are plies of its current line (at most three, ascending).
    CKifuPrinter(const kifu_tree& tree, std::vector<int> figures, std::string date);

    // Lays the moves out in columns (the fonts are made here); returns the page count.
    int Paginate();
    const kifu_pagination& Pagination() const { return m_pagination; }
    int PageCount() const { return m_pagination.pages; }

    // Prints the pages from..to (1-based, 0 for all) onto the device, starting on its current page. False when
    // no painter could be opened on it.
    bool Print(QPagedPaintDevice& device, int from = 0, int to = 0);
    // One page with the painter's twips transform in place.
    void PrintPage(QPainter& painter, int page);

    // Sets the painter's transform to twips (y up) for its device and returns it.
    static void SetTwips(QPainter& painter);

private:
    void PrintHeader(QPainter& painter, int x, int y);
    void PrintFigure(QPainter& painter, int x, int y, int k);
    void PrintMoves(QPainter& painter, int x, int y, int page);
    void PrintHandLabel(QPainter& painter, int side, int x, int y, const std::string& label);

    const kifu_tree& m_tree;
    std::vector<int> m_figures;
    std::string m_date;
    std::vector<const class kifu_node*> m_nodes;
    int m_right_parity = 0;
    kifu_pagination m_pagination;
    // Fonts A-F in twips: A header and captions, B moves, C coordinates, D pieces, E the last move's piece,
    // F hands.
    QFont m_font_a, m_font_b, m_font_c, m_font_d, m_font_e, m_font_f;
};
