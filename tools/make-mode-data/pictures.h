#pragma once
#include <string>

// Draws the pictures "1.dat" .. "<levels>.dat" (Windows bitmaps) into `folder` (ending with '/'); false with the
// reason when one cannot be written.
bool MakeBattlePictures(const std::string& folder, int levels, std::string& error);
