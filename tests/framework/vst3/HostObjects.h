/*
 * Gives tests a host that loads a plug-in module from its bundle and hands the plug-in host-side
 * objects. Each object embeds a RefCounter, through HOST_UNKNOWN or written out in Frame, so
 * queryInterface, addRef and release only move a counter and never free anything. The public
 * fields serve two purposes. Some are knobs a test sets before a call: short reads, a failure
 * position, whether an optional interface is offered, whether a resize is answered. Others are
 * records the test reads afterwards: calls, resizes, timers and descriptor handlers. Module finds
 * the shared object with ModulePath, calls its entry export on load, and calls its exit export
 * before closing.
 */
#pragma once
// The test host's side of the binary interface: the loaded module, and host objects (streams, parameter
// changes, a component handler, a host application, a plug frame with its run loop) that record what the
// plug-in does with them. Host objects live on the test's stack; their counts never delete them.

#include "tests/framework/vst3/HostAbi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace host {

// Compares all 16 identifier bytes. A null identifier never matches, so a query with a null iid
// ends in kNoInterface.
inline bool SameIid(const char* a, const Iid& b) {
    return a && std::memcmp(a, b.bytes, 16) == 0;
}

// Counts references and answers FUnknown and its own interface identifiers with the given pointer.
class RefCounter {
public:
    uint32_t Add() { return ++count_; }
    // The count never goes below zero. A release at 0 answers 0 again instead of wrapping to the
    // largest uint32_t.
    uint32_t Drop() { return count_ > 0 ? --count_ : 0; }
    uint32_t Count() const { return count_; }

private:
    // Starts at 1, the creator's own reference, so balanced addRef and release calls from the
    // plug-in bring Count() back to 1.
    uint32_t count_ = 1;
};

// Expands to the three FUnknown methods plus the refs member. The extra arguments are statements
// pasted after the own-identifier check; they may point *obj at another base for further
// identifiers. Each successful answer adds a reference, because a query hands out a new one.
#define HOST_UNKNOWN(Own, ...)                                                                               \
    Result queryInterface(const char* iid, void** obj) override {                                            \
        if (!obj)                                                                                            \
            return kInvalidArgument;                                                                         \
        *obj = nullptr;                                                                                      \
        if (SameIid(iid, kFUnknown) || SameIid(iid, Own))                                                    \
            *obj = this;                                                                                     \
        __VA_ARGS__                                                                                          \
        if (!*obj)                                                                                           \
            return kNoInterface;                                                                             \
        refs.Add();                                                                                          \
        return kOk;                                                                                          \
    }                                                                                                        \
    uint32_t addRef() override {                                                                             \
        return refs.Add();                                                                                   \
    }                                                                                                        \
    uint32_t release() override {                                                                            \
        return refs.Drop();                                                                                  \
    }                                                                                                        \
    RefCounter refs;

// A byte stream in memory that can answer in small pieces or fail from a given byte on.
class MemoryStream : public Stream {
public:
    HOST_UNKNOWN(kStream)

    std::vector<uint8_t> bytes;
    size_t position = 0;
    // A cap of 0 or below becomes 0 through std::max. Every read and write then answers kOk having
    // moved nothing.
    int32_t maxPerCall = 1 << 30;      // short reads and writes
    int64_t failFrom = -1;             // reads and writes touching this byte position fail
    Result failure = kInvalidArgument; // what a failing call answers

    Result read(void* buffer, int32_t count, int32_t* done) override {
        if (done)
            *done = 0;
        // Negative counts are refused before the size_t cast could turn them into huge sizes.
        if (count < 0)
            return kInvalidArgument;
        // Moves the least of three amounts: the request, what remains after position, and the
        // per-call cap. At the end of the bytes this is 0, and read still answers kOk with *done
        // at 0.
        const size_t n = std::min({static_cast<size_t>(count), bytes.size() - position,
                                   static_cast<size_t>(std::max(maxPerCall, 0))});
        // The call fails when the bytes it would move reach failFrom. With position 8 and n 4,
        // failFrom 10 fails because 12 > 10, while failFrom 12 passes. On failure position is not
        // moved and *done stays 0.
        if (failFrom >= 0 && position + n > static_cast<size_t>(failFrom))
            return failure;
        if (n > 0)
            std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        if (done)
            *done = static_cast<int32_t>(n);
        return kOk;
    }
    Result write(void* buffer, int32_t count, int32_t* done) override {
        if (done)
            *done = 0;
        if (count < 0)
            return kInvalidArgument;
        // A write is not limited by the current size, only by the request and the per-call cap.
        const size_t n = std::min(static_cast<size_t>(count), static_cast<size_t>(std::max(maxPerCall, 0)));
        if (failFrom >= 0 && position + n > static_cast<size_t>(failFrom))
            return failure;
        // A write at or past the end grows the vector. A gap left by seeking past the end is
        // zero-filled by resize.
        if (bytes.size() < position + n)
            bytes.resize(position + n);
        if (n > 0)
            std::memcpy(bytes.data() + position, buffer, n);
        position += n;
        if (done)
            *done = static_cast<int32_t>(n);
        return kOk;
    }
    Result seek(int64_t pos, int32_t mode, int64_t* result) override {
        // Mode 0 counts from the start, 1 from the current position, and any other value from the
        // end.
        const int64_t base = mode == 0   ? 0
                             : mode == 1 ? static_cast<int64_t>(position)
                                         : static_cast<int64_t>(bytes.size());
        // A target before byte 0 is refused and leaves position unchanged. A target past the end
        // is accepted.
        if (base + pos < 0)
            return kInvalidArgument;
        position = static_cast<size_t>(base + pos);
        if (result)
            *result = static_cast<int64_t>(position);
        return kOk;
    }
    Result tell(int64_t* pos) override {
        if (pos)
            *pos = static_cast<int64_t>(position);
        return kOk;
    }
};

// A host application that reports name and creates no objects.
class Application : public HostApplication {
public:
    HOST_UNKNOWN(kHostApplication)
    std::u16string name = u"Ardour";
    Result getName(char16_t* out) override {
        // Clears 256 bytes, 128 UTF-16 units, then copies at most 127 units of name. The answer
        // always ends in a zero unit, and longer names are cut.
        std::memset(out, 0, 256);
        std::memcpy(out, name.data(), std::min<size_t>(name.size(), 127) * 2);
        return kOk;
    }
    // Clears the out pointer when one is given and answers kNotImplemented for every class.
    Result createInstance(char*, char*, void** obj) override {
        if (obj)
            *obj = nullptr;
        return kNotImplemented;
    }
};

// Records the edits and the state changes the plug-in reports; offers IComponentHandler2 as Ardour does,
// unless told not to.
class RecordingHandler : public ComponentHandler, public ComponentHandler2 {
public:
    // The second interface is handed out through its own base cast, so its pointer differs from
    // this. With offersDirty false, a query for it answers kNoInterface.
    HOST_UNKNOWN(
        kComponentHandler, if (offersDirty && SameIid(iid, kComponentHandler2)) {
            *obj = static_cast<ComponentHandler2*>(this);
        })
    bool offersDirty = true;
    // Holds one string per call in arrival order. std::to_string prints doubles with six decimals,
    // so an edit to 0.5 on parameter 1 reads "perform 1 0.500000".
    std::vector<std::string> calls;
    Result beginEdit(uint32_t id) override {
        calls.push_back("begin " + std::to_string(id));
        return kOk;
    }
    Result performEdit(uint32_t id, double value) override {
        calls.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
        return kOk;
    }
    Result endEdit(uint32_t id) override {
        calls.push_back("end " + std::to_string(id));
        return kOk;
    }
    Result restartComponent(int32_t flags) override {
        calls.push_back("restart " + std::to_string(flags));
        return kOk;
    }
    Result setDirty(uint8_t state) override {
        calls.push_back("dirty " + std::to_string(state));
        return kOk;
    }
};

// A queue of (sample offset, value) points. addPoint appends without sorting or merging offsets.
// failReads makes every getPoint fail while the point count still reports the points.
class Queue : public ParamValueQueue {
public:
    HOST_UNKNOWN(kParamValueQueue)
    uint32_t id = 0;
    std::vector<std::pair<int32_t, double>> points;
    bool failReads = false;
    uint32_t getParameterId() override { return id; }
    int32_t getPointCount() override { return static_cast<int32_t>(points.size()); }
    Result getPoint(int32_t index, int32_t& offset, double& value) override {
        if (failReads || index < 0 || index >= getPointCount())
            return kInvalidArgument;
        offset = points[index].first;
        value = points[index].second;
        return kOk;
    }
    Result addPoint(int32_t offset, double value, int32_t& index) override {
        points.emplace_back(offset, value);
        index = getPointCount() - 1;
        return kOk;
    }
};

class Changes : public ParameterChanges {
public:
    HOST_UNKNOWN(kParameterChanges)
    std::vector<Queue> queues;
    // When set, getParameterData answers null for every index while getParameterCount still
    // reports the queues.
    bool nullQueues = false;
    // The reservation keeps addresses given out by getParameterData and addParameterData valid
    // while addParameterData adds queues, because it never grows past this capacity.
    Changes() { queues.reserve(64); }
    // Points get offsets 0, 1, 2 by their place in values. For example, Add(3, {0.2, 0.8}) makes
    // the points (0, 0.2) and (1, 0.8).
    Queue& Add(uint32_t id, std::vector<double> values) {
        Queue& queue = queues.emplace_back();
        queue.id = id;
        for (size_t i = 0; i < values.size(); ++i)
            queue.points.emplace_back(static_cast<int32_t>(i), values[i]);
        return queue;
    }
    int32_t getParameterCount() override { return static_cast<int32_t>(queues.size()); }
    ParamValueQueue* getParameterData(int32_t index) override {
        if (nullQueues || index < 0 || index >= getParameterCount())
            return nullptr;
        return &queues[index];
    }
    ParamValueQueue* addParameterData(const uint32_t& id, int32_t& index) override {
        // An id already present answers its existing queue and index, so this path never makes two
        // queues for one id.
        for (size_t i = 0; i < queues.size(); ++i) {
            if (queues[i].id == id) {
                index = static_cast<int32_t>(i);
                return &queues[i];
            }
        }
        // Answers null once capacity is full. A reallocation would move queues the plug-in may
        // already hold pointers to.
        if (queues.size() == queues.capacity())
            return nullptr;
        Add(id, {});
        index = getParameterCount() - 1;
        return &queues.back();
    }
};

// A plug frame that also offers the run loop, as Linux hosts do; resizeView answers with onSize at once.
class Frame : public PlugFrame, public RunLoop {
public:
    // Written by hand because there are two bases. FUnknown and the plug frame identifier answer
    // with the PlugFrame base. The run loop identifier answers with the RunLoop base, and only
    // while offersRunLoop is set.
    Result queryInterface(const char* iid, void** obj) override {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (SameIid(iid, kFUnknown) || SameIid(iid, kPlugFrame))
            *obj = static_cast<PlugFrame*>(this);
        else if (SameIid(iid, kRunLoop) && offersRunLoop)
            *obj = static_cast<RunLoop*>(this);
        if (!*obj)
            return kNoInterface;
        refs.Add();
        return kOk;
    }
    uint32_t addRef() override { return refs.Add(); }
    uint32_t release() override { return refs.Drop(); }

    // Records the request first. With answerWithOnSize set, it then calls onSize on the view
    // synchronously, inside the view's own resize request; clearing the flag leaves the request
    // pending.
    Result resizeView(PlugView* view, ViewRect* size) override {
        resizes.push_back(*size);
        if (answerWithOnSize)
            view->onSize(size);
        return kOk;
    }
    Result registerEventHandler(EventHandler* handler, int fd) override {
        if (!handler)
            return kInvalidArgument;
        fdHandlers.emplace_back(handler, fd);
        return kOk;
    }
    Result unregisterEventHandler(EventHandler* handler) override {
        // erase_if returns how many entries it removed. No match answers kFalse; a handler
        // registered for several descriptors is removed from all of them at once and answers kOk.
        return std::erase_if(fdHandlers, [&](auto& entry) { return entry.first == handler; }) ? kOk : kFalse;
    }
    Result registerTimer(TimerHandler* handler, uint64_t ms) override {
        // A zero interval is refused. The interval is stored but FireTimers never consults it.
        if (!handler || ms == 0)
            return kInvalidArgument;
        timers.emplace_back(handler, ms);
        return kOk;
    }
    Result unregisterTimer(TimerHandler* handler) override {
        return std::erase_if(timers, [&](auto& entry) { return entry.first == handler; }) ? kOk : kFalse;
    }
    void FireTimers() {
        // Walks over a copy, so a handler that registers or unregisters timers inside onTimer
        // cannot invalidate the loop. Each registered timer fires exactly once per call.
        auto copy = timers;
        for (auto& [handler, ms] : copy)
            handler->onTimer();
    }

    RefCounter refs;
    bool offersRunLoop = true;
    bool answerWithOnSize = true;
    std::vector<ViewRect> resizes;
    std::vector<std::pair<TimerHandler*, uint64_t>> timers;
    std::vector<std::pair<EventHandler*, int>> fdHandlers;
};

// The bundle the tests load: $CORVANE_VST3_BUNDLE when set (the meter's bundle), else the stand-in's.
inline std::string BundlePath() {
    const char* fromEnvironment = std::getenv("CORVANE_VST3_BUNDLE");
    // An empty variable counts the same as an unset one and falls back to the built-in bundle
    // path.
    return fromEnvironment && *fromEnvironment ? fromEnvironment : CORVANE_TEST_BUNDLE;
}

// NAME.vst3/Contents/x86_64-linux/NAME.so of a bundle path.
inline std::string ModulePath(const std::string& bundle) {
    // Trailing slashes are stripped first. So "dir/Foo.vst3/" still names Foo and gives
    // dir/Foo.vst3/Contents/x86_64-linux/Foo.so.
    std::string trimmed = bundle;
    while (!trimmed.empty() && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    std::string name = trimmed.substr(slash == std::string::npos ? 0 : slash + 1);
    // The size > 5 test keeps a last component named exactly ".vst3" whole instead of emptying it.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0)
        name.resize(name.size() - 5);
    return trimmed + "/Contents/x86_64-linux/" + name + ".so";
}

// The loaded module with its three exports; ModuleEntry on load, ModuleExit and dlclose at the end.
class Module {
public:
    // The constructor never throws. After a failed dlopen every export stays null, entered stays
    // false, and the loader's message is in error, so tests check those.
    explicit Module(const std::string& bundle) {
        handle_ = dlopen(ModulePath(bundle).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            error = dlerror();
            return;
        }
        // Missing exports stay null. The entry export receives the dlopen handle, and entered
        // records its success.
        entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle_, "ModuleEntry"));
        exit = reinterpret_cast<bool (*)()>(dlsym(handle_, "ModuleExit"));
        getFactory = reinterpret_cast<PluginFactory* (*)()>(dlsym(handle_, "GetPluginFactory"));
        entered = entry && entry(handle_);
    }
    ~Module() {
        // The exit export is called only after a successful entry, and before dlclose unmaps the
        // code it lives in.
        if (entered && exit)
            exit();
        if (handle_)
            dlclose(handle_);
    }
    // Copying is deleted because two copies would each run exit and dlclose on the same handle.
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    void* Handle() const { return handle_; }

    std::string error;
    bool (*entry)(void*) = nullptr;
    bool (*exit)() = nullptr;
    PluginFactory* (*getFactory)() = nullptr;
    bool entered = false;

private:
    void* handle_ = nullptr;
};

} // namespace host
