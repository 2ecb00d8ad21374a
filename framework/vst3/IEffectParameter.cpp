/*
 * Converts between VST3 normalized values (0 to 1), plain values and text. Vst3Parameter rounds to
 * the steps in its record's stepCount, or passes values through when there are none. The list
 * parameter maps steps to its texts. IEffectParameter takes its record, display precision and
 * conversions from a framework IParameter. Text is narrowed to 8 bits for parsing and widened into
 * 128-character host strings.
 */
#include "framework/vst3/IEffectParameter.h"

#include "framework/DecimalText.h"
#include "framework/IParameter.h"
#include "framework/vst3/Vst3Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// The 16-bit text as 8-bit text (low bytes), bounded.
void NarrowText(const vst3::TChar* text, char (&out)[128]) {
    vst3text::Narrow(out, sizeof out, text);
}
} // namespace

Vst3Parameter::Vst3Parameter(const vst3::ParameterInfo& info, int32_t precision)
    : info_(info), precision_(precision) {}

bool Vst3Parameter::ToString(double normalized, vst3::String128 text) const {
    // Fixed notation with 0 to 16 decimals; one byte of the buffer is held back for the terminator
    // written after the digits.
    char buffer[64];
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer - 1, normalized,
                                                std::chars_format::fixed, std::clamp(precision_, 0, 16));
    *result.ptr = '\0';
    vst3text::Widen(text, 128, buffer);
    return true;
}

// The text is read as a plain value and goes through the virtual ToNormalized, so a subclass
// keeping this method converts on its own scale.
bool Vst3Parameter::FromString(const vst3::TChar* text, double& normalized) const {
    char narrow[128];
    NarrowText(text, narrow);
    double value = 0.0;
    if (!ParseDecimal(narrow, value))
        return false;
    normalized = ToNormalized(value);
    return true;
}

double Vst3Parameter::ToPlain(double normalized) const {
    // Rounds to the nearest step: with 4 steps, 0.6 gives round(2.4) = 2. Without steps the value
    // passes through unclamped.
    return info_.stepCount > 0 ? std::round(std::clamp(normalized, 0.0, 1.0) * info_.stepCount) : normalized;
}

double Vst3Parameter::ToNormalized(double plain) const {
    return info_.stepCount > 0 ? std::clamp(plain / info_.stepCount, 0.0, 1.0) : plain;
}

Vst3StringListParameter::Vst3StringListParameter(const vst3::ParameterInfo& info, const char* const* texts,
                                                 int32_t count)
    : Vst3Parameter(info, 0), texts_(texts), count_(count) {
    // The step count comes from the list, whatever the given info says: 3 texts give 2 steps, and
    // an empty list gives 0.
    info_.stepCount = std::max(count - 1, 0);
}

double Vst3StringListParameter::ToPlain(double normalized) const {
    if (std::isnan(normalized))
        return 0.0;
    // Rounds half up and caps at the last step: with 1 step, 0.5 gives floor(1.0) = 1. NaN picks
    // the first entry.
    return std::min<double>(std::floor(std::clamp(normalized, 0.0, 1.0) * info_.stepCount + 0.5),
                            info_.stepCount);
}

double Vst3StringListParameter::ToNormalized(double plain) const {
    // A list without steps, and NaN, both answer 0.
    if (info_.stepCount <= 0 || std::isnan(plain))
        return 0.0;
    return std::clamp(plain, 0.0, static_cast<double>(info_.stepCount)) / info_.stepCount;
}

bool Vst3StringListParameter::ToString(double normalized, vst3::String128 text) const {
    // An empty list fails here, because index 0 is not below a count of 0.
    const int32_t index = static_cast<int32_t>(ToPlain(normalized));
    if (index < 0 || index >= count_)
        return false;
    vst3text::Widen(text, 128, texts_[index]);
    return true;
}

bool Vst3StringListParameter::FromString(const vst3::TChar* text, double& normalized) const {
    char narrow[128];
    NarrowText(text, narrow);
    // Only an exact, case-sensitive match counts, and the first matching text wins.
    for (int32_t i = 0; i < count_; ++i) {
        if (std::strcmp(narrow, texts_[i]) == 0) {
            normalized = ToNormalized(i);
            return true;
        }
    }
    return false;
}

namespace {
vst3::ParameterInfo InfoFor(const IParameter& parameter, vst3::ParamID id, vst3::UnitID unit) {
    vst3::ParameterInfo info{};
    info.id = id;
    vst3text::Widen(info.title, 128, parameter.Name());
    vst3text::Widen(info.units, 128, parameter.HostUnitLabel());
    // Double parameters are continuous. Others get one step per whole unit of range, so a range of
    // 0 to 3 gives 3 steps.
    info.stepCount = parameter.Kind() == ParameterKind::Double
                         ? 0
                         : static_cast<int32_t>(std::trunc(parameter.Maximum() - parameter.Minimum()));
    info.defaultNormalizedValue = parameter.NormalizeValue(parameter.Default());
    info.unitId = unit;
    info.flags = parameter.Automatable() ? vst3::kCanAutomate : 0;
    return info;
}
} // namespace

IEffectParameter::IEffectParameter(IParameter* parameter, vst3::ParamID id, vst3::UnitID unit)
    : Vst3Parameter(InfoFor(*parameter, id, unit), parameter->DisplayPrecision()), parameter_(parameter) {}

bool IEffectParameter::ToString(double normalized, vst3::String128 text) const {
    char buffer[IParameter::kDisplayTextSize];
    parameter_->FormatDisplayTextFor(normalized, true, buffer, true);
    vst3text::Widen(text, 128, buffer);
    return true;
}

double IEffectParameter::ToPlain(double normalized) const {
    // Applies the shape curve without rounding to steps: from 0 to 100 with shape 2, 0.5 gives
    // 0.25 × 100 = 25. NaN counts as 0, which gives the minimum.
    const double x = std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0);
    return parameter_->Minimum() +
           std::pow(x, parameter_->Shape()) * (parameter_->Maximum() - parameter_->Minimum());
}

double IEffectParameter::ToNormalized(double plain) const {
    // NaN maps to the normalized minimum instead of being passed to NormalizeValue.
    if (std::isnan(plain))
        return parameter_->NormalizeValue(parameter_->Minimum());
    return parameter_->NormalizeValue(plain);
}
