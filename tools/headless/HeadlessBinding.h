#pragma once
// A binding without a host, for the meter's tests, benchmarks and the demo: the transport is a record the
// caller scripts (and that advances with every processed block while it plays), and every call into the host
// is recorded. Like the VST3 binding, a parameter edit made inside a process call does not reach the host
// there: it is queued and delivered after the call, off the audio path.

#include "framework/IEffectBase.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HeadlessBinding : public IEffectBase {
public:
    explicit HeadlessBinding(const EffectConfig& config);
    ~HeadlessBinding() override;

    // Host services.
    void BeginParameterEdit(int32_t index) override;
    void PerformParameterEdit(int32_t index, double normalised) override;
    void EndParameterEdit(int32_t index) override;
    void NotifyHostProgramChanged() override {}
    int32_t CurrentSamplePosition() override;
    double CurrentTempo() override { return transport.tempo; }
    void CurrentTimeSignature(int32_t* numerator, int32_t* denominator) override;
    void FillTransportInfo(TransportInfo* info) override;
    void RequestEditorResize(int32_t width, int32_t height) override;
    bool SendMidiToHost(const MidiMessage*) override { return false; }

    // The host's side. Prepare sets the rate and block size and connects `channels` inputs and outputs (the
    // others stay disconnected), then announces the processing reset.
    void Prepare(double rate, int32_t channels, int32_t blockSize);
    // Processes one host block of 64-bit buffers in place of the host (one vector per connected channel);
    // `frames` may exceed the block size. Then advances the transport while it plays and delivers the edits
    // queued during the call.
    void Process(std::vector<std::vector<double>>& inputs, std::vector<std::vector<double>>& outputs,
                 int32_t frames);
    // Jumps the transport to a sample position (and the matching musical position).
    void Locate(double samplePosition);

    TransportInfo transport;
    // Host calls as "begin i", "perform i v", "end i", "resize w h"; edits queued inside a process call are
    // recorded as "queued i v" when they happen and delivered as "perform i v" afterwards.
    std::vector<std::string> hostCalls;
    // Host calls that reached the host while a process call ran (should stay empty).
    std::vector<std::string> callsDuringProcess;
    int32_t transportReads = 0;
    int32_t connectedChannels = 0;

private:
    void Record(const std::string& call);
    // The host's records are written from the editor's and the audio thread alike.
    std::mutex recordLock_;
    // The thread inside a process call, if any: its edits are queued; other threads' edits reach the host.
    std::atomic<std::thread::id> processingThread_{};
    bool InProcess() const { return processingThread_.load() == std::this_thread::get_id(); }
    std::vector<std::pair<int32_t, double>> queued_;
};
