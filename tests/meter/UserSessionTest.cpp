// A user's session played through each deliverable over its binary interface, with the test hosts'
// declarations: play, stop with the input going on, play again, relocations, a bypass, a new sample rate,
// another standard and layout, saves and reloads in a host's orders and at another rate. After each step the
// readings that the meter saves (the three held maxima, the integrated loudness and the loudness range) are
// those of libebur128 run on the audio that the meter measured since its last restart, which the test keeps.
// The meter runs as it starts, in Elapsed mode with Auto Reset: a relocation restarts the measurement, as a
// change of standard or layout does.
//
// The reference, step by step:
// - The integrated loudness and the loudness range gate the 400 ms and 3 s blocks of every stretch of audio
//   that one set of the meter's windows measured, together (ebur128_loudness_global_multiple and
//   ebur128_loudness_range_multiple over one state per stretch). A stretch ends where the meter's windows
//   start again: a new sample rate, or a reloaded instance. A stop or a bypass pauses a stretch.
// - Momentary Max and Short-term Max: the largest momentary and short-term loudness that libebur128 gives
//   after each 10 ms of a stretch.
// - True Peak Max: libebur128's true peak of the blocks the meter measured, from one state that sees all the
//   input, measured or not, so that its interpolation reads the input as it was: a jump between two stretches
//   that the meter joins is no peak of the input.
// Tolerances: 0.1 LU for the loudness readings. The meter samples the short-term loudness for the range every
// 100 ms, libebur128 every second; the programme's levels are held long enough that both read the range's
// points on a held level. True peak: 0.2 dB, for two 4-times interpolators with different filters, which read
// a 997 Hz tone within a few hundredths of a dB of each other.
#include "tests/framework/vst2/TestHost.h"
#include "tests/framework/vst3/HostObjects.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBlock = 512;
constexpr double kTempo = 120.0;
// The meter's parameters that the session changes, and the normalised values it sets.
constexpr int32_t kChannelConfiguration = 13, kLoudnessStandard = 15;
constexpr double kMono = 0.0, kAtscA85 = 3.0 / 6.0;

// The readings at the start of the meter's state.
struct Readings {
    double momentaryMax, shortTermMax, truePeakMax, integrated, range;
};

Readings ReadingsOf(const std::vector<uint8_t>& bytes, size_t state) {
    Readings r{};
    double* const fields[] = {&r.momentaryMax, &r.shortTermMax, &r.truePeakMax, &r.integrated, &r.range};
    for (size_t i = 0; i < 5; ++i) {
        if (state + 4 + 8 * (i + 1) <= bytes.size())
            std::memcpy(fields[i], bytes.data() + state + 4 + 8 * i, 8);
    }
    return r;
}

// One deliverable of the meter as a host drives it: one instance at a time, stereo in and out, float
// samples, blocks of up to 512 frames.
class Deliverable {
public:
    virtual ~Deliverable() = default;
    virtual bool Loaded() const = 0;
    // A new instance, created and opened (a host that loads a project has not set the rate yet).
    virtual void Create() = 0;
    // The first rate, or a new one: processing stops, takes the rate and starts again.
    virtual void SetRate(double rate) = 0;
    // One block with the transport playing or standing at `position` (samples at `rate`). Returns whether
    // the host called the plug-in (a VST2 host skips a bypassed plug-in that has no bypass of its own).
    virtual bool Process(float* left, float* right, int32_t frames, bool playing, int64_t position,
                         double rate) = 0;
    virtual void SetBypass(bool bypassed) = 0;
    virtual void SetParameter(int32_t index, double normalised) = 0;
    // The state the host saves, and where the meter's state starts in it.
    virtual std::vector<uint8_t> Save() = 0;
    virtual size_t StateOffset() const = 0;
    virtual bool Load(const std::vector<uint8_t>& bytes) = 0;
};

// The VST3 module in Ardour's order; parameter changes and the bypass reach the processor with the next
// block, as automation does.
class Vst3Deliverable : public Deliverable {
public:
    Vst3Deliverable() : module_(CORVANE_METER_BUNDLE) {}
    ~Vst3Deliverable() override { Destroy(); }

    bool Loaded() const override { return module_.Handle() && module_.getFactory; }
    void Create() override {
        Destroy();
        void* out = nullptr;
        host::PluginFactory* factory = module_.getFactory();
        ASSERT_EQ(factory->createInstance(host::kMeterClass.bytes, host::kComponent.bytes, &out), host::kOk);
        component_ = static_cast<host::Component*>(out);
        ASSERT_EQ(component_->queryInterface(host::kAudioProcessor.bytes, &out), host::kOk);
        processor_ = static_cast<host::AudioProcessor*>(out);
        ASSERT_EQ(component_->queryInterface(host::kEditController.bytes, &out), host::kOk);
        controller_ = static_cast<host::EditController*>(out);
        ASSERT_EQ(component_->initialize(&application_), host::kOk);
        controller_->initialize(&application_);
        controller_->setComponentHandler(&handler_);
    }
    void SetRate(double rate) override {
        if (active_) {
            processor_->setProcessing(0);
            component_->setActive(0);
        }
        host::ProcessSetup setup{0, host::kSample32, kBlock, rate};
        ASSERT_EQ(processor_->setupProcessing(setup), host::kOk);
        component_->activateBus(host::kAudio, host::kIn, 0, 1);
        component_->activateBus(host::kAudio, host::kOut, 0, 1);
        uint64_t in = host::kStereo, out = host::kStereo;
        ASSERT_EQ(processor_->setBusArrangements(&in, 1, &out, 1), host::kOk);
        component_->setActive(1);
        processor_->setProcessing(1);
        active_ = true;
    }
    bool Process(float* left, float* right, int32_t frames, bool playing, int64_t position,
                 double rate) override {
        float* ins[2] = {left, right};
        std::vector<float> outLeft(static_cast<size_t>(frames)), outRight(static_cast<size_t>(frames));
        float* outs[2] = {outLeft.data(), outRight.data()};
        host::AudioBusBuffers in{2, 0, reinterpret_cast<void**>(ins)};
        host::AudioBusBuffers out{2, 0, reinterpret_cast<void**>(outs)};
        host::ProcessContext context{};
        context.state = host::kTempoValid | host::kProjectTimeMusicValid | (playing ? host::kPlaying : 0);
        context.sampleRate = rate;
        context.projectTimeSamples = position;
        context.projectTimeMusic = static_cast<double>(position) / rate * kTempo / 60.0;
        context.tempo = kTempo;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        host::ProcessData data{};
        data.symbolicSampleSize = host::kSample32;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.processContext = &context;
        data.inputParameterChanges = &changes_;
        EXPECT_EQ(processor_->process(data), host::kOk);
        changes_.queues.clear();
        return true;
    }
    void SetBypass(bool bypassed) override { changes_.Add(host::kBypassId, {bypassed ? 1.0 : 0.0}); }
    void SetParameter(int32_t index, double normalised) override {
        changes_.Add(static_cast<uint32_t>(index), {normalised});
        controller_->setParamNormalized(static_cast<uint32_t>(index), normalised);
    }
    std::vector<uint8_t> Save() override {
        host::MemoryStream stream;
        EXPECT_EQ(controller_->getState(&stream), host::kOk);
        return stream.bytes;
    }
    size_t StateOffset() const override { return 0; }
    bool Load(const std::vector<uint8_t>& bytes) override {
        host::MemoryStream stream;
        stream.bytes = bytes;
        return controller_->setState(&stream) == host::kOk;
    }

private:
    void Destroy() {
        if (!component_)
            return;
        if (active_) {
            processor_->setProcessing(0);
            component_->setActive(0);
        }
        active_ = false;
        component_->terminate();
        controller_->terminate();
        controller_->release();
        processor_->release();
        component_->release();
        component_ = nullptr;
    }

    host::Module module_;
    host::Application application_;
    host::RecordingHandler handler_;
    host::Changes changes_;
    host::Component* component_ = nullptr;
    host::AudioProcessor* processor_ = nullptr;
    host::EditController* controller_ = nullptr;
    bool active_ = false;
};

// The VST2 library. It has no bypass of its own (effSetBypass answers 0), so the host bypasses it as Ardour
// does: suspended and left out of the signal path while bypassed, then resumed and called again.
class Vst2Deliverable : public Deliverable {
public:
    Vst2Deliverable() : library_(CORVANE_VST2_TEST_LIBRARY) {}

    bool Loaded() const override { return library_.Loaded(); }
    void Create() override {
        host_.reset();
        host_ = std::make_unique<testhost::Host>(library_);
        ASSERT_NE(host_->effect, nullptr);
        host_->Dispatch(testhost::kOpen);
        resumed_ = false;
    }
    void SetRate(double rate) override {
        if (resumed_)
            host_->Dispatch(testhost::kMainsChanged, 0, 0);
        host_->Dispatch(testhost::kSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        host_->Dispatch(testhost::kSetBlockSize, 0, kBlock);
        host_->Dispatch(testhost::kMainsChanged, 0, 1);
        resumed_ = true;
    }
    bool Process(float* left, float* right, int32_t frames, bool playing, int64_t position,
                 double rate) override {
        if (bypassed_ && !bypassHandled_)
            return false;
        std::vector<float> outLeft(static_cast<size_t>(frames)), outRight(static_cast<size_t>(frames));
        float* ins[6] = {left, right, nullptr, nullptr, nullptr, nullptr};
        float* outs[6] = {outLeft.data(), outRight.data(), nullptr, nullptr, nullptr, nullptr};
        testhost::TimeInfo& time = host_->time;
        time = {};
        time.samplePos = static_cast<double>(position);
        time.sampleRate = rate;
        time.ppqPos = static_cast<double>(position) / rate * kTempo / 60.0;
        time.tempo = kTempo;
        time.timeSigNumerator = 4;
        time.timeSigDenominator = 4;
        constexpr int32_t kPlaying = 1 << 1, kPpqValid = 1 << 9, kTempoValid = 1 << 10;
        time.flags = kPpqValid | kTempoValid | (playing ? kPlaying : 0);
        host_->effect->processReplacing(host_->effect, ins, outs, frames);
        return true;
    }
    void SetBypass(bool bypassed) override {
        bypassed_ = bypassed;
        bypassHandled_ = host_->Dispatch(testhost::kSetBypass, 0, bypassed ? 1 : 0) != 0;
        if (!bypassHandled_)
            host_->Dispatch(testhost::kMainsChanged, 0, bypassed ? 0 : 1);
    }
    void SetParameter(int32_t index, double normalised) override {
        host_->SetParameter(index, static_cast<float>(normalised));
    }
    std::vector<uint8_t> Save() override { return host_->Chunk(1); }
    size_t StateOffset() const override { return 8; } // the chunk's header
    bool Load(const std::vector<uint8_t>& bytes) override { return host_->SetChunk(1, bytes) == 1; }

private:
    testhost::Library library_;
    std::unique_ptr<testhost::Host> host_;
    bool resumed_ = false;
    bool bypassed_ = false;
    bool bypassHandled_ = false;
};

// libebur128 on the audio the meter measured since its last restart (see the top of the file).
class Reference {
public:
    ~Reference() {
        Restart();
        Destroy(peaks_);
    }

    // A new measurement: nothing measured, no maxima.
    void Restart() {
        for (ebur128_state*& state : stretches_)
            Destroy(state);
        stretches_.clear();
        momentaryMax_ = shortTermMax_ = -HUGE_VAL;
        truePeakMax_ = 0;
        previousChannels_ = 0;
        stretchOpen_ = false;
    }
    // The meter's windows start again: the next measured audio begins a stretch of its own.
    void EndStretch() { stretchOpen_ = false; }
    // The input's rate changes: the true-peak state follows it, first fed the input's last block at that
    // rate so that its interpolation starts inside the signal, not from silence.
    void SetRate(double rate, const std::vector<float>& leadIn) {
        Destroy(peaks_);
        rate_ = rate;
        peaks_ = ebur128_init(2, static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK);
        ebur128_add_frames_float(peaks_, leadIn.data(), leadIn.size() / 2);
        previousChannels_ = 0;
        EndStretch();
    }
    // One block of stereo input (interleaved); `measuredChannels` 0 when the meter did not measure it.
    void Add(const std::vector<float>& block, int32_t measuredChannels) {
        // The interpolator's output lags its input: the first samples of a block give the values between the
        // previous block's last samples, which count as that block was measured.
        const size_t frames = block.size() / 2;
        const size_t head = std::min(frames, kInterpolationDelay);
        AddPeaks(block.data(), head, previousChannels_);
        AddPeaks(block.data() + 2 * head, frames - head, measuredChannels);
        previousChannels_ = measuredChannels;
        if (measuredChannels == 0)
            return;
        if (!stretchOpen_ || channels_ != measuredChannels) {
            stretches_.push_back(
                ebur128_init(static_cast<unsigned>(measuredChannels), static_cast<unsigned long>(rate_),
                             EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA));
            channels_ = measuredChannels;
            stretchOpen_ = true;
            sinceStep_ = 0;
        }
        // Fed in pieces that end on the 10 ms raster of the stretch, where the maxima are read.
        const auto step = static_cast<size_t>(rate_ / 100);
        std::vector<float> measured(frames * static_cast<size_t>(measuredChannels));
        for (size_t f = 0; f < frames; ++f)
            for (int32_t c = 0; c < measuredChannels; ++c)
                measured[f * static_cast<size_t>(measuredChannels) + static_cast<size_t>(c)] =
                    block[2 * f + c];
        ebur128_state* state = stretches_.back();
        for (size_t done = 0; done < frames;) {
            const size_t piece = std::min(frames - done, step - sinceStep_);
            ebur128_add_frames_float(state, measured.data() + done * static_cast<size_t>(measuredChannels),
                                     piece);
            done += piece;
            sinceStep_ += piece;
            if (sinceStep_ == step) {
                sinceStep_ = 0;
                double momentary = -HUGE_VAL, shortTerm = -HUGE_VAL;
                ebur128_loudness_momentary(state, &momentary);
                ebur128_loudness_shortterm(state, &shortTerm);
                momentaryMax_ = std::max(momentaryMax_, momentary);
                shortTermMax_ = std::max(shortTermMax_, shortTerm);
            }
        }
    }
    Readings Read() {
        Readings r{momentaryMax_, shortTermMax_, 20 * std::log10(truePeakMax_), -HUGE_VAL, 0};
        if (!stretches_.empty()) {
            ebur128_loudness_global_multiple(stretches_.data(), stretches_.size(), &r.integrated);
            ebur128_loudness_range_multiple(stretches_.data(), stretches_.size(), &r.range);
        }
        return r;
    }

private:
    // libebur128 interpolates with 49 taps at 4 times the rate: 6 samples of delay.
    static constexpr size_t kInterpolationDelay = 6;

    void AddPeaks(const float* frames, size_t count, int32_t measuredChannels) {
        if (count == 0)
            return;
        ebur128_add_frames_float(peaks_, frames, count);
        for (int32_t c = 0; c < measuredChannels; ++c) {
            double peak = 0;
            ebur128_prev_true_peak(peaks_, static_cast<unsigned>(c), &peak);
            truePeakMax_ = std::max(truePeakMax_, peak);
        }
    }
    static void Destroy(ebur128_state*& state) {
        if (state)
            ebur128_destroy(&state);
        state = nullptr;
    }

    std::vector<ebur128_state*> stretches_;
    ebur128_state* peaks_ = nullptr;
    double rate_ = 0;
    int32_t channels_ = 0;
    int32_t previousChannels_ = 0;
    bool stretchOpen_ = false;
    size_t sinceStep_ = 0;
    double momentaryMax_ = -HUGE_VAL, shortTermMax_ = -HUGE_VAL, truePeakMax_ = 0;
};

// The host, its transport and a live input: a 997 Hz tone (the right channel 2 dB below the left) that goes
// on whether the transport plays or not. Its level moves from one value to the next over 20 ms, as a fader
// does, so that the input itself holds no jump that an interpolator would read as a peak.
class Session {
public:
    explicit Session(Deliverable& meter_) : meter(meter_) {}

    void Start(double rate) {
        meter.Create();
        meter.SetRate(rate);
        SetRate(rate);
    }
    // `seconds` of input moving to `levelDb` and, over its last 20 ms, on to `thenDb`, with the transport
    // playing or standing. The meter measures what it is called with while playing and not bypassed.
    void Run(double seconds, double levelDb, double thenDb, bool playing) {
        const double from = amplitude, held = std::pow(10.0, levelDb / 20.0),
                     to = std::pow(10.0, thenDb / 20.0);
        const auto total = static_cast<int64_t>(seconds * rate);
        const auto fade = static_cast<int64_t>(rate / 50);
        const auto gain = [&](int64_t k) {
            const auto blend = [](double a, double b, double x) {
                return a + (b - a) * (1 - std::cos(std::numbers::pi * x)) / 2;
            };
            if (k < fade)
                return blend(from, held, static_cast<double>(k) / static_cast<double>(fade));
            if (k >= total - fade)
                return blend(held, to, static_cast<double>(k - (total - fade)) / static_cast<double>(fade));
            return held;
        };
        for (int64_t done = 0; done < total;) {
            const auto n = static_cast<int32_t>(std::min<int64_t>(kBlock, total - done));
            std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
            std::vector<float> interleaved(2 * static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                left[i] = static_cast<float>(gain(done + i) * Tone(clock + static_cast<double>(i) / rate));
                right[i] = 0.8f * left[i];
                interleaved[2 * i] = left[i];
                interleaved[2 * i + 1] = right[i];
            }
            const bool called = meter.Process(left.data(), right.data(), n, playing, position, rate);
            reference.Add(interleaved, called && playing && !bypassed ? measuredChannels : 0);
            clock += n / rate;
            if (playing)
                position += n;
            done += n;
        }
        amplitude = to;
    }
    void Play(double seconds, double levelDb) { Run(seconds, levelDb, levelDb, true); }
    void Stand(double seconds, double levelDb, double thenDb) { Run(seconds, levelDb, thenDb, false); }
    // A relocation: the meter restarts its measurement (Elapsed mode with Auto Reset, as it starts).
    void Locate(double seconds) {
        position = static_cast<int64_t>(seconds * rate);
        reference.Restart();
    }
    void Bypass(bool on) {
        meter.SetBypass(on);
        bypassed = on;
    }
    // The host's new rate: its position stays at the same time.
    void ChangeRate(double newRate) {
        position = static_cast<int64_t>(static_cast<double>(position) * newRate / rate);
        meter.SetRate(newRate);
        SetRate(newRate);
    }
    // A change of standard or layout restarts the measurement.
    void Restarting(int32_t index, double normalised) {
        meter.SetParameter(index, normalised);
        if (index == kChannelConfiguration)
            measuredChannels = normalised == kMono ? 1 : 2;
        reference.Restart();
    }
    // The project saved and reopened: a new instance loads the state before or after the host sets its
    // rate, and goes on measuring with windows of its own.
    void Reopen(bool loadFirst, double newRate) {
        const std::vector<uint8_t> saved = meter.Save();
        meter.Create();
        if (loadFirst) {
            EXPECT_TRUE(meter.Load(saved));
        }
        position = static_cast<int64_t>(static_cast<double>(position) * newRate / rate);
        meter.SetRate(newRate);
        if (!loadFirst) {
            EXPECT_TRUE(meter.Load(saved));
        }
        SetRate(newRate);
    }

    Readings MeterReadings() { return ReadingsOf(meter.Save(), meter.StateOffset()); }

    Deliverable& meter;
    Reference reference;

private:
    static double Tone(double seconds) { return std::sin(2 * std::numbers::pi * 997.0 * seconds); }
    void SetRate(double newRate) {
        rate = newRate;
        // The input's last block at the new rate, for the reference's true-peak interpolation.
        std::vector<float> leadIn(2 * kBlock);
        for (int32_t i = 0; i < kBlock; ++i) {
            const auto left =
                static_cast<float>(amplitude * Tone(clock - static_cast<double>(kBlock - i) / rate));
            leadIn[2 * i] = left;
            leadIn[2 * i + 1] = 0.8f * left;
        }
        reference.SetRate(rate, leadIn);
    }

    double rate = 48000;
    double clock = 0; // seconds of input
    int64_t position = 0;
    int32_t measuredChannels = 2;
    bool bypassed = false;
    double amplitude = 0;
};

// The steps of the session, each compared with the reference after it.
struct Step {
    const char* what;
    std::function<void(Session&)> act;
};

const Step kSteps[] = {
    {"play 12 s at -20 dBFS", [](Session& s) { s.Play(12, -20); }},
    {"stop 1.5 s, the input going on at -12", [](Session& s) { s.Stand(1.5, -12, -30); }},
    {"play again 10 s at -30", [](Session& s) { s.Play(10, -30); }},
    {"stop, relocate back to 4 s, play 8 s at -24",
     [](Session& s) {
         s.Stand(0.5, -30, -24);
         s.Locate(4);
         s.Play(8, -24);
     }},
    {"stop 0.3 s, play again 6 s at -24",
     [](Session& s) {
         s.Stand(0.3, -24, -24);
         s.Play(6, -24);
     }},
    {"stop, relocate forward to 90 s, play 10 s at -26",
     [](Session& s) {
         s.Stand(0.5, -24, -26);
         s.Locate(90);
         s.Play(10, -26);
     }},
    {"bypass 3 s with the input at -8, play 8 s at -22",
     [](Session& s) {
         s.Bypass(true);
         s.Run(3, -8, -22, true);
         s.Bypass(false);
         s.Play(8, -22);
     }},
    {"stop, sample rate 44.1 kHz, play 10 s at -28",
     [](Session& s) {
         s.Stand(0.5, -22, -28);
         s.ChangeRate(44100);
         s.Play(10, -28);
     }},
    {"standard ATSC A/85, play 8 s at -23",
     [](Session& s) {
         s.Restarting(kLoudnessStandard, kAtscA85);
         s.Play(8, -23);
     }},
    {"layout Mono, play 8 s at -21",
     [](Session& s) {
         s.Restarting(kChannelConfiguration, kMono);
         s.Play(8, -21);
     }},
    {"reopened at 48 kHz, the state loaded after the rate is set, play 8 s at -29",
     [](Session& s) {
         s.Reopen(false, 48000);
         s.Play(8, -29);
     }},
    {"reopened, the state loaded before the rate is set, play 8 s at -21",
     [](Session& s) {
         s.Reopen(true, 48000);
         s.Play(8, -21);
     }},
    {"reopened, the state loaded after the rate is set, play 8 s at -27",
     [](Session& s) {
         s.Reopen(false, 48000);
         s.Play(8, -27);
     }},
};

void PlaySession(Deliverable& meter) {
    ASSERT_TRUE(meter.Loaded()) << dlerror();
    Session session(meter);
    ASSERT_NO_FATAL_FAILURE(session.Start(48000));
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(step.act(session));
        const Readings measured = session.MeterReadings();
        const Readings expected = session.reference.Read();
        EXPECT_NEAR(measured.integrated, expected.integrated, 0.1) << "I";
        EXPECT_NEAR(measured.range, expected.range, 0.1) << "LRA";
        EXPECT_NEAR(measured.momentaryMax, expected.momentaryMax, 0.1) << "Momentary Max";
        EXPECT_NEAR(measured.shortTermMax, expected.shortTermMax, 0.1) << "Short-term Max";
        EXPECT_NEAR(measured.truePeakMax, expected.truePeakMax, 0.2) << "True Peak Max";
    }
}

TEST(UserSession, Vst3Module) {
    Vst3Deliverable meter;
    PlaySession(meter);
}

TEST(UserSession, Vst2Library) {
    Vst2Deliverable meter;
    PlaySession(meter);
}

} // namespace
