#pragma once

#include "../../framework/graphics/EditorTestDoubles.h"
#include "meter/display/CairoSurfaceHolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

// Opaque colours of the meter's layout.
inline constexpr IARGB kBackgroundColour{255, 20, 20, 20};
inline constexpr IARGB kLightGrey{255, 210, 210, 210};
inline constexpr IARGB kBrickRed{255, 158, 65, 50};
inline constexpr IARGB kWhite{255, 255, 255, 255};
inline constexpr IARGB kGreen{255, 79, 183, 141};
inline constexpr IARGB kGrey{255, 166, 166, 166};
inline constexpr IARGB kLightBlue{255, 114, 172, 204};
inline constexpr IARGB kBlack{255, 0, 0, 0};
inline constexpr IARGB kAmber{255, 246, 182, 64};
inline constexpr IARGB kDarkBrown{255, 81, 54, 4};

// The Lato Regular font file, registered as a resource of a module of its own so that each test decides
// whether the holder finds it.
class FontResource {
public:
    FontResource();
    void Register() const;
    void Unregister() const;
    platform::ModuleHandle Module() const;
    const std::vector<uint8_t>& Bytes() const { return bytes; }

private:
    std::vector<uint8_t> bytes;
};

// A plug-in with the meter's display parameters at their defaults, an editor of the meter's size with
// its back buffer, and the shared holder with the background control attached and the font loaded.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void SetParameter(int32_t index, double value);
    // Attaches the control to the editor (which owns it from then on).
    template <typename Control> Control* Attach(Control* control) {
        editor->AttachControl(control);
        return control;
    }
    // Draws every control, as a paint of the whole editor does.
    void DrawAll();
    // The back buffer's pixel as 0xRRGGBB.
    uint32_t Pixel(int32_t x, int32_t y) const;
    bool IsColour(int32_t x, int32_t y, const IARGB& colour) const;
    // Bounding box of the pixels in `area` that differ from the background colour; empty when none.
    IRECT Ink(const IRECT& area) const;
    // Rows of `area` with at least one pixel that is not background, grouped into runs: {first, last}.
    std::vector<std::pair<int32_t, int32_t>> InkRows(const IRECT& area) const;

    static FontResource& Font();

    EventLog log;
    RecordingPlug plug{ApiKind::Vst3, 17};
    // Owned by the plug-in once attached.
    RecordingGraphics* editor = nullptr;
    CairoSurfaceHolder holder{&plug};
    std::atomic<int32_t> targetLevel{-23};
    std::atomic<bool> unitIsLK{false};
};
