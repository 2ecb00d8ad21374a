// Feeds a plug-in's edit controller setState with streams of every shape, then saves, reloads into a second
// instance and processes a block. The first two input bytes shape the stream: byte 0 the most bytes one read
// answers (0: no limit), byte 1 where reading fails (0: never; else at that fraction of the rest, out of
// 256); the rest is the state.

#include "framework/vst3/EffectInstance.h"
#include "framework/vst3/IEffectVST3.h"
#include "tests/framework/vst3/InProcessHostObjects.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace vst3;

namespace {

// Fuzzes a plug-in's state loading: FuzzStream is an in-memory IBStream whose reads can be capped
// and made to fail from a set offset, and whose writes append to its bytes. LLVMFuzzerTestOneInput
// builds two instances and feeds the fuzz bytes to the first one's setState. Only if that succeeds
// does it save the state into an empty FuzzStream and load those bytes into the second instance.
// Both instances then process one block, whatever the loading did, before each is terminated and
// released.
class FuzzStream : public inprocess::HostSide<IBStream> {
public:
    FuzzStream(const uint8_t* data, size_t size, int32_t maxPerRead, int64_t failFrom)
        : bytes_(data, data + size), maxPerRead_(maxPerRead), failFrom_(failFrom) {}
    FuzzStream() = default;

    tresult read(void* buffer, int32_t count, int32_t* done) override {
        if (done)
            *done = 0;
        if (count < 0)
            return kInvalidArgument;
        // The read is clamped to the bytes left; position_ never passes the size, so the
        // subtraction cannot wrap.
        size_t n = std::min(static_cast<size_t>(count), bytes_.size() - position_);
        if (maxPerRead_ > 0)
            n = std::min(n, static_cast<size_t>(maxPerRead_));
        // A read whose end would pass failFrom_ fails whole and leaves position_ where it was:
        // with failFrom_ 50, a 20-byte read at 40 fails, but one of 10 bytes succeeds.
        if (failFrom_ >= 0 && static_cast<int64_t>(position_ + n) > failFrom_)
            return kInternalError;
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        if (done)
            *done = static_cast<int32_t>(n);
        return kResultOk;
    }
    tresult write(void* buffer, int32_t count, int32_t* done) override {
        if (count < 0)
            return kInvalidArgument;
        const uint8_t* from = static_cast<const uint8_t*>(buffer);
        // Writes append whatever the read position, so getState's output collects in order in
        // bytes_.
        bytes_.insert(bytes_.end(), from, from + count);
        if (done)
            *done = count;
        return kResultOk;
    }
    tresult seek(int64_t, int32_t, int64_t*) override { return kNotImplemented; }
    tresult tell(int64_t* pos) override {
        if (pos)
            *pos = static_cast<int64_t>(position_);
        return kResultOk;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
    int32_t maxPerRead_ = 0;
    int64_t failFrom_ = -1;
};

void ProcessBlock(IEffectVST3* effect) {
    ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
    if (effect->setupProcessing(setup) != kResultOk)
        return;
    std::vector<float> left(100, 0.25f), right(100, -0.5f);
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers in{};
    in.numChannels = 2;
    in.channelBuffers32 = channels;
    // The output bus shares the input's channel pointers, so the effect processes in place.
    AudioBusBuffers out = in;
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 100;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    effect->process(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int32_t maxPerRead = data[0];
    const size_t stateSize = size - 2;
    // Example: 102 input bytes with byte 1 at 128 give stateSize 100 and failFrom 100 * 128 / 256
    // = 50.
    const int64_t failFrom = data[1] == 0 ? -1 : static_cast<int64_t>(stateSize * data[1] / 256);

    IEffectVST3* first = CreateEffectInstance();
    IEffectVST3* second = CreateEffectInstance();
    first->initialize(nullptr);
    second->initialize(nullptr);

    FuzzStream input(data + 2, stateSize, maxPerRead, failFrom);
    IEditController* controller = first;
    if (controller->setState(&input) == kResultOk) {
        FuzzStream saved;
        if (controller->getState(&saved) == kResultOk) {
            // The saved bytes are reloaded with no read limit and no failure point.
            FuzzStream reload(saved.Bytes().data(), saved.Bytes().size(), 0, -1);
            static_cast<IEditController*>(second)->setState(&reload);
        }
    }
    ProcessBlock(first);
    ProcessBlock(second);

    // Each instance is terminated before it is released.
    static_cast<IComponent*>(first)->terminate();
    static_cast<IComponent*>(second)->terminate();
    static_cast<IComponent*>(first)->release();
    static_cast<IComponent*>(second)->release();
    return 0;
}
