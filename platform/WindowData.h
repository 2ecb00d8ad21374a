#pragma once
// The core's inside: windows and the state shared by the platform's sources (not for callers of the layer).

#include "platform/Backend.h"
#include "platform/DeviceContextData.h"
#include "platform/Window.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Data that a built-in window class keeps with each of its windows.
struct WindowExtra {
    virtual ~WindowExtra() = default;
};

struct Window {
    std::string className;
    unsigned classStyle = 0;
    CursorShape cursor = CursorShape::Arrow;
    std::string title;
    unsigned style = 0;
    WindowProcedure procedure = nullptr;
    void* userData = nullptr;
    ModuleHandle module = nullptr;
    Window* parent = nullptr;
    std::vector<Window*> children; // oldest first; the last lies on top
    Rect rect;                     // in the parent's client coordinates, or the screen's
    std::vector<Rect> update;      // the update region as (possibly overlapping) rectangles
    std::vector<uint32_t> surface; // client pixels, width x height
    DeviceContext paintContext;
    bool painting = false;
    bool transparent = false; // never found under the pointer (tooltips)
    std::unique_ptr<WindowExtra> extra;
};

namespace core {

struct ClassEntry {
    WindowClass windowClass;
    bool builtIn = false;
};

struct Timer {
    Window* window;
    uintptr_t id;
    unsigned period;
    uint64_t due;
};

struct Tracking {
    Window* window = nullptr;
    bool leave = false;
    bool hover = false;
    unsigned hoverMs = kDefaultHoverMs;
    uint64_t hoverDue = 0;
};

struct LastPress {
    Window* window = nullptr;
    VirtualKey button = KeyLeftButton;
    uint64_t time = 0;
    Point position;
    bool valid = false;
};

// How many destroyed windows' handles stay reserved.
constexpr size_t kDestroyedWindowsKept = 256;

struct State {
    State() = default;
    State(State&&) = default;
    // Shuts the backend down before any member goes: a host window it still holds is destroyed through the
    // window list.
    ~State();

    std::unique_ptr<Backend> backend;
    std::vector<ClassEntry> classes;
    std::map<std::string, int> registrations;
    std::vector<std::unique_ptr<Window>> windows; // every live window, oldest first
    // The last destroyed windows keep their records (nothing else), so that a new window does not get the
    // handle of a window destroyed shortly before; oldest first, at most kDestroyedWindowsKept.
    std::vector<std::unique_ptr<Window>> destroyed;
    std::vector<Timer> timers;
    std::deque<QueuedMessage> posted;
    Window* capture = nullptr;
    Window* focus = nullptr;
    Tracking tracking;
    LastPress lastPress;
    Point pointer;
    std::array<bool, 256> keys{};
};

State& TheState();
Backend& TheBackend();
// The live window behind a handle, or null.
Window* Find(WindowHandle handle);

// Procedures of the built-in classes.
intptr_t EditBoxProcedure(WindowHandle window, unsigned message, uintptr_t first, intptr_t second);
intptr_t TooltipProcedure(WindowHandle window, unsigned message, uintptr_t first, intptr_t second);
constexpr const char* kTooltipClassName = "tooltip";

// The visible, non-transparent window under a screen point (the deepest child, the newest on top), or null.
Window* WindowAt(Point screen);
// The key-state bits of mouse messages from the current key state.
unsigned MouseKeyState();
// Fires timers and hover notices that are due on the backend's clock.
void RunDueTimers();
// The earliest time at which a timer or hover notice falls due, or UINT64_MAX.
uint64_t NextDue();
void DispatchPosted();
void PaintPending();

} // namespace core
} // namespace platform
