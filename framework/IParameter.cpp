/*
 * Defines a parameter's range, step, shape and display texts, and converts between its plain value
 * and a normalised one in [0, 1]. The Define calls fill the fields, and the first of them to run
 * fixes the kind. PlainFromNormalized and NormalizeValue map through x raised to the shape. The
 * formatting calls show a display text whose value matches, else print the number with a precision
 * taken from the step.
 */
#include "framework/IParameter.h"

#include "framework/ClassicLocale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Writes at most kTextSize - 1 characters plus the terminator; a null text leaves the field empty.
void CopyText(char* field, const char* text) {
    std::snprintf(field, IParameter::kTextSize, "%s", text ? text : "");
}
} // namespace

IParameter::IParameter() = default;

IParameter::~IParameter() = default;

void IParameter::DefineDouble(const char* name, double defaultValue, double minimum, double maximum,
                              double step, const char* unitLabel, const char* group, double shape) {
    // Only the first Define sets the kind, so the Bool, Int and Enum definers, which set theirs
    // and then call this one, keep it.
    if (kind_ == ParameterKind::None)
        kind_ = ParameterKind::Double;
    CopyText(name_, name);
    CopyText(unitLabel_, unitLabel);
    CopyText(group_, group);
    minimum_ = minimum;
    value_.store(defaultValue, std::memory_order_relaxed);
    default_ = defaultValue;
    step_ = step;
    // The range is never narrower than one step: a maximum of 0 with minimum 0 and step 1 becomes
    // 1.
    maximum_ = std::max(maximum, minimum + step);

    // The decimals shown are those the step needs, found by scaling it by ten until it is whole,
    // at most 6: a step of 0.5 gives 1.
    displayPrecision_ = 0;
    double scaled = step;
    while (scaled != std::floor(scaled) && displayPrecision_ < 6) {
        ++displayPrecision_;
        scaled *= 10.0;
    }
    // A shape of 0 keeps the shape already held (1.0 on a new parameter).
    if (shape != 0.0)
        shape_ = shape;
}

void IParameter::DefineBool(const char* name, bool defaultValue) {
    if (kind_ == ParameterKind::None)
        kind_ = ParameterKind::Bool;
    DefineDouble(name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, "", "", 1.0);
    AddDisplayText(0, "off");
    AddDisplayText(1, "on");
}

void IParameter::DefineInt(const char* name, double defaultValue, double minimum, double maximum) {
    if (kind_ == ParameterKind::None)
        kind_ = ParameterKind::Int;
    DefineDouble(name, defaultValue, minimum, maximum, 1.0, "", "", 1.0);
}

void IParameter::DefineEnum(const char* name, double defaultValue, int32_t count) {
    if (kind_ == ParameterKind::None)
        kind_ = ParameterKind::Enum;
    // A count of 4 gives the range 0 to 3; a count of 1 gives 0 to 0, which the rule in
    // DefineDouble widens to 1.
    DefineDouble(name, defaultValue, 0.0, static_cast<double>(count) - 1.0, 1.0, "", "", 1.0);
}

void IParameter::AddDisplayText(int32_t value, const char* text) {
    const int32_t count = DisplayTextCount();
    const int32_t wanted = (count + 1) * static_cast<int32_t>(sizeof(DisplayTextEntry));
    // Grows the entry block by one; when it cannot grow, no text is added. Duplicate values are
    // appended, and lookups take the first.
    displayTexts_.Resize(wanted, false);
    if (displayTexts_.Size() != wanted)
        return;
    DisplayTextEntry& entry = static_cast<DisplayTextEntry*>(displayTexts_.Data())[count];
    entry.value = value;
    std::snprintf(entry.text, sizeof entry.text, "%s", text ? text : "");
}

int32_t IParameter::DisplayTextCount() const {
    return displayTexts_.Size() / static_cast<int32_t>(sizeof(DisplayTextEntry));
}

const DisplayTextEntry* IParameter::DisplayTextAt(int32_t index) const {
    if (index < 0 || index >= DisplayTextCount())
        return nullptr;
    return static_cast<const DisplayTextEntry*>(displayTexts_.Data()) + index;
}

void IParameter::Set(double v) {
    if (std::isnan(v))
        return;
    value_.store(std::clamp(v, minimum_, maximum_), std::memory_order_relaxed);
}

double IParameter::SetFromNormalized(double x) {
    if (std::isnan(x))
        return Value();
    const double v = PlainFromNormalized(x);
    value_.store(v, std::memory_order_relaxed);
    return v;
}

double IParameter::PlainFromNormalized(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    // The shape bends the mapping: with shape 2 on 0 to 100, x = 0.5 gives 25. Snapping rounds to
    // the nearest multiple of the step counted from zero, so on 0 to 10 with step 4, x = 1 gives
    // 12, which the cap brings back to 10.
    double v = minimum_ + std::pow(x, shape_) * (maximum_ - minimum_);
    if (kind_ != ParameterKind::Double)
        v = std::floor(v / step_ + 0.5) * step_;
    return std::min(v, maximum_);
}

double IParameter::NormalizedValue() const {
    return NormalizeValue(Value());
}

double IParameter::NormalizeValue(double v) const {
    const double held = std::clamp(v, minimum_, maximum_);
    // The inverse of the mapping in PlainFromNormalized, without snapping: with shape 2 on 0 to
    // 100, 25 gives 0.5.
    return std::pow((held - minimum_) / (maximum_ - minimum_), 1.0 / shape_);
}

const DisplayTextEntry* IParameter::DisplayTextForValue(double plain) const {
    // Matches on the value truncated toward zero: 2.7 finds the text for 2, and -0.5 the text for
    // 0.
    const double truncated = std::trunc(plain);
    for (int32_t i = 0; i < DisplayTextCount(); ++i) {
        const DisplayTextEntry* entry = DisplayTextAt(i);
        if (static_cast<double>(entry->value) == truncated)
            return entry;
    }
    return nullptr;
}

bool IParameter::FindDisplayTextValue(const char* text, double& value) const {
    if (!text)
        return false;
    for (int32_t i = 0; i < DisplayTextCount(); ++i) {
        const DisplayTextEntry* entry = DisplayTextAt(i);
        if (std::strcmp(entry->text, text) == 0) {
            value = entry->value;
            return true;
        }
    }
    return false;
}

const char* IParameter::HostUnitLabel() const {
    const DisplayTextEntry* entry = DisplayTextForValue(Value());
    // A value shown by a non-empty text carries no unit label.
    if (entry && entry->text[0] != '\0')
        return "";
    return unitLabel_;
}

void IParameter::FormatDisplayText(char* out) const {
    FormatDisplayTextFor(Value(), false, out, true);
}

void IParameter::FormatDisplayTextFor(double value, bool isNormalized, char* out,
                                      bool useDisplayTexts) const {
    // A normalised value shows the plain value the parameter would take from it, snapped to the step; one
    // outside [0, 1] (or not a number) shows as the nearest end.
    const double plain = isNormalized ? PlainFromNormalized(std::isnan(value) ? 0.0 : value) : value;
    if (useDisplayTexts) {
        const DisplayTextEntry* entry = DisplayTextForValue(plain);
        if (entry && entry->text[0] != '\0') {
            std::snprintf(out, kDisplayTextSize, "%s", entry->text);
            return;
        }
    }
    // Negation applies to the printed number only, never to a display text.
    const double x = negateDisplay_ ? -plain : plain;
    ClassicLocaleScope classic;
    if (displayPrecision_ > 0) {
        std::snprintf(out, kDisplayTextSize, "%.*f", displayPrecision_, x);
    } else {
        // Truncated toward zero, held within the int range so the conversion is defined.
        const double truncated =
            std::isnan(x) ? 0.0 : std::clamp(std::trunc(x), double{INT_MIN}, double{INT_MAX});
        std::snprintf(out, kDisplayTextSize, "%d", static_cast<int>(truncated));
    }
}
