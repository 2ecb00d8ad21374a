/*
 * Prepares each display test and reads its results. SetUp defines the meter's parameters,
 * registers the Lato bytes as a resource of a module whose handle is the address of a local byte,
 * attaches a recording editor and the holder's background, loads the font, and creates the back
 * buffer and the holder's surface. TearDown unregisters the font. The pixel helpers read the back
 * buffer without its top byte and treat any colour other than the background as ink.
 */
#include "DisplayTestFixture.h"

#include "meter/display/MeterParameters.h"
#include "platform/EmbeddedFontFile.h"
#include "platform/Raster.h"
#include "platform/Resources.h"

#include <fstream>
#include <iterator>

namespace {

// Any distinct address serves as the module that holds the registered font.
const char kFontModuleMarker = 0;

} // namespace

FontResource::FontResource() {
    // If the file cannot be opened, the stream fails and bytes stays empty, which SetUp's
    // assertion then reports.
    std::ifstream file("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

platform::ModuleHandle FontResource::Module() const {
    // The handle only needs an address no other module has; nothing is read through it.
    return reinterpret_cast<platform::ModuleHandle>(&kFontModuleMarker);
}

void FontResource::Register() const {
    platform::RegisterResource(Module(), platform::kEmbeddedFontType, platform::kEmbeddedFontId, bytes.data(),
                               bytes.size());
}

void FontResource::Unregister() const {
    platform::UnregisterResource(Module(), platform::kEmbeddedFontType, platform::kEmbeddedFontId);
}

FontResource& DisplayTest::Font() {
    // A function-local static, so the file is read once and shared by every test.
    static FontResource font;
    return font;
}

void DisplayTest::SetUp() {
    DefineMeterParameters(plug);
    ASSERT_FALSE(Font().Bytes().empty()) << "the Lato font (Debian package fonts-lato) is missing";
    Font().Register();

    editor = new RecordingGraphics(&plug, &log);
    plug.AttachEditor(editor);
    holder.AttachBackground(editor, &holder, kBackgroundColour);
    holder.module = Font().Module();
    // The font is registered and holder.module set first, because the holder looks the font up
    // under that module; the test expects 0 back.
    ASSERT_EQ(holder.LoadFont(), 0);
    editor->CreateBackBuffer();
    holder.CreateSurface(editor);
}

void DisplayTest::TearDown() {
    Font().Unregister();
}

void DisplayTest::SetParameter(int32_t index, double value) {
    plug.ParameterAt(index)->Set(value);
}

void DisplayTest::DrawAll() {
    IRECT all{0, 0, editor->Width(), editor->Height()};
    editor->Draw(&all);
}

uint32_t DisplayTest::Pixel(int32_t x, int32_t y) const {
    // Dropping the top byte leaves 0xRRGGBB, so colours compare by red, green and blue alone.
    return editor->GetBackBuffer()->PixelAt(x, y) & 0xFFFFFFu;
}

bool DisplayTest::IsColour(int32_t x, int32_t y, const IARGB& colour) const {
    return Pixel(x, y) == (colour.ToPixel() & 0xFFFFFFu);
}

IRECT DisplayTest::Ink(const IRECT& area) const {
    IRECT ink;
    bool any = false;
    for (int32_t y = area.T; y < area.B; ++y) {
        for (int32_t x = area.L; x < area.R; ++x) {
            if (IsColour(x, y, kBackgroundColour)) {
                continue;
            }
            // The first ink pixel seeds the box rather than being joined to a default rectangle;
            // with no ink, that default is returned.
            if (!any) {
                ink = {x, y, x + 1, y + 1};
                any = true;
            }
            ink = ink.Union({x, y, x + 1, y + 1});
        }
    }
    return ink;
}

std::vector<std::pair<int32_t, int32_t>> DisplayTest::InkRows(const IRECT& area) const {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t y = area.T; y < area.B; ++y) {
        bool ink = false;
        // Stops at the first ink pixel, since only whether the row has any ink matters.
        for (int32_t x = area.L; x < area.R && !ink; ++x) {
            ink = !IsColour(x, y, kBackgroundColour);
        }
        if (!ink) {
            continue;
        }
        // A row just after the last run's end extends that run; ink rows 5, 6, 7 and 10 give {5,
        // 7} and {10, 10}.
        if (!runs.empty() && runs.back().second == y - 1) {
            runs.back().second = y;
        } else {
            runs.emplace_back(y, y);
        }
    }
    return runs;
}
