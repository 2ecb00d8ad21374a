#pragma once

#include "framework/GrowableBuffer.h"

#include <atomic>
#include <cstdint>

enum class ParameterKind : int32_t { None = 0, Bool = 1, Int = 2, Enum = 3, Double = 4 };

// A fixed text shown in place of one integer value.
struct DisplayTextEntry {
    int32_t value;
    char text[32];
};

// One host-visible parameter: plain value and range, the step and shape that map it to and from the
// normalised value in [0, 1], and its display texts.
class IParameter {
public:
    static constexpr int32_t kTextSize = 32;
    // Room a caller gives FormatDisplayText/FormatDisplayTextFor; longer numbers are cut.
    static constexpr int32_t kDisplayTextSize = 64;

    IParameter();
    ~IParameter();
    IParameter(const IParameter&) = delete;
    IParameter& operator=(const IParameter&) = delete;

    void DefineDouble(const char* name, double defaultValue, double minimum, double maximum, double step,
                      const char* unitLabel = "", const char* group = "", double shape = 1.0);
    void DefineBool(const char* name, bool defaultValue);
    void DefineInt(const char* name, double defaultValue, double minimum, double maximum);
    void DefineEnum(const char* name, double defaultValue, int32_t count);
    void AddDisplayText(int32_t value, const char* text);

    // Holds v within [minimum, maximum] without snapping; a value that is not a number changes nothing.
    void Set(double v);
    // Maps x (held within [0, 1]; not a number changes nothing) to the plain value; answers the value.
    double SetFromNormalized(double x);
    double NormalizedValue() const;
    double NormalizeValue(double v) const;

    const char* HostUnitLabel() const;
    // The display text of the current value; out holds at least kDisplayTextSize characters.
    void FormatDisplayText(char* out) const;
    // The display text of a plain or normalised value (a normalised value as the value SetFromNormalized
    // gives the parameter).
    void FormatDisplayTextFor(double value, bool isNormalized, char* out, bool useDisplayTexts) const;

    ParameterKind Kind() const { return kind_; }
    double Value() const { return value_.load(std::memory_order_relaxed); }
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    double Step() const { return step_; }
    double Shape() const { return shape_; }
    double Default() const { return default_; }
    int32_t DisplayPrecision() const { return displayPrecision_; }
    const char* Name() const { return name_; }
    const char* UnitLabel() const { return unitLabel_; }
    const char* Group() const { return group_; }
    bool NegateDisplay() const { return negateDisplay_; }
    void SetNegateDisplay(bool negate) { negateDisplay_ = negate; }
    bool Automatable() const { return automatable_; }
    void SetAutomatable(bool automatable) { automatable_ = automatable; }
    int32_t DisplayTextCount() const;
    const DisplayTextEntry* DisplayTextAt(int32_t index) const;
    // The value of the first display text equal to text (exactly, case included); false when none is.
    bool FindDisplayTextValue(const char* text, double& value) const;

private:
    // The plain value of x (held within [0, 1]): snapped to the step unless the kind is Double, capped at the
    // maximum.
    double PlainFromNormalized(double x) const;
    const DisplayTextEntry* DisplayTextForValue(double plain) const;

    ParameterKind kind_ = ParameterKind::None;
    // Written under the plug-in lock (also by the audio thread), read by the editor's controls without it.
    std::atomic<double> value_{0.0};
    double minimum_ = 0.0;
    double maximum_ = 1.0;
    double step_ = 1.0;
    double shape_ = 1.0;
    double default_ = 0.0;
    int32_t displayPrecision_ = 0;
    char name_[kTextSize] = {};
    char unitLabel_[kTextSize] = {};
    char group_[kTextSize] = {};
    bool negateDisplay_ = false;
    bool automatable_ = true;
    GrowableBuffer displayTexts_{GrowableBuffer::kDataGranularity};
};
