#pragma once
// A VST2 host of our own for tests: loads a built library with dlopen and drives it through the binary
// interface only. The library is the stand-in plug-in's unless CORVANE_VST2_LIBRARY names another.

#include "TestHostAbi.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testhost {

inline std::string LibraryPath() {
    const char* path = std::getenv("CORVANE_VST2_LIBRARY");
    return path && *path ? path : CORVANE_VST2_TEST_LIBRARY;
}

// The library, loaded for the object's lifetime.
class Library {
public:
    explicit Library(const std::string& path = LibraryPath())
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_)
            dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
    EntryPoint PluginMain() const { return reinterpret_cast<EntryPoint>(Symbol("VSTPluginMain")); }
    EntryPoint LegacyMain() const { return reinterpret_cast<EntryPoint>(Symbol("main")); }

private:
    void* handle_;
};

// One host-side call the plug-in made.
struct HostCall {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

// A host with one plug-in instance: answers the plug-in's calls as configured and records them.
class Host {
public:
    explicit Host(const Library& library, bool legacyEntry = false) {
        EntryPoint entry = legacyEntry ? library.LegacyMain() : library.PluginMain();
        effect = entry ? entry(&Host::Callback) : nullptr;
        if (effect)
            effect->user = this;
    }
    ~Host() { Close(); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void Close() {
        if (effect)
            Dispatch(kClose);
        effect = nullptr;
    }
    // Open, then the rate, block size and resume, as hosts prepare a plug-in.
    void OpenAndResume(float rate = 48000.0f, intptr_t blockSize = 512) {
        Dispatch(kOpen);
        Dispatch(kSetSampleRate, 0, 0, nullptr, rate);
        Dispatch(kSetBlockSize, 0, blockSize);
        Dispatch(kMainsChanged, 0, 1);
    }
    std::string Text(int32_t opcode, int32_t index = 0) {
        char text[512] = {};
        Dispatch(opcode, index, 0, text);
        return text;
    }
    std::vector<uint8_t> Chunk(int32_t index) {
        void* data = nullptr;
        const intptr_t size = Dispatch(kGetChunk, index, 0, &data);
        if (size <= 0 || !data)
            return {};
        const auto* bytes = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(bytes, bytes + size);
    }
    intptr_t SetChunk(int32_t index, const std::vector<uint8_t>& bytes) {
        return Dispatch(kSetChunk, index, static_cast<intptr_t>(bytes.size()),
                        const_cast<uint8_t*>(bytes.data()));
    }
    // Normalised value of a parameter, and the plug-in's display text for it.
    float Parameter(int32_t index) { return effect->getParameter(effect, index); }
    void SetParameter(int32_t index, float value) { effect->setParameter(effect, index, value); }

    int Count(int32_t opcode) const {
        int n = 0;
        for (const HostCall& call : calls)
            n += call.opcode == opcode;
        return n;
    }

    Effect* effect = nullptr;
    std::vector<HostCall> calls;
    std::string productString = "Test Host";
    intptr_t vendorVersion = 1000;
    intptr_t sizeWindowAnswer = 1;
    bool answersTime = true;
    TimeInfo time{};
    std::vector<MidiEvent> receivedMidi;
    // Run when the plug-in asks for the time (from inside its process call).
    std::function<void()> onGetTime;
    // Run when the plug-in asks the host to size its editor's window (width, height).
    std::function<void(int32_t, int32_t)> onSizeWindow;

private:
    std::recursive_mutex callbackMutex_;

    static intptr_t Callback(Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                             float opt) {
        if (opcode == kHostVersion)
            return 2400;
        Host* host = effect ? static_cast<Host*>(effect->user) : nullptr;
        if (!host)
            return 0;
        // The audio thread and the GUI thread may both call the host.
        std::lock_guard<std::recursive_mutex> lock(host->callbackMutex_);
        host->calls.push_back({opcode, index, value, opt});
        switch (opcode) {
        case kHostProductString:
            std::snprintf(static_cast<char*>(ptr), 64, "%s", host->productString.c_str());
            return 1;
        case kHostVendorVersion:
            return host->vendorVersion;
        case kHostGetTime:
            if (host->onGetTime)
                host->onGetTime();
            return host->answersTime ? reinterpret_cast<intptr_t>(&host->time) : 0;
        case kHostSizeWindow:
            if (host->onSizeWindow)
                host->onSizeWindow(index, static_cast<int32_t>(value));
            return host->sizeWindowAnswer;
        case kHostProcessEvents: {
            const auto* events = static_cast<const Events*>(ptr);
            for (int32_t i = 0; i < events->numEvents; ++i) {
                const auto* event = static_cast<const MidiEvent*>(events->events[i]);
                if (event->type == 1)
                    host->receivedMidi.push_back(*event);
            }
            return 1;
        }
        default:
            return 0;
        }
    }
};

// Values read from a chunk at a byte offset.
template <typename T> T ReadAt(const std::vector<uint8_t>& bytes, size_t offset) {
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
template <typename T> void WriteAt(std::vector<uint8_t>& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Where the stand-in's state lies in its program chunk (after the 8-byte header).
namespace standin {
constexpr size_t kMarker = 8, kFrames = 12, kPeakCount = 20, kPeaks = 24, kTempo = 48, kSamplePosition = 56,
                 kMusicalPosition = 64, kLastBar = 72, kLoopStart = 80, kLoopEnd = 88, kNumerator = 96,
                 kDenominator = 100, kPlaying = 104, kLooping = 108, kParameters = 112, kSize = 144;
constexpr int32_t kParameterCount = 4;
} // namespace standin

} // namespace testhost
