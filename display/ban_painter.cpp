// CBanPainter: surfaces, pictures and the picture sheets.
#include "display/ban_painter.h"

#include "display/ban_pictures.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/gui/load_bitmap.h"
#include "platform/gui/message_box.h"

#include <QPainter>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace {

constexpr int kMakeTries = 10;
constexpr int kMakePauseMs = 30;

// A screen-sized image, tried up to ten times with a pause: a large allocation may fail for a moment.
bool MakeImage(QImage& image, QSize size, QImage::Format format) {
    for (int i = 0; i < kMakeTries; ++i) {
        image = QImage(size, format);
        if (!image.isNull())
            return true;
        QThread::msleep(kMakePauseMs);
    }
    return false;
}

std::int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CBanPainter::CBanPainter() : m_layout(&g_ban_layouts[0]), m_ticks(SteadyMs) {}

std::string CBanPainter::PicturePath(const std::string& file) const {
    return (m_program_folder.empty() ? GetProgramFolder() : m_program_folder) + "bmp/" + file;
}

void CBanPainter::InitDCs(QImage* destination, QWidget* window) {
    m_destination = destination;
    m_window = window;
    const QSize size = destination && !destination->isNull()
                           ? destination->size()
                           : QSize(g_ban_layouts[3].window.right, g_ban_layouts[3].window.bottom);
    bool made = MakeImage(m_tmpBanDC, size, QImage::Format_RGB32);
    made = MakeImage(m_tmpBanDC2, size, QImage::Format_RGB32) && made;
    made = MakeImage(m_background, size, QImage::Format_RGB32) && made;
    if (!made)
        message_box("画像初期化中に異常が発生しました\n正常に動作しない可能性があります");
    for (QImage* image : {&m_tmpBanDC, &m_tmpBanDC2, &m_background})
        if (!image->isNull())
            image->fill(Qt::black);
    m_dpi_factor = window ? window->logicalDpiX() / 96.0 : 1.0;
    if (m_dpi_factor <= 0)
        m_dpi_factor = 1.0;
    MakeFonts();
}

void CBanPainter::Attach(ThinkController* controller) { m_controller = controller; }

void CBanPainter::MakeBitmapNames(int size, int piece_style, int board_style, const std::string& face_name) {
    m_size = size >= 0 && size < 4 ? size : 0;
    m_layout = &g_ban_layouts[m_size];
    m_scale = BanScale(m_size);
    m_piece_folder = BanPieceFolder(m_size, piece_style);
    m_board_path = PicturePath(BanBoardFile(m_size, board_style));
    m_box_path = PicturePath(BanBoxFile(m_size, board_style));
    m_face_path = face_name.empty() ? std::string() : PicturePath(BanFaceFile(m_size, face_name));
}

void CBanPainter::MakeFonts() {
    // Point sizes in tenths, as the layouts were made for: 12 pt for names and clocks, 8 pt for the labels. The
    // coordinate labels shrink no further than at the second size: smaller, they cannot be read.
    const int text_tenths = static_cast<int>(std::trunc(std::trunc(120 / m_dpi_factor) * m_scale));
    const double label_scale = std::max(m_scale, BanScale(1));
    const int label_tenths = static_cast<int>(std::trunc(std::trunc(80 / m_dpi_factor) * label_scale));
    m_font = QFont("IPAGothic");
    m_font.setPointSizeF(text_tenths / 10.0);
    m_label_font = QFont("IPAMincho");
    m_label_font.setPointSizeF(label_tenths / 10.0);
}

void CBanPainter::LoadBoardPicture(QImage& into) {
    if (into.isNull())
        return;
    into.fill(Qt::black);
    QImage board;
    if (!LoadBitmapWithPalette(m_board_path, board))
        return;
    QPainter p(&into);
    p.drawImage(0, 0, board);
}

void CBanPainter::LoadPieceBitmaps(int size, int piece_style, bool red_promoted, int board_style,
                                   const std::string& face_name) {
    MakeBitmapNames(size, piece_style, board_style, face_name);
    LoadBoardPicture(m_tmpBanDC);
    LoadBoardPicture(m_tmpBanDC2);
    LoadBoardPicture(m_background);
    // A picture that does not load stays null and is not drawn.
    LoadBitmapWithPalette(m_box_path, m_boxImage);
    LoadBitmapWithPalette(m_face_path, m_faceImage);
    MakeSheets(red_promoted);
    MakeFonts();
    DrawCoordinates();
}

void CBanPainter::MakeSheets(bool red_promoted) {
    const BanLayout& l = *m_layout;
    const int pw = l.piece_width, ph = l.piece_height;
    // Every entry has its own cell: column entry mod 20, row 4 x (entry div 20) + image row.
    QImage colours(20 * pw + 2, 8 * ph + 2, QImage::Format_RGB32);
    QImage masks(colours.size(), QImage::Format_Grayscale8);
    m_shadowSheet = QImage(20 * pw + 2, 8 * (ph + 10) + 2, QImage::Format_Grayscale8);
    colours.fill(Qt::black);
    masks.fill(0);
    m_shadowSheet.fill(0);
    const std::string folder = PicturePath(m_piece_folder);
    for (const BanPieceFile& file : kBanPieceFiles) {
        QImage picture;
        if (!LoadBitmapWithPalette(folder + BanPieceFileName(file, red_promoted), picture))
            continue;
        QImage* sheet = &colours;
        if (file.sheet == BanSheet::Pieces)
            picture = picture.convertToFormat(QImage::Format_RGB32);
        else {
            picture = picture.convertToFormat(QImage::Format_Grayscale8);
            sheet = file.sheet == BanSheet::Masks ? &masks : &m_shadowSheet;
        }
        const int cell_h = file.sheet == BanSheet::Shadows ? ph + 10 : ph;
        QPainter p(sheet);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (int e = 0; e < 40; ++e) {
            const BanCell c = BanEntryCell(e);
            const QRect from(l.grid_origin.x + c.column * pw, l.grid_origin.y + c.row * cell_h, pw, cell_h);
            const QPoint to((e % 20) * pw, (4 * (e / 20) + file.row) * cell_h);
            p.drawImage(to, picture, from);
        }
    }
    // Pieces and masks become one sheet: the mask (white where the piece is) is the alpha.
    m_pieceSheet = QImage(colours.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < colours.height(); ++y) {
        const QRgb* c = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
        const uchar* m = masks.constScanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(m_pieceSheet.scanLine(y));
        for (int x = 0; x < colours.width(); ++x)
            out[x] = m[x] >= 128 ? (c[x] | 0xff000000u) : 0u;
    }
}

void CBanPainter::SetBackground(int size, int piece_style, bool /*red_promoted*/, int board_style,
                                const std::string& face_name) {
    MakeBitmapNames(size, piece_style, board_style, face_name);
    m_faceImage = QImage();
    if (!face_name.empty())
        LoadBitmapWithPalette(m_face_path, m_faceImage);
    Redraw();
}

void CBanPainter::ReloadBoardBitmap() {
    LoadBoardPicture(m_background);
    DrawCoordinates();
}

int CBanPainter::SideAt(int position) const {
    const int side = position == 0 ? FIRST : SECOND;
    return m_pos.flipped ? (side == FIRST ? SECOND : FIRST) : side;
}

QPoint CBanPainter::Cell(int file, int rank) const {
    const BanPoint p = BanSquareCell(*m_layout, m_pos.flipped, file, rank);
    return {p.x, p.y};
}

int CBanPainter::ShownEntryAt(int file, int rank) const {
    const int e = m_pos.EntryAt(file, rank);
    return e == m_pos.held ? BAN_NONE : e;
}

int CBanPainter::SheetRow(int kind, int owner_drawn) {
    const bool unpromoted = kind == KING || kind == GOLD || kind % 2 == 0;
    return (owner_drawn == FIRST ? 0 : 1) + (unpromoted ? 0 : 2);
}

void CBanPainter::ReportFailure(const char* what) {
    // Shown once a run: a box shown from inside painting would be painted over and shown again without end.
    static std::set<std::string> shown;
    if (!shown.insert(what).second) {
        DebugLog() << "drawing failed again: " << what << std::endl;
        return;
    }
    DebugLog() << "drawing failed: " << what << std::endl;
    message_box(what);
    message_box("描画用の画像がありません。メモリが不足している可能性があります。");
}

bool CBanPainter::Copy(QImage& to, const QImage& from, const QRect& rect) {
    if (to.isNull() || from.isNull())
        return false;
    QPainter p(&to);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(rect.topLeft(), from, rect);
    return true;
}

void CBanPainter::UpdateWindow(const QRect& rect, bool now) {
    if (!m_window || rect.isEmpty())
        return;
    if (now)
        m_window->repaint(rect);
    else
        m_window->update(rect);
}

void CBanPainter::PaintHeldOrigin(QPainter& painter) const {
    if (m_pos.held == BAN_NONE)
        return;
    const piece_entry& held = m_pos.pieces[m_pos.held];
    if (is_playing_square(held.square)) {
        painter.fillRect(HighlightRect(Cell(file_of(held.square), rank_of(held.square))), QColor::fromRgb(kHeldHighlight));
        return;
    }
    if (held.square != 1)
        return;
    // A piece taken from a stand: its place there, tinted so the pieces beside it still show.
    for (int position = 0; position < 2; ++position) {
        const int side = SideAt(position);
        if (held.owner != side)
            continue;
        const int k = held.kind == ROOK ? H_ROOK : held.kind == BISHOP ? H_BISHOP : held.kind == GOLD ? H_GOLD : held.kind / 2;
        // A piece is picked from the front of its hand's list: it stood first of one more.
        const int n = static_cast<int>(m_pos.hands[k - side * 8].size()) + 1;
        const QPoint at = HandPiecePoint(position, k, 0, n);
        QColor tint = QColor::fromRgb(kHeldHighlight);
        tint.setAlpha(140);
        painter.fillRect(QRect(at, QSize(m_layout->piece_width, m_layout->piece_height)), tint);
    }
}

void CBanPainter::PaintFloating(QPainter& painter) const {
    if (!m_floating.shown || m_pieceSheet.isNull() || m_floating.kind < KING || m_floating.kind > TOKIN)
        return;
    const int pw = m_layout->piece_width, ph = m_layout->piece_height;
    const int e = m_floating.entry;
    const QRect from((e % 20) * pw, (4 * (e / 20) + SheetRow(m_floating.kind, m_floating.owner_drawn)) * ph, pw, ph);
    painter.drawImage(m_floating.at, m_pieceSheet, from);
}
