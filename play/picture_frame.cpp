#include "play/picture_frame.h"

#include <QPainter>

PictureFrame::PictureFrame(QSize size, placement how, QWidget* parent) : QWidget(parent), m_how(how) {
    setFixedSize(size);
}

bool PictureFrame::SetPicture(const std::string& path) {
    m_picture = QImage(QString::fromStdString(path));
    update();
    return !m_picture.isNull();
}

void PictureFrame::SetDrawSize(QSize size) {
    m_draw_size = size;
    update();
}

void PictureFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (m_picture.isNull()) return;
    if (m_how == placement::top_left_scaled) {
        const QSize size = m_draw_size.isValid() ? m_draw_size : m_picture.size();
        p.drawImage(QRect(QPoint(0, 0), size), m_picture);
        return;
    }
    // The source rectangle starts at (picture - frame) / 2; a picture smaller than the frame sits in its middle.
    const int sx = (m_picture.width() - width()) / 2;
    const int sy = m_how == placement::centred ? (m_picture.height() - height()) / 2 : 0;
    p.drawImage(QPoint(-sx, -sy), m_picture);
}
