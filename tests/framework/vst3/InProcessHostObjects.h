#pragma once
// Host objects for tests that drive the binding in process, through the binding's own interface declarations:
// objects on the test's stack whose counts never delete them.

#include "platform/vst3/Vst3Interfaces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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

// A stream over bytes in memory: writes append, reads go on from where the last one ended.
class Blob : public HostSide<vst3::IBStream> {
public:
    vst3::tresult read(void* buffer, int32_t count, int32_t* done) override {
        const auto n = std::min<int32_t>(count, static_cast<int32_t>(bytes.size()) - readAt_);
        std::memcpy(buffer, bytes.data() + readAt_, static_cast<size_t>(n));
        readAt_ += n;
        *done = n;
        return vst3::kResultOk;
    }
    vst3::tresult write(void* buffer, int32_t count, int32_t* done) override {
        bytes.insert(bytes.end(), static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + count);
        *done = count;
        return vst3::kResultOk;
    }
    vst3::tresult seek(int64_t, int32_t, int64_t*) override { return vst3::kNotImplemented; }
    vst3::tresult tell(int64_t*) override { return vst3::kNotImplemented; }
    std::vector<uint8_t> bytes;

private:
    int32_t readAt_ = 0;
};

// A process call's data for one bus that is both the input and the output, processed in place.
inline vst3::ProcessData InPlaceBlock(vst3::AudioBusBuffers* bus, int32_t sampleSize, int32_t frames) {
    vst3::ProcessData data{};
    data.symbolicSampleSize = sampleSize;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = bus;
    data.outputs = bus;
    return data;
}

} // namespace inprocess
