#pragma once
// Host objects for tests that drive the binding in process, through the binding's own interface declarations:
// objects on the test's stack whose counts never delete them.

#include "platform/vst3/Vst3Interfaces.h"

namespace inprocess {

// Answers FUnknown and its own interface with itself; addRef and release only answer a count.
template <typename Interface> class HostSide : public Interface {
public:
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
        if (!obj)
            return vst3::kInvalidArgument;
        *obj = nullptr;
        if (!vst3::FUnknown::iid.Matches(iid) && !Interface::iid.Matches(iid))
            return vst3::kNoInterface;
        *obj = this;
        return vst3::kResultOk;
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
};

// A parameter queue with one point, at offset 0; it takes no points from the plug-in.
class OnePointQueue : public HostSide<vst3::IParamValueQueue> {
public:
    explicit OnePointQueue(vst3::ParamID id = 0, double value = 0.0) : id(id), value(value) {}
    vst3::ParamID getParameterId() override { return id; }
    int32_t getPointCount() override { return 1; }
    vst3::tresult getPoint(int32_t, int32_t& offset, vst3::ParamValue& point) override {
        offset = 0;
        point = value;
        return vst3::kResultOk;
    }
    vst3::tresult addPoint(int32_t, vst3::ParamValue, int32_t&) override { return vst3::kResultFalse; }

    vst3::ParamID id;
    double value;
};

} // namespace inprocess
