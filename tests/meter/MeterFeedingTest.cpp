// The driver feeds the histogram and history displays in runs of samples; a host that sends one frame per
// block gets them fed sample by sample. Both must leave the displays, the tracker and the readings the same
// after every block, with resets, jumps, loops and stops inside the run of blocks.
#include "MeterFixture.h"

#include "meter/display/DistributionDisplay.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/LoggerDisplayControl.h"
#include "meter/display/LoggerText.h"
#include "meter/display/MeterParameters.h"

#include <array>
#include <cmath>
#include <numbers>
#include <ostream>

namespace {

// What the fed displays, the tracker and the analyzer hold after a block. (The running host position restarts
// at every block from the host's, which the binding rounds, so blocks of other sizes differ there.)
struct FedState {
    std::array<double, DistributionDisplay::binCount> bins{};
    bool distributionDirty = false;
    bool graphDirty = false;
    bool overviewDirty = false;
    bool labelsDirty = false;
    bool recomputeCurves = false;
    int64_t liveEnd = 0;
    int64_t previousLiveEnd = 0;
    int64_t historySize = 0;
    int64_t scrollOffset = 0;
    int64_t overviewLiveEnd = 0;
    int64_t overviewLength = 0;
    int64_t position = 0;
    int64_t analyzerPosition = 0;
    int64_t slots = 0;
    int64_t slotIndex = 0;
    double momentary = 0;
    double shortTerm = 0;
    double integrated = 0;
    double range = 0;
    double truePeak = 0;

    bool operator==(const FedState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FedState& s) {
    double counted = 0;
    for (double bin : s.bins)
        counted += bin;
    return out << "{bins " << counted << ", dirty " << s.distributionDirty << s.graphDirty << s.overviewDirty
               << s.labelsDirty << ", recompute " << s.recomputeCurves << ", live end " << s.liveEnd
               << ", previous " << s.previousLiveEnd << ", size " << s.historySize << ", scroll "
               << s.scrollOffset << ", overview " << s.overviewLiveEnd << "/" << s.overviewLength
               << ", position " << s.position << "/" << s.analyzerPosition << ", slots " << s.slots << " at "
               << s.slotIndex << ", M " << s.momentary << ", S " << s.shortTerm << ", I " << s.integrated
               << ", LRA " << s.range << ", TP " << s.truePeak << "}";
}

// Reads the state, then clears the dirty marks and the jump to the live end as a draw would, so that the
// next block shows whether its marks fire at the same samples.
FedState TakeFedState(Corvane_Loudness_Meter& m) {
    FedState s;
    for (int32_t b = 0; b < DistributionDisplay::binCount; ++b)
        s.bins[static_cast<size_t>(b)] = m.distributionDisplay->Bin(b);
    s.distributionDirty = m.distributionDisplay->IControl::IsDirty();
    s.graphDirty = m.loggerDisplay->IControl::IsDirty();
    s.overviewDirty = m.loggerDisplayControl->IControl::IsDirty();
    s.labelsDirty = m.loggerText->IControl::IsDirty();
    s.recomputeCurves = m.loggerDisplay->recomputeCurves.exchange(false);
    s.liveEnd = m.loggerDisplay->liveEnd.load();
    s.previousLiveEnd = m.loggerDisplay->previousLiveEnd.load();
    s.historySize = m.loggerDisplay->historySize.load();
    s.scrollOffset = m.loggerDisplay->scrollOffset.load();
    s.overviewLiveEnd = m.loggerDisplayControl->liveEnd.load();
    s.overviewLength = m.loggerDisplayControl->historyLength.load();
    s.position = m.tracker.position.load();
    s.analyzerPosition = m.analyzer.position;
    s.slots = m.analyzer.histories.Size();
    s.slotIndex = m.analyzer.slotIndex;
    s.momentary = m.analyzer.momentaryLoudness;
    s.shortTerm = m.analyzer.shortTermLoudness;
    s.integrated = m.analyzer.integratedLoudness;
    s.range = m.analyzer.loudnessRange;
    s.truePeak = m.analyzer.truePeak;
    for (IControl* control :
         {static_cast<IControl*>(m.distributionDisplay), static_cast<IControl*>(m.loggerDisplay),
          static_cast<IControl*>(m.loggerDisplayControl), static_cast<IControl*>(m.loggerText)})
        control->SetClean();
    m.loggerDisplay->jumpToLive.store(false);
    return s;
}

int32_t FixedSecondsOfDay() {
    return 12 * 3600;
}

// A meter fed by the host in blocks of `hostBlock` frames, with a programme whose level moves, so that the
// histogram's slots land in different bins.
struct FedMeter {
    FedMeter(int32_t mode, double rate, int32_t hostBlock, int64_t graphPeriod) : hostBlock(hostBlock) {
        meter->ParameterAt(kParamHistoryMode)->Set(mode);
        meter->tracker.secondsOfDay = FixedSecondsOfDay;
        meter->transport.tempo = 120;
        meter->Prepare(rate, 2, 512);
        meter->loggerDisplay->tracking.store(false); // the scroll offset follows the live end
        meter->loggerDisplay->redrawPeriod.store(graphPeriod);
        inputs.assign(2, std::vector<double>(static_cast<size_t>(hostBlock)));
        outputs = inputs;
    }
    // `frames` frames of the programme in host blocks.
    void Play(int64_t frames) {
        const double rate = meter->SampleRate();
        while (frames > 0) {
            const auto block = static_cast<int32_t>(std::min<int64_t>(hostBlock, frames));
            for (auto& channel : inputs)
                channel.resize(static_cast<size_t>(block));
            for (auto& channel : outputs)
                channel.resize(static_cast<size_t>(block));
            for (int32_t f = 0; f < block; ++f, ++sample) {
                const double t = static_cast<double>(sample) / rate;
                const double level =
                    std::pow(10.0, (-30.0 + 12.0 * std::sin(2 * std::numbers::pi * 1.3 * t)) / 20);
                const double value = level * std::sin(2 * std::numbers::pi * 997.0 * t);
                inputs[0][static_cast<size_t>(f)] = value;
                inputs[1][static_cast<size_t>(f)] = 0.5 * value;
            }
            meter->Process(inputs, outputs, block);
            frames -= block;
        }
    }
    // Sets the loop in beats for a loop given in samples, by the binding's own conversion.
    void SetLoop(double startSample, double endSample) {
        const double beatsPerSample = meter->transport.tempo / (60.0 * meter->SampleRate());
        meter->transport.looping = true;
        meter->transport.loopStart = startSample * beatsPerSample;
        meter->transport.loopEnd = endSample * beatsPerSample;
    }

    std::unique_ptr<Corvane_Loudness_Meter> meter = std::make_unique<Corvane_Loudness_Meter>();
    int32_t hostBlock;
    int64_t sample = 0;
    std::vector<std::vector<double>> inputs;
    std::vector<std::vector<double>> outputs;
};

TEST(MeterFeeding, RunsLeaveTheDisplaysAsFeedingEverySampleDoes) {
    struct Case {
        int32_t mode;
        double rate;
        int32_t hostBlock;
        int64_t graphPeriod; // samples between the history graph's redraws; 0 redraws every second sample
    };
    TemporaryHome home;
    const Case cases[] = {
        {Elapsed, 48000, 512, 100},   {Elapsed, 48000, 480, 0},    {Elapsed, 44100, 7, 1},
        {Elapsed, 44100, 1000, 4410}, {TimeCode, 48000, 512, 100}, {TimeCode, 48000, 480, 2},
        {TimeCode, 44100, 61, 441},   {TimeCode, 48000, 4096, 3},  {SystemTime, 48000, 512, 50},
        {SystemTime, 44100, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.rate << " Hz, host blocks of "
                                        << c.hostBlock << ", graph period " << c.graphPeriod);
        FedMeter runs(c.mode, c.rate, c.hostBlock, c.graphPeriod);
        FedMeter samples(c.mode, c.rate, 1, c.graphPeriod);
        const auto block = static_cast<int64_t>(c.hostBlock);
        const auto rate = static_cast<int64_t>(c.rate);
        // The host starts a quarter second into its timeline: the first block is a jump.
        const int64_t start = rate / 4;
        const int64_t blocks = (3 * rate / 2) / block + 4;
        // Events at block boundaries: a loop wrap (Time Code), a stop and a restart, a relocation.
        const int64_t wrapAt = blocks / 3;
        const int64_t stopAt = blocks / 2;
        const int64_t playAt = stopAt + std::max<int64_t>(rate / 20 / block, 2);
        const int64_t locateAt = 3 * blocks / 4;
        for (FedMeter* m : {&runs, &samples}) {
            m->meter->Locate(static_cast<double>(start));
            m->meter->transport.playing = true;
            if (c.mode == TimeCode)
                m->SetLoop(0, static_cast<double>(start + wrapAt * block));
        }
        bool wrapped = false;
        int64_t slotsBeforeWrap = 0;
        for (int64_t b = 0; b < blocks; ++b) {
            for (FedMeter* m : {&runs, &samples}) {
                if (b == wrapAt && c.mode == TimeCode)
                    m->meter->Locate(0);
                if (b == stopAt)
                    m->meter->transport.playing = false;
                if (b == playAt)
                    m->meter->transport.playing = true;
                if (b == locateAt)
                    m->meter->Locate(static_cast<double>(20 * rate));
                m->Play(block);
            }
            // A wrap keeps the history (and prepends what the loop's start lies before the first position);
            // taken for a plain jump, it would have reset the measurement.
            if (b == wrapAt)
                wrapped = runs.meter->analyzer.histories.Size() > slotsBeforeWrap;
            slotsBeforeWrap = runs.meter->analyzer.histories.Size();
            const FedState fedInRuns = TakeFedState(*runs.meter);
            const FedState fedPerSample = TakeFedState(*samples.meter);
            ASSERT_EQ(fedInRuns, fedPerSample) << "after block " << b << " of " << blocks;
        }
        if (c.mode == TimeCode) {
            EXPECT_TRUE(wrapped) << "the loop wrapped";
        }
    }
}

} // namespace
