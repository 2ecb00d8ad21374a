/*
 * Turns the graph's scroll offset into time labels for the strip under it. ComputeLabels picks a
 * label step from "Window Size", finds where a step boundary falls against the strip's right edge,
 * and walks left one step at a time. Draw prints each label at its x. Nothing is kept between
 * draws, so the labels follow the graph's scrolling as read at that moment.
 */
#include "meter/display/LoggerText.h"

#include "meter/display/HistoryTime.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/MeterParameters.h"
#include "meter/engine/TransportTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int32_t kMostLabels = 64;

} // namespace

LoggerText::LoggerText(LoggerDisplay* graph, TransportTracker* tracker, IEffectBase* plug,
                       CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& colour, int32_t number)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      colour(colour), number(number), graph(graph), tracker(tracker) {}

LoggerText::~LoggerText() = default;

int32_t LoggerText::LabelStepSeconds(int32_t w) {
    if (w <= 1)
        return 2;
    if (w <= 3)
        return 5;
    if (w == 4)
        return 15;
    if (w == 5)
        return 30;
    if (w <= 9)
        return 60;
    if (w <= 13)
        return 120;
    if (w <= 17)
        return 300;
    if (w <= 23)
        return 600;
    if (w == 24)
        return 1800;
    if (w <= 28)
        return 3600;
    if (w <= 33)
        return 7200;
    return 14400;
}

int32_t LoggerText::ComputeLabels(Label* labels, int32_t capacity) {
    // Only modes 1 to 3 switch the flags; any other value keeps the mode of the last draw.
    const int32_t mode = static_cast<int32_t>(MeterParameterValue(mPlug, kParamHistoryMode));
    if (mode >= 1 && mode <= 3) {
        modeElapsed = mode == 1;
        modeTimeCode = mode == 2;
        modeSystemTime = mode == 3;
    }
    const auto w = static_cast<int32_t>(MeterParameterValue(mPlug, kParamWindowSize));
    // At least 1, because the span divides the strip's width.
    const int64_t span = std::max<int64_t>(VisibleSpanForWindowSize(w), 1);
    const int64_t stepSeconds = LabelStepSeconds(w);
    // The step in the scroll offset's units, at 100 to a second, the same scale used for the
    // seconds of day below.
    const int64_t N = stepSeconds * 100;
    const double L = mDrawRect.L;
    const double R = mDrawRect.R;
    const double p = (R - L) / static_cast<double>(span);

    int64_t reference = 0;
    if (modeTimeCode) {
        const int64_t slot = LoggerDisplay::SlotLength(static_cast<int64_t>(sampleRate.load(relaxed)));
        reference = tracker->runningHostPosition.load(relaxed) / slot;
        if (tracker->modeTimeCode.load(relaxed))
            reference += span / 10;
    } else if (modeSystemTime) {
        reference = graph->liveEnd.load(relaxed) +
                    static_cast<int64_t>(tracker->startSecondsOfDay.load(relaxed)) * 100;
    }
    // Example: a 15 s step (N = 1500), d = 3200 and p = 0.1 give q = 2, e = 200 and a shift of 20
    // px. The first label reads 30 s at R + 20 and the next reads 45 s at R − 130. Division
    // truncates toward zero, so d = −3200 gives q = −2 and x0 = R − 20.
    const int64_t d = graph->scrollOffset.load(relaxed) - reference;
    const int64_t q = d / N;
    const int64_t e = std::abs(d - q * N);
    const auto shift = static_cast<int64_t>(std::trunc(static_cast<double>(e) * p));
    const int64_t x0 = static_cast<int64_t>(R) + (d < 0 ? -shift : shift);
    // One step left of the strip, so a label cut by the left edge is still drawn.
    const int64_t xMinimum = static_cast<int64_t>(L) - static_cast<int64_t>(std::trunc(N * p));
    const int64_t first = q * stepSeconds;

    int32_t count = 0;
    for (int64_t k = 0; count < capacity; ++k) {
        const int64_t x = x0 - static_cast<int64_t>(std::trunc(static_cast<double>(k * N) * p));
        if (x < xMinimum)
            break;
        const int64_t seconds = first + k * stepSeconds;
        if (modeElapsed)
            FormatElapsedTime(seconds, text);
        else
            FormatClockTime(-seconds, text);
        Label& label = labels[count++];
        // Text longer than 23 characters is cut, and the label is always terminated.
        std::strncpy(label.text, text.Get(), sizeof label.text - 1);
        label.text[sizeof label.text - 1] = '\0';
        label.x = static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    }
    return count;
}

bool LoggerText::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope)
        return true;
    Label labels[kMostLabels];
    const int32_t count = ComputeLabels(labels, kMostLabels);
    const double fontSize = modeElapsed ? 15.0 : 13.0;
    cairo_set_source_rgb(context, 1.0, 1.0, 1.0);
    for (int32_t i = 0; i < count; ++i) {
        // A font that cannot be selected ends the loop, and the labels drawn before it stay.
        if (!SelectFont(context, labels[i].text, fontSize))
            break;
        cairo_move_to(context, labels[i].x, mDrawRect.T + fontExtents->ascent);
        cairo_show_text(context, labels[i].text);
    }
    // Restores cairo's default face so the face chosen here does not carry over to later drawing
    // on the context.
    cairo_set_font_face(context, nullptr);
    return true;
}
