#pragma once
// The viewers' pictures: players' portraits as abstract drawings with their initials, and season title pictures
// (Windows bitmaps).
#include <string>

// A portrait width x height at path: rings and bands in colours drawn from the key, the initials over them.
bool MakePortrait(const std::string& path, const std::string& key, const std::string& initials, int width,
                  int height);
// A season title picture 360 x 100 with two lines of text.
bool MakeSeasonTitle(const std::string& path, const std::string& line1, const std::string& line2);
