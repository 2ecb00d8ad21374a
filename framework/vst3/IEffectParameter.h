#pragma once
// Parameters as the VST3 host sees them: a parameter record with its normalized-value conversions, the list
// parameter ("Bypass"), the program-change parameter ("Preset") and IEffectParameter, which shows one
// framework parameter to the host.

#include "platform/vst3/Vst3Records.h"

#include <cstdint>

class IParameter;

class Vst3Parameter {
public:
    Vst3Parameter(const vst3::ParameterInfo& info, int32_t precision);
    virtual ~Vst3Parameter() = default;
    Vst3Parameter(const Vst3Parameter&) = delete;
    Vst3Parameter& operator=(const Vst3Parameter&) = delete;

    const vst3::ParameterInfo& Info() const { return info_; }

    // The value as text; false when this parameter gives none.
    virtual bool ToString(double normalized, vst3::String128 text) const;
    // The value a text stands for; false when the text names none.
    virtual bool FromString(const vst3::TChar* text, double& normalized) const;
    virtual double ToPlain(double normalized) const;
    virtual double ToNormalized(double plain) const;

protected:
    vst3::ParameterInfo info_{};
    int32_t precision_;
};

// A parameter over a list of texts, one step per text after the first.
class Vst3StringListParameter : public Vst3Parameter {
public:
    Vst3StringListParameter(const vst3::ParameterInfo& info, const char* const* texts, int32_t count);

    bool ToString(double normalized, vst3::String128 text) const override;
    bool FromString(const vst3::TChar* text, double& normalized) const override;
    double ToPlain(double normalized) const override;
    double ToNormalized(double plain) const override;

private:
    const char* const* texts_;
    int32_t count_;
};

// One framework parameter as the host sees it; the IParameter is owned by IEffectBase and outlives this.
class IEffectParameter : public Vst3Parameter {
public:
    IEffectParameter(IParameter* parameter, vst3::ParamID id, vst3::UnitID unit);

    bool ToString(double normalized, vst3::String128 text) const override;
    double ToPlain(double normalized) const override;
    double ToNormalized(double plain) const override;

private:
    IParameter* parameter_;
};
