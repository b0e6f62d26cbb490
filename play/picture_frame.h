#pragma once
// The picture frame of the character, teacher and trophy dialogs: a fixed-size control that shows a bitmap
// file unscaled, cut to the frame (top rows centred across, or centred both ways), or drawn at a given size from
// the top-left corner. A missing file leaves the frame empty.
#include <QImage>
#include <QSize>
#include <QWidget>

#include <string>

class PictureFrame : public QWidget {
public:
    enum class placement { top_centred, centred, top_left_scaled };

    PictureFrame(QSize size, placement how, QWidget* parent = nullptr);

    // Loads the picture file and repaints; false (the frame then empty) when it cannot be read.
    bool SetPicture(const std::string& path);
    // The size a top_left_scaled picture is drawn at.
    void SetDrawSize(QSize size);
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    placement m_how;
    QImage m_picture;
    QSize m_draw_size;
};
