#pragma once
// Loading a picture file at its own size, with the colour table of a paletted picture.
#include <QImage>
#include <QList>
#include <QRgb>

#include <string>

// Loads the picture at `path` (UTF-8) into `bitmap`. Both outputs start empty. For a picture of 8 bits per pixel
// or fewer, `palette` receives its colour table (at most 256 entries); deeper pictures leave it empty (every
// colour is shown as it is). Returns false, with both outputs empty, when the file is missing or unreadable.
bool LoadBitmapWithPalette(const std::string& path, QImage& bitmap, QList<QRgb>* palette = nullptr);
