#pragma once
// The loudness meter plug-in: one object that measures the host's audio, draws its whole editor and keeps its
// measurement with the host's project. It derives from the binding's wrapper (MeterBase.h), owns the engine
// and the transport tracker, defines the 17 parameters and builds the editor with its 56 controls.

#include "framework/GrowableString.h"
#include "framework/graphics/IARGB.h"
#include "meter/MeterBase.h"
#include "meter/display/CairoSurfaceHolder.h"
#include "meter/engine/LoudnessAnalyzer.h"
#include "meter/engine/MeasurementSnapshot.h"
#include "meter/engine/SaveLogs.h"
#include "meter/engine/TransportTracker.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DistributionDisplay;
class IGraphics;
class LoggerDisplay;
class LoggerDisplayControl;
class LoggerText;
class MainMeter;
class MeterLines;
class MeterTextScale;
class MeterTriangle;
class ChannelConfigurationSelector;
class TextDrawGrowableString;
class TextReadout;
class WindowSizeKnob;

class Corvane_Loudness_Meter : public MeterBase {
public:
    static constexpr int32_t kParameterCount = 17;
    static constexpr int32_t kVersion = 0x10003;
    static constexpr int32_t kMinWidth = 935;
    static constexpr int32_t kMinHeight = 575;
    static constexpr int32_t kMaxWidth = 9350;
    static constexpr int32_t kMaxHeight = 5750;
    static constexpr int32_t kSettingsPanelSize = 14;

    // The identity and configuration every deliverable hands to its wrapper.
    static EffectConfig MeterConfig();

    // The wrapper takes what its host needs first (nothing for VST3, the host callback for VST2), then the
    // meter's configuration.
    template <typename... HostArguments>
    explicit Corvane_Loudness_Meter(HostArguments... host) : MeterBase(host..., MeterConfig()) {
        Construct();
    }
    ~Corvane_Loudness_Meter() override;

    // Overrides of IEffectBase.
    void OnProcessingReset() override;
    void OnParameterChanged(int32_t index) override;
    void ProcessBlockDouble(double** inputs, double** outputs, int32_t frames) override;
    void OnBypassedSlice(int32_t frames) override;
    bool SaveState(StateChunk* chunk) override;
    int32_t LoadState(const StateChunk* chunk, int32_t position) override;
    int32_t StateEnd(const StateChunk* chunk, int32_t position) override;
    void OnEditorResized() override;
    void OnGUIResizeLayout(int32_t viewMode, double width, double height) override;
    // Each slice of a host block longer than the block size sees a playing transport advanced by its offset.
    void FillTransportInfo(TransportInfo* info) override;

    // Read-only views for the bindings, the demo and the tests.
    const char* UnitCaption() const;
    int32_t TargetLevel() const { return targetLevel.load(std::memory_order_relaxed); }
    int32_t GateLevel() const { return gateLevel; }
    int32_t TruePeakThreshold() const { return truePeakThreshold; }
    bool UnitIsLK() const { return unitIsLK.load(std::memory_order_relaxed); }
    bool Initialised() const { return initialised.load(std::memory_order_relaxed); }
    int32_t PassThroughChannelCount() const { return passThroughChannelCount; }
    int32_t OutputChannelCount() const { return outputChannelCount; }
    double MeterSampleRate() const { return sampleRate; }
    int32_t LastHistoryMode() const { return lastHistoryMode; }
    const IARGB& Colour(int32_t index) const { return colours[index]; }
    // The list index of the settings panel's control k (0 to 13, in the panel's order).
    int32_t SettingsPanelIndex(int32_t k) const { return *settingsPanelIndices[k]; }

    LoudnessAnalyzer analyzer{this};
    TransportTracker tracker{this};

    // Controls the audio-block driver feeds (owned by the editor).
    MainMeter* mainMeter = nullptr;
    ChannelConfigurationSelector* channelConfigurationSelector = nullptr;
    DistributionDisplay* distributionDisplay = nullptr;
    TextReadout* shortTermReadout = nullptr;
    TextReadout* integratedReadout = nullptr;
    TextReadout* loudnessRangeReadout = nullptr;
    TextReadout* shortTermMaxReadout = nullptr;
    TextReadout* momentaryMaxReadout = nullptr;
    TextReadout* truePeakMaxReadout = nullptr;
    MeterTextScale* meterScale = nullptr;
    MeterLines* meterLinesLeft = nullptr;
    MeterLines* meterLinesRight = nullptr;
    MeterTriangle* shortTermMarker = nullptr;
    LoggerDisplay* loggerDisplay = nullptr;
    LoggerDisplayControl* loggerDisplayControl = nullptr;
    LoggerText* loggerText = nullptr;
    WindowSizeKnob* windowSizeKnob = nullptr;
    TextDrawGrowableString* unitCaptionControl = nullptr;

    // List indices of the controls that the relayout and the reactions move, show and hide; each points at
    // the index the editor keeps for the control, so it stays right when the list is renumbered.
    const int32_t* titleBarIndex = nullptr;
    const int32_t* titleTextIndex = nullptr;
    const int32_t* mainMeterIndex = nullptr;
    const int32_t* meterScaleIndex = nullptr;
    const int32_t* meterLinesLeftIndex = nullptr;
    const int32_t* meterLinesRightIndex = nullptr;
    const int32_t* shortTermMarkerIndex = nullptr;
    const int32_t* unitCaptionIndex = nullptr;
    const int32_t* distributionDisplayIndex = nullptr;
    const int32_t* loggerDisplayIndex = nullptr;
    const int32_t* loggerLinesIndex = nullptr;
    const int32_t* loggerScaleIndex = nullptr;
    const int32_t* loggerTextIndex = nullptr;
    const int32_t* loggerDisplayControlIndex = nullptr;
    const int32_t* channelConfigurationSelectorIndex = nullptr;
    const int32_t* standardSelectorIndex = nullptr;
    const int32_t* windowSizeKnobIndex = nullptr;
    const int32_t* historyModeIndex = nullptr;
    const int32_t* shortTermSwitchIndex = nullptr;
    const int32_t* momentarySwitchIndex = nullptr;
    const int32_t* truePeakSwitchIndex = nullptr;
    const int32_t* trackingSwitchIndex = nullptr;
    const int32_t* settingsSwitchIndex = nullptr;
    const int32_t* settingsBackgroundIndex = nullptr;
    const int32_t* settingsTitleIndex = nullptr;
    const int32_t* splitLabelIndex = nullptr;
    const int32_t* splitKnobIndex = nullptr;
    const int32_t* offsetLabelIndex = nullptr;
    const int32_t* offsetKnobIndex = nullptr;
    const int32_t* rangeLabelIndex = nullptr;
    const int32_t* rangeKnobIndex = nullptr;
    const int32_t* truePeakLabelIndex = nullptr;
    const int32_t* truePeakKnobIndex = nullptr;
    const int32_t* relativeScaleSwitchIndex = nullptr;
    const int32_t* relativeScaleLabelIndex = nullptr;
    const int32_t* separatorIndex = nullptr;
    const int32_t* versionTextIndex = nullptr;
    const int32_t* settingsPanelIndices[kSettingsPanelSize] = {};

private:
    // Construction after the wrapper base: engine set-up, parameters, editor, surface, controls.
    void Construct();
    void DefineParameters();
    void CreateControls(IGraphics* editor);
    // Tracker restart, engine reset, histogram and held maxima cleared, history graph to the live end,
    // tracking on.
    void RestartMeasurement();
    // The momentary, short-term and true-peak maxima start again from the next values.
    void ClearHeldMaxima();
    // "Tracking - Logger" on, shown by its controls and passed on to the host.
    void TurnTrackingOn();
    void ApplyLoudnessStandard(int32_t standard);
    void UpdateUnitCaption();
    void ShowSettingsPanel(bool show);
    // The driver's display feeding: the results (meter, marker, read-outs, not-ready flags), and the
    // histogram and history displays, which take every sample: `samples` samples at once that see the same
    // histories, from the tracker's current position on, which moves by one per sample when `advancing`
    // (the caller advances the tracker afterwards).
    void FeedResults();
    void FeedHistories(int64_t samples, bool advancing);
    // Loading (MeterState.cpp): the measurement of a state, read and built without the plug-in lock, then
    // swapped in under it; what it replaced is freed without the lock.
    struct LoadedMeasurement {
        double doubles[9] = {};
        int32_t savedPosition = 0;
        int32_t startSeconds = 0;
        int32_t scrollOffset = 0;
        std::vector<double> bins;
        int64_t slots = 0;
        int32_t end = -1; // where the parameter block starts
        SlotHistory histories;
        LoudnessAnalyzer::GatingStores stores;
    };
    std::unique_ptr<LoadedMeasurement> ReadMeterState(const StateChunk* chunk, int32_t position);
    // Under the plug-in lock.
    void ApplyMeterState(LoadedMeasurement& loaded);
    // Under the plug-in lock, once the loaded parameters set the history mode, and when the rate changes: the
    // history graph, its overview and time labels show the histories at the tracker's position before any
    // audio runs.
    void ShowHistories();

    // Saving (MeterState.cpp): what a save takes under the plug-in lock (saveLogs keep the old values of what
    // the audio thread rewrites while the save copies without it).
    struct SavedMoment {
        explicit SavedMoment(const LoudnessAnalyzer& analyzer) : measurement(analyzer) {}
        int32_t version = 0;
        double doubles[9] = {};
        int32_t positions[3] = {};
        std::vector<double> bins;
        MeasurementSnapshot measurement;
        StateChunk parameters;
    };
    // Under the plug-in lock.
    std::unique_ptr<SavedMoment> TakeSavedMoment();
    // Without the lock.
    bool WriteSavedMoment(const SavedMoment& moment, StateChunk* chunk);

    SaveLogs saveLogs;
    // One save at a time copies without the plug-in lock, and a load swaps in only between saves: the others
    // wait here, outside the plug-in lock, which the audio thread takes and this mutex never.
    std::mutex saveMutex;
    // Measurements that loads replaced while a save was copying without the lock (or a view stayed open).
    std::vector<std::unique_ptr<LoadedMeasurement>> retiredMeasurements;

    std::unique_ptr<CairoSurfaceHolder> surface;
    std::atomic<bool> initialised{false};
    int32_t outputChannelCount = 0;
    int32_t passThroughChannelCount = 0;
    int32_t truePeakThreshold = -1;
    std::atomic<int32_t> targetLevel{-23};
    int32_t gateLevel = -10;
    std::atomic<bool> unitIsLK{false};
    // The four unit captions; the caption control reads one of them, chosen atomically.
    GrowableString unitCaptions[4];
    GrowableString versionCaption;
    char versionBuffer[32] = {};
    double sampleRate = 44100.0;
    int32_t lastHistoryMode = 0;
    // "Tracking - Logger" as its reaction last applied it.
    bool appliedTracking = true;
    // The standard whose target and threshold Split and True Peak Threshold last took (they start with EBU
    // R128's, the default), and whether a loaded state's parameters are being applied, which keep the levels
    // they were saved with.
    int32_t appliedStandard = 1;
    bool loadingParameters = false;
    // What the driver last fed the displays (audio thread): momentary, short-term, integrated, range, true
    // peak, and whether the next sample feeds them all whatever changed.
    static constexpr int32_t kFedResults = 5;
    double fedResults[kFedResults] = {};
    bool fedNotReady = false;
    bool feedAll = true;
    IARGB colours[10];
};
