#include "platform/SystemFont.h"

namespace platform {

struct SystemFont {
    FontDescription description;
};

namespace detail {
// Set by the headless backend to make font creation fail.
bool fontCreationFails = false;
} // namespace detail

FontHandle CreateSystemFont(const FontDescription& description) {
    if (detail::fontCreationFails)
        return nullptr;
    return new SystemFont{description};
}

void DeleteSystemFont(FontHandle font) {
    delete font;
}

const FontDescription& DescribeFont(FontHandle font) {
    return font->description;
}

} // namespace platform
