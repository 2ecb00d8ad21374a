// The plug-in object: identity, parameters, editor objects, construction and destruction.
#include "MeterFixture.h"

#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "meter/display/MeterParameters.h"

#include <cstring>

namespace {

// One expected parameter: its name, kind, default value and range, as a fresh meter reports them.
struct ParameterRow {
    const char* name;
    ParameterKind kind;
    double value;
    double minimum;
    double maximum;
};

// Row i describes parameter i, and the loop below reads both by the same index.
constexpr ParameterRow kParameters[Corvane_Loudness_Meter::kParameterCount] = {
    {"Offset", ParameterKind::Int, 0, -60, 30},
    {"Split", ParameterKind::Int, -23, -70, 30},
    {"Zoom", ParameterKind::Int, 60, 10, 70},
    {"Window Size", ParameterKind::Int, 1, 1, 44},
    {"Short Term - Logger", ParameterKind::Bool, 1, 0, 1},
    {"Momentary - Logger", ParameterKind::Bool, 1, 0, 1},
    {"True Peak - Logger", ParameterKind::Bool, 1, 0, 1},
    {"True Peak Threshold", ParameterKind::Int, -1, -20, 0},
    {"Tracking - Logger", ParameterKind::Bool, 1, 0, 1},
    {"Integrated - Logger", ParameterKind::Bool, 1, 0, 1},
    {"History Mode", ParameterKind::Enum, 1, 0, 3},
    {"Auto Reset - Transport", ParameterKind::Bool, 1, 0, 1},
    {"Pause - Transport", ParameterKind::Bool, 0, 0, 1},
    {"Channel Configuration", ParameterKind::Enum, 1, 0, 4},
    {"Settings", ParameterKind::Bool, 0, 0, 1},
    {"Loudness Standard", ParameterKind::Enum, 1, 0, 6},
    {"Relative Scale", ParameterKind::Bool, 0, 0, 1},
};

using MeterObject = MeterTest;

TEST_F(MeterObject, IdentityAndParametersAsAFreshPluginHasThem) {
    EXPECT_STREQ(meter->EffectName(), "Corvane Loudness Meter");
    EXPECT_STREQ(meter->MakerName(), "Corvane");
    EXPECT_EQ(meter->UniqueCode(), 0x77766D43);
    EXPECT_EQ(meter->MakerCode(), 0x6B7A7143);
    EXPECT_EQ(meter->Version(), 0x10003);
    // Only matching input and output counts of 1, 2 or 6 are checked as legal; 2 in and 6 out must
    // be rejected.
    EXPECT_TRUE(meter->LegalIO(1, 1) && meter->LegalIO(2, 2) && meter->LegalIO(6, 6));
    EXPECT_FALSE(meter->LegalIO(2, 6));
    EXPECT_EQ(meter->PresetCount(), 1);
    EXPECT_TRUE(meter->StateChunks());

    ASSERT_EQ(meter->ParameterCount(), Corvane_Loudness_Meter::kParameterCount);
    // Every parameter is stepped in whole units and not automatable, so these two checks are
    // shared by all rows. SCOPED_TRACE puts the row's name on any failure.
    for (int32_t i = 0; i < meter->ParameterCount(); ++i) {
        const IParameter* parameter = meter->ParameterAt(i);
        const ParameterRow& row = kParameters[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(parameter->Name(), row.name);
        EXPECT_EQ(parameter->Kind(), row.kind);
        EXPECT_EQ(parameter->Value(), row.value);
        EXPECT_EQ(parameter->Minimum(), row.minimum);
        EXPECT_EQ(parameter->Maximum(), row.maximum);
        EXPECT_EQ(parameter->Step(), 1.0);
        EXPECT_FALSE(parameter->Automatable());
    }

    // Derived values before any audio: the table's, nothing pushed yet.
    EXPECT_FALSE(meter->Initialised());
    // Before any audio, the target level is the Split row's default (-23) and the threshold is the
    // True Peak Threshold row's default (-1).
    EXPECT_EQ(meter->TargetLevel(), -23);
    EXPECT_EQ(meter->TruePeakThreshold(), -1);
    EXPECT_STREQ(meter->UnitCaption(), "LUFS");
    EXPECT_EQ(meter->MeterSampleRate(), 44100.0);
    // Colour 1 is an opaque 20, 20, 20 grey, which is 0x141414 as a packed RGB value; the resize
    // test below reads it back from the drawn buffer.
    const IARGB& background = meter->Colour(1);
    EXPECT_EQ((std::array<int32_t, 4>{background.A, background.R, background.G, background.B}),
              (std::array<int32_t, 4>{255, 20, 20, 20}));
    EXPECT_TRUE(meter->hostCalls.empty());
}

// At scale one the limits are 935 by 575 up to ten times that. Setting the base width to 100
// clamps it up to 935, and setting the height to 1e9 clamps it down to 5750.
TEST_F(MeterObject, EditorSizeStaysWithinTheMeterLimitsAtScaleOne) {
    IEffectGUIResize* resize = meter->GUIResize();
    ASSERT_NE(resize, nullptr);
    EXPECT_EQ(resize->MinWidth(0), 935);
    EXPECT_EQ(resize->MinHeight(0), 575);
    EXPECT_EQ(resize->MaxWidth(0), 9350);
    EXPECT_EQ(resize->MaxHeight(0), 5750);
    EXPECT_EQ(resize->MinScale(), 1.0);
    EXPECT_EQ(resize->MaxScale(), 1.0);
    EXPECT_EQ(resize->GUIScale(), 1.0);
    resize->SetBaseWidthWithinLimits(100);
    resize->SetBaseHeightWithinLimits(1e9);
    EXPECT_EQ(resize->BaseWidth(), 935);
    EXPECT_EQ(resize->BaseHeight(), 5750);
}

TEST_F(MeterObject, EditorResizeRecreatesTheSurfaceOverTheNewBackBuffer) {
    IGraphics* editor = meter->Editor();
    ASSERT_NE(editor, nullptr);
    // The generation counter tells whether Resize replaced the back buffer, without comparing
    // pointers.
    const uint32_t before = editor->BackBufferGeneration();
    editor->Resize(1200, 700);
    EXPECT_NE(editor->BackBufferGeneration(), before);
    meter->OnEditorResized(); // the resize told it already; a second call only re-creates the surface again
    // Every control still draws into the new buffer: the background fills the new bottom-right corner.
    editor->GetControl(0)->SetDrawRECT({0, 0, 1200, 700});
    editor->GetControl(0)->Draw(editor);
    // The mask drops the top byte, so only RGB is compared. Pixel (1199, 699) lies outside the old
    // editor size, so it can only be filled if drawing goes into the new buffer.
    const uint32_t pixel = editor->GetBackBuffer()->PixelAt(1199, 699) & 0xFFFFFFu;
    EXPECT_EQ(pixel, 0x141414u);
}

// Each round destroys an instance that has processed audio while a second instance is still alive.
// The survivor's editor must still list its 60 controls, and it does this without ever being
// opened.
TEST(MeterLifetime, ManyInstancesComeAndGoWithoutTheirEditorEverOpening) {
    TemporaryHome home;
    for (int32_t round = 0; round < 3; ++round) {
        auto first = std::make_unique<Corvane_Loudness_Meter>();
        auto second = std::make_unique<Corvane_Loudness_Meter>();
        first->Prepare(48000, 2, 256);
        std::vector<std::vector<double>> audio(2, std::vector<double>(256, 0.25));
        std::vector<std::vector<double>> out(2, std::vector<double>(256));
        first->Process(audio, out, 256);
        first.reset();
        EXPECT_EQ(second->Editor()->GetNControls(), 60);
    }
}

} // namespace
