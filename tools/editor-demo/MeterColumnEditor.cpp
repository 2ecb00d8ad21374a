/*
 * The constructor builds the demo editor: a window editor handed to the plug-in, a cairo surface
 * holder with the embedded font, and a fixed column of controls at design coordinates. The scale,
 * lines and readouts share targetLevel_ and unitIsLK_ by pointer, and the caption shares
 * unitCaption_. Show pushes one reading into the bar, the marker and the six readouts.
 */
#include "MeterColumnEditor.h"

#include "framework/IEffectBase.h"
#include "meter/display/MainMeter.h"
#include "meter/display/MeterLines.h"
#include "meter/display/MeterTextScale.h"
#include "meter/display/MeterTriangle.h"
#include "meter/display/RoundedRect.h"
#include "meter/display/TextDraw.h"
#include "meter/display/TextDrawGrowableString.h"
#include "meter/display/TextReadout.h"
#include "platform/System.h"

namespace {

constexpr IARGB kBackground{255, 20, 20, 20};
constexpr IARGB kLightGrey{255, 210, 210, 210};
constexpr IARGB kBrickRed{255, 158, 65, 50};
constexpr IARGB kWhite{255, 255, 255, 255};
constexpr IARGB kGreen{255, 79, 183, 141};
constexpr IARGB kDarkGrey{255, 35, 35, 35};

// Any address in the program finds the module that holds the embedded font.
const char kModuleMarker = 0;

} // namespace

MeterColumnEditor::MeterColumnEditor(IEffectBase* plug) : plug_(plug), holder_(plug) {
    // Module, back buffer, background, font and surface are set up in this order, before any
    // control is attached.
    editor_ = new IGraphicsWin(plug);
    plug->AttachEditor(editor_);
    editor_->SetModule(platform::ModuleOf(&kModuleMarker));
    editor_->CreateBackBuffer();
    holder_.AttachBackground(editor_, &holder_, kBackground);
    holder_.module = platform::ModuleOf(&kModuleMarker);
    holder_.LoadFont();
    holder_.CreateSurface(editor_);

    // Returns the control with its own type, so bar_, marker_ and readouts_ can keep typed
    // pointers.
    const auto attach = [&](auto* control) {
        editor_->AttachControl(control);
        return control;
    };
    attach(new RoundedRect(plug, &holder_, IRECT{15, 15, 920, 65}, kBrickRed, 5));
    attach(new TextDraw(plug, &holder_, "Corvane Loudness Meter", 32, kWhite, IRECT{15, 15, 920, 65},
                        kTextMiddle));
    bar_ = attach(new MainMeter(plug, &holder_, IRECT{70, 85, 95, 455}, kLightGrey, kBrickRed));
    attach(new MeterTextScale(plug, &holder_, IRECT{15, 76, 40, 464}, kWhite, 13.5, &targetLevel_));
    attach(new MeterLines(plug, &holder_, IRECT{50, 85, 60, 455}, kWhite, 1, &targetLevel_));
    attach(new MeterLines(plug, &holder_, IRECT{105, 85, 115, 455}, kWhite, 1, &targetLevel_));
    marker_ = attach(new MeterTriangle(plug, &holder_, IRECT{125, 78, 140, 462}, kWhite));
    attach(new TextDrawGrowableString(plug, &holder_, &unitCaption_, 26, kWhite, IRECT{25, 490, 140, 520}));

    struct Box {
        int32_t top;
        int32_t bottom;
        IARGB colour;
    };
    // Three green boxes sit behind Short Term, Integrated and Loudness Range, and one dark grey
    // box spanning 310 to 480 sits behind the three max readouts.
    for (const Box& box :
         {Box{85, 150, kGreen}, Box{160, 225, kGreen}, Box{235, 300, kGreen}, Box{310, 480, kDarkGrey}})
        attach(new RoundedRect(plug, &holder_, IRECT{150, box.top, 310, box.bottom}, box.colour, 5));
    struct Readout {
        int32_t top;
        const char* caption;
        double fontSize;
        bool isLoudness;
        bool hold;
        bool isRange;
    };
    const Readout readouts[] = {
        {90, "Short Term", 30, true, false, false},     {165, "Integrated", 30, true, false, false},
        {240, "Loudness Range", 30, true, false, true}, {315, "Momentary Max", 26, true, true, false},
        {370, "Short Term Max", 26, true, true, false}, {425, "True Peak Max", 26, false, true, false},
    };
    for (size_t i = 0; i < std::size(readouts); ++i) {
        const Readout& r = readouts[i];
        // A 30-point readout gets 35 px and a smaller one 30 px; each caption takes the 20 px
        // below. Short Term spans 90 to 125, with its caption down to 145, inside its box from 85
        // to 150. True Peak Max spans 425 to 455, with its caption down to 475, inside 310 to 480.
        const int32_t height = r.fontSize == 30 ? 35 : 30;
        readouts_[i] =
            attach(new TextReadout(plug, &holder_, IRECT{150, r.top, 310, r.top + height}, kWhite, r.fontSize,
                                   r.isLoudness, &unitIsLK_, &targetLevel_, r.hold, r.isRange));
        attach(new TextDraw(plug, &holder_, r.caption, 16, kWhite,
                            IRECT{150, r.top + height, 310, r.top + height + 20}, kTextMiddle));
    }
}

MeterColumnEditor::~MeterColumnEditor() {
    // Only the holder's surface is released here.
    holder_.DestroySurface();
}

void MeterColumnEditor::Show(const MeterReading& reading) {
    bar_->SetMeterValue(reading.momentary);
    marker_->SetMeterValue(reading.shortTerm);
    // This order must match the readouts array in the constructor, because readouts_ is indexed
    // the same way.
    const double values[] = {reading.shortTerm,    reading.integrated,   reading.range,
                             reading.momentaryMax, reading.shortTermMax, reading.truePeakMax};
    for (size_t i = 0; i < std::size(values); ++i)
        readouts_[i]->SetReadoutValue(values[i]);
}
