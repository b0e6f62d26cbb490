/*
 * Decodes into a local image and moves it out only after success, so a failed read cannot leave a
 * partial picture in the caller's bitmap.
 */
#include "platform/gui/load_bitmap.h"

#include <QImageReader>

bool LoadBitmapWithPalette(const std::string& path, QImage& bitmap, QList<QRgb>* palette) {
    bitmap = QImage();
    if (palette)
        palette->clear();
    if (path.empty())
        return false;
    QImageReader reader(QString::fromStdString(path));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    if (palette && image.depth() <= 8) {
        const QList<QRgb> table = image.colorTable();
        *palette = table.mid(0, 256);
    }
    bitmap = std::move(image);
    return true;
}
