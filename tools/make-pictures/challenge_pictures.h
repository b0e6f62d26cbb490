#pragma once
// The seven-game challenge's pictures: per professional a score picture for each score key
// (<key>/challenge/<score key with '_'>.bmp, 200 x 260) and the four wallpapers (<key>/wp<h>.dat, scrambled JPEGs).
#include <QString>

// Writes them under the bmp folder; false (with a message) when a file cannot be written.
bool MakeChallengePictures(const QString& folder);
