#pragma once
// System fonts: a description that text drawing resolves to an installed face (unknown faces are
// substituted).

#include "platform/Types.h"

#include <string>

namespace platform {

enum class FontQuality { Default, NotAntialiased, Antialiased, ClearType };

constexpr int kFontWeightNormal = 400;
constexpr int kFontWeightBold = 700;

struct FontDescription {
    int height = 0;      // character cell height in pixels
    int width = 0;       // 0: the face's own proportions
    int escapement = 0;  // text angle in tenths of a degree, counter-clockwise
    int orientation = 0; // glyph angle in tenths of a degree
    int weight = kFontWeightNormal;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    FontQuality quality = FontQuality::Default;
    std::string face;
};

// Null when the font cannot be made.
FontHandle CreateSystemFont(const FontDescription& description);
void DeleteSystemFont(FontHandle font);
const FontDescription& DescribeFont(FontHandle font);

} // namespace platform
