#pragma once

#include <cstdint>

// A colour; each field is meant to hold 0 to 255 (alpha 255 is opaque).
struct IARGB {
    int32_t A = 255;
    int32_t R = 0;
    int32_t G = 0;
    int32_t B = 0;

    // 32-bit pixel of the back buffer: A, R, G, B from the high byte down, each field's low byte only.
    constexpr uint32_t ToPixel() const {
        return (static_cast<uint32_t>(A & 0xFF) << 24) | (static_cast<uint32_t>(R & 0xFF) << 16) |
               (static_cast<uint32_t>(G & 0xFF) << 8) | static_cast<uint32_t>(B & 0xFF);
    }

    // Windows colour value (red in the low byte); alpha is dropped.
    constexpr uint32_t ToColorRef() const {
        return static_cast<uint32_t>(R & 0xFF) | (static_cast<uint32_t>(G & 0xFF) << 8) |
               (static_cast<uint32_t>(B & 0xFF) << 16);
    }

    bool operator==(const IARGB&) const = default;
};

inline constexpr IARGB COLOR_BLUE{255, 0, 0, 255};
inline constexpr IARGB COLOR_GREY{255, 127, 127, 127};
inline constexpr IARGB COLOR_BLACK{255, 0, 0, 0};
inline constexpr IARGB COLOR_ORANGE{255, 255, 127, 0};
inline constexpr IARGB COLOR_RED{255, 255, 0, 0};
inline constexpr IARGB COLOR_WHITE{255, 255, 255, 255};
inline constexpr IARGB COLOR_GREEN{255, 0, 255, 0};
inline constexpr IARGB COLOR_YELLOW{255, 255, 255, 0};

inline constexpr IARGB DEFAULT_TEXT_COLOR = COLOR_BLACK;
inline constexpr IARGB DEFAULT_TEXT_ENTRY_BG_COLOR = COLOR_WHITE;
inline constexpr IARGB DEFAULT_TEXT_ENTRY_FG_COLOR = COLOR_BLACK;
