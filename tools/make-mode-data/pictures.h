#pragma once
#include <string>

// Draws the pictures "1.dat" .. "<levels>.dat" (Windows bitmaps) into `folder` (ending with '/'); false with the
// reason when one cannot be written.
bool MakeBattlePictures(const std::string& folder, int levels, std::string& error);
// Draws a book cover with its title (a Windows bitmap) at `path`.
bool MakeCoverPicture(const std::string& path, const std::string& title, std::string& error);
