/*
 * An in-process window system whose State holds every window, class, timer, posted message, focus,
 * capture and pointer state. Handles are window pointers, but each call checks them with Find, so
 * a stale handle is answered with null or zero instead of being dereferenced. SendMessage calls
 * the window procedure directly, while PostMessage queues the message. PumpMessages runs one
 * round: backend events, the messages posted so far, due timers and hover, then paints for windows
 * with update areas. Painting runs BeginPaint, which hands out the surface and clip and clears the
 * update area, then EndPaint, which presents the area.
 */
#include "platform/Window.h"

#include "platform/WindowData.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace platform {

namespace core {

// A linear search over all live windows, so each handle check costs time proportional to the
// window count.
Window* Find(WindowHandle handle) {
    if (!handle)
        return nullptr;
    for (const auto& window : TheState().windows)
        if (window.get() == handle)
            return window.get();
    return nullptr;
}

namespace {

// An entry of the exact module wins. Otherwise the fallback is the last built-in class of that
// name, or else the first one registered. Example: "X" registered for module 1 plus a built-in
// "X"; a lookup for module 2 finds the built-in.
const ClassEntry* FindClass(const char* name, ModuleHandle module) {
    const ClassEntry* any = nullptr;
    for (const ClassEntry& entry : TheState().classes) {
        if (entry.windowClass.name != name)
            continue;
        if (entry.windowClass.module == module)
            return &entry;
        if (entry.builtIn || !any)
            any = &entry;
    }
    return any;
}

// Rects are relative to the parent, and top-level rects are in screen coordinates, so offsets are
// summed up the chain. A top-level window at (100, 50) with a child at (10, 20) puts the child at
// (110, 70).
Point ScreenOrigin(const Window* window) {
    Point origin{window->rect.left, window->rect.top};
    for (const Window* up = window->parent; up; up = up->parent) {
        origin.x += up->rect.left;
        origin.y += up->rect.top;
    }
    return origin;
}

Window* ChildAt(Window* window, Point client) {
    // Later children lie on top, so the search runs from the back. The hit recurses with the point
    // moved into the child's client space and answers the deepest visible, non-transparent window,
    // or this window itself.
    for (auto child = window->children.rbegin(); child != window->children.rend(); ++child) {
        Window* c = *child;
        if (!(c->style & StyleVisible) || c->transparent || !c->rect.Contains(client.x, client.y))
            continue;
        return ChildAt(c, Point{client.x - c->rect.left, client.y - c->rect.top});
    }
    return window;
}

// Subtracts cut from piece, appending what remains (up to four rectangles).
void Subtract(const Rect& piece, const Rect& cut, std::vector<Rect>& out) {
    const Rect overlap = Intersect(piece, cut);
    if (overlap.IsEmpty()) {
        out.push_back(piece);
        return;
    }
    // Top and bottom strips take the full width; left and right strips take only the overlap's
    // height, so no two pieces overlap. Piece {0,0,10,10} minus {3,3,6,6} gives {0,0,10,3},
    // {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
    if (piece.top < overlap.top)
        out.push_back({piece.left, piece.top, piece.right, overlap.top});
    if (overlap.bottom < piece.bottom)
        out.push_back({piece.left, overlap.bottom, piece.right, piece.bottom});
    if (piece.left < overlap.left)
        out.push_back({piece.left, overlap.top, overlap.left, overlap.bottom});
    if (overlap.right < piece.right)
        out.push_back({overlap.right, overlap.top, piece.right, overlap.bottom});
}

// Drops every timer, queued message and input state that names the window, so no later pump
// targets it. Focus is cleared without sending MsgKillFocus.
void ForgetWindow(Window* window) {
    State& state = TheState();
    std::erase_if(state.timers, [&](const Timer& t) { return t.window == window; });
    std::erase_if(state.posted, [&](const QueuedMessage& m) { return m.window == window; });
    if (state.capture == window)
        state.capture = nullptr;
    if (state.focus == window)
        state.focus = nullptr;
    if (state.tracking.window == window)
        state.tracking = Tracking{};
    if (state.lastPress.window == window)
        state.lastPress = LastPress{};
}

} // namespace

Window* WindowAt(Point screen) {
    const auto& windows = TheState().windows;
    // Only visible, non-transparent top-level windows are tested, the last created first, since
    // later windows lie on top.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Window* window = it->get();
        if (window->parent || !(window->style & StyleVisible) || window->transparent ||
            !window->rect.Contains(screen.x, screen.y))
            continue;
        return ChildAt(window, Point{screen.x - window->rect.left, screen.y - window->rect.top});
    }
    return nullptr;
}

unsigned MouseKeyState() {
    const auto& keys = TheState().keys;
    unsigned bits = 0;
    if (keys[KeyLeftButton])
        bits |= KeyStateLeftButton;
    if (keys[KeyRightButton])
        bits |= KeyStateRightButton;
    if (keys[KeyMiddleButton])
        bits |= KeyStateMiddleButton;
    if (keys[KeyShift])
        bits |= KeyStateShift;
    if (keys[KeyControl])
        bits |= KeyStateControl;
    return bits;
}

uint64_t NextDue() {
    const State& state = TheState();
    // Answers the largest uint64 when no timer or hover is pending, so callers can wait without
    // limit.
    uint64_t next = std::numeric_limits<uint64_t>::max();
    for (const Timer& timer : state.timers)
        next = std::min(next, timer.due);
    if (state.tracking.window && state.tracking.hover)
        next = std::min(next, state.tracking.hoverDue);
    return next;
}

void RunDueTimers() {
    State& state = TheState();
    const uint64_t now = TheBackend().NowMs();
    // Each timer that is due fires once; one that fell behind picks up from now.
    std::vector<std::pair<Window*, uintptr_t>> due;
    // Example: period 10, due 100, now 135. The due time steps to 110, which is still past, so it
    // becomes 145, and the timer fires once, not three times.
    for (Timer& timer : state.timers) {
        if (timer.due > now)
            continue;
        due.emplace_back(timer.window, timer.id);
        timer.due += timer.period;
        if (timer.due <= now)
            timer.due = now + timer.period;
    }
    // Handlers may set or kill timers and reshape the list, so firing waits until the scan ends.
    // Find skips windows that earlier handlers destroyed.
    for (const auto& [window, id] : due)
        if (Find(window))
            SendMessage(window, MsgTimer, id, 0);
    Tracking& tracking = state.tracking;
    if (tracking.window && tracking.hover && tracking.hoverDue <= now) {
        // Hover is cleared before sending, so each TrackMouse request yields one hover message.
        tracking.hover = false;
        Window* window = tracking.window;
        const Point client = ScreenToClient(window, state.pointer);
        SendMessage(window, MsgMouseHover, MouseKeyState(), PackPoint(client.x, client.y));
    }
}

void DispatchPosted() {
    State& state = TheState();
    // Only the messages queued when the round began are sent; ones posted by handlers wait for the
    // next round, so a handler that reposts cannot loop forever. The emptiness check covers
    // handlers that remove queued messages.
    for (size_t pending = state.posted.size(); pending > 0 && !state.posted.empty(); --pending) {
        const QueuedMessage message = state.posted.front();
        state.posted.pop_front();
        SendMessage(message.window, message.message, message.first, message.second);
    }
}

void PaintPending() {
    // Paint handlers may create or destroy windows, so the list is taken first and each window is
    // checked again before its paint.
    std::vector<Window*> waiting;
    for (const auto& window : TheState().windows)
        if (!window->update.empty())
            waiting.push_back(window.get());
    for (Window* window : waiting)
        if (Find(window) && !window->update.empty())
            SendMessage(window, MsgPaint, 0, 0);
}

} // namespace core

using core::Find;
using core::TheState;

namespace {

// The pixels a window of that size holds: none for a class without pixels.
size_t SurfaceSize(const Window& window, int width, int height) {
    // Classes with ClassNoPixels get an empty surface at any size.
    if (window.classStyle & ClassNoPixels)
        return 0;
    return static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
}

} // namespace

bool RegisterWindowClass(const WindowClass& windowClass) {
    // A class needs a name and a procedure, and the same name and module pair can be registered
    // only once.
    if (windowClass.name.empty() || !windowClass.procedure)
        return false;
    auto& classes = TheState().classes;
    for (const core::ClassEntry& entry : classes)
        if (entry.windowClass.name == windowClass.name && entry.windowClass.module == windowClass.module)
            return false;
    classes.push_back({windowClass, false});
    // This per-name count only grows; unregistering does not lower it.
    ++TheState().registrations[windowClass.name];
    return true;
}

bool UnregisterWindowClass(const char* name, ModuleHandle module) {
    auto& classes = TheState().classes;
    const auto entry = std::find_if(classes.begin(), classes.end(), [&](const core::ClassEntry& e) {
        return !e.builtIn && e.windowClass.name == name && e.windowClass.module == module;
    });
    if (entry == classes.end())
        return false;
    // A class stays registered while any window made from it, with the same module, exists.
    for (const auto& window : TheState().windows)
        if (window->className == name && window->module == module)
            return false;
    classes.erase(entry);
    return true;
}

bool IsWindowClassRegistered(const char* name, ModuleHandle module) {
    for (const core::ClassEntry& entry : TheState().classes)
        if (entry.windowClass.name == name && entry.windowClass.module == module)
            return true;
    return false;
}

WindowHandle CreateChildWindow(const char* className, const char* title, unsigned style, int x, int y,
                               int width, int height, WindowHandle parent, ModuleHandle module,
                               void* parameter) {
    const core::ClassEntry* entry = className ? core::FindClass(className, module) : nullptr;
    Window* parentWindow = Find(parent);
    // A given parent must still exist, and StyleChild requires a parent.
    if (!entry || (parent && !parentWindow) || ((style & StyleChild) && !parentWindow))
        return nullptr;
    auto owned = std::make_unique<Window>();
    Window* window = owned.get();
    window->className = entry->windowClass.name;
    window->classStyle = entry->windowClass.style;
    window->cursor = entry->windowClass.cursor;
    window->procedure = entry->windowClass.procedure;
    window->title = title ? title : "";
    window->style = style;
    window->module = module;
    window->parent = parentWindow;
    // Negative sizes are clamped to zero.
    window->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window->surface.assign(SurfaceSize(*window, width, height), 0);
    // The window joins the list before MsgCreate, so its procedure can already use the handle.
    TheState().windows.push_back(std::move(owned));
    if (parentWindow)
        parentWindow->children.push_back(window);
    core::TheBackend().WindowCreated(window);
    CreateInfo info{parameter};
    // A create handler answering -1 cancels creation.
    if (SendMessage(window, MsgCreate, 0, reinterpret_cast<intptr_t>(&info)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    // Find again, because the create handler may have destroyed the window itself.
    return Find(window);
}

void DestroyWindow(WindowHandle handle) {
    Window* window = Find(handle);
    if (!window)
        return;
    // MsgDestroy goes out while the children still exist. Children are then destroyed from the
    // last. Every step checks Find because a handler may destroy the window itself.
    SendMessage(window, MsgDestroy, 0, 0);
    while (Find(window) && !window->children.empty())
        DestroyWindow(window->children.back());
    if (!Find(window))
        return;
    core::ForgetWindow(window);
    core::TheBackend().WindowDestroyed(window);
    if (window->parent)
        std::erase(window->parent->children, window);
    auto& windows = TheState().windows;
    const auto entry =
        std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == window; });
    // The husk keeps the handle's memory allocated, so a new window cannot get the same address
    // while stale handles may still be checked by Find.
    auto& destroyed = TheState().destroyed;
    destroyed.push_back(std::move(*entry));
    windows.erase(entry);
    // Only the handle's memory is kept: the pixels, lists and extras are given back (assigning {} would keep
    // the vectors' capacity), and the oldest kept handle is given back once the list is full.
    Window& husk = *destroyed.back();
    std::vector<uint32_t>().swap(husk.surface);
    std::vector<Window*>().swap(husk.children);
    std::vector<Rect>().swap(husk.update);
    husk.paintContext = DeviceContext{};
    husk.extra.reset();
    // Once more than kDestroyedWindowsKept husks are held, the oldest is freed.
    if (destroyed.size() > core::kDestroyedWindowsKept)
        destroyed.erase(destroyed.begin());
}

bool IsWindow(WindowHandle window) {
    return Find(window) != nullptr;
}

void* GetUserData(WindowHandle handle) {
    Window* window = Find(handle);
    return window ? window->userData : nullptr;
}

void SetUserData(WindowHandle handle, void* data) {
    if (Window* window = Find(handle))
        window->userData = data;
}

WindowProcedure SetWindowProcedure(WindowHandle handle, WindowProcedure procedure) {
    Window* window = Find(handle);
    if (!window || !procedure)
        return nullptr;
    // A null procedure is refused. The old one is returned so the caller can chain to it.
    return std::exchange(window->procedure, procedure);
}

WindowProcedure GetWindowProcedure(WindowHandle handle) {
    Window* window = Find(handle);
    return window ? window->procedure : nullptr;
}

intptr_t DefaultWindowProcedure(WindowHandle window, unsigned message, uintptr_t, intptr_t) {
    switch (message) {
    // Closing destroys the window by default.
    case MsgClose:
        DestroyWindow(window);
        return 0;
    case MsgPaint:
        // Validating the whole window empties its update area, so PaintPending stops sending
        // paints.
        ValidateRect(window, nullptr);
        return 0;
    default:
        return 0;
    }
}

intptr_t SendMessage(WindowHandle handle, unsigned message, uintptr_t first, intptr_t second) {
    Window* window = Find(handle);
    // An unknown handle answers 0, like the default procedure.
    if (!window)
        return 0;
    return window->procedure(window, message, first, second);
}

bool PostMessage(WindowHandle handle, unsigned message, uintptr_t first, intptr_t second) {
    if (!Find(handle))
        return false;
    TheState().posted.push_back({handle, message, first, second});
    return true;
}

bool TakeMessage(WindowHandle handle, unsigned message, QueuedMessage& out) {
    auto& posted = TheState().posted;
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        // Answers the first queued message of that kind whose target is the window or any
        // descendant of it, taking it out of the queue.
        if (it->message != message)
            continue;
        bool belongs = false;
        for (Window* w = it->window; w && !belongs; w = w->parent)
            belongs = (w == handle);
        if (!belongs)
            continue;
        out = *it;
        posted.erase(it);
        return true;
    }
    return false;
}

// Events come first so their posted messages, timers and invalidations are handled in the same
// round; painting comes last to draw their results.
void PumpMessages() {
    core::TheBackend().PumpEvents();
    core::DispatchPosted();
    core::RunDueTimers();
    core::PaintPending();
}

const char* GetClassName(WindowHandle handle) {
    Window* window = Find(handle);
    // An unknown handle gives an empty name, never null.
    return window ? window->className.c_str() : "";
}

std::string GetTitle(WindowHandle handle) {
    Window* window = Find(handle);
    return window ? window->title : std::string();
}

void SetTitle(WindowHandle handle, const char* text) {
    if (Window* window = Find(handle))
        window->title = text ? text : "";
}

unsigned GetStyle(WindowHandle handle) {
    Window* window = Find(handle);
    return window ? window->style : 0;
}

WindowHandle GetParent(WindowHandle handle) {
    Window* window = Find(handle);
    return window ? window->parent : nullptr;
}

WindowHandle GetRootWindow(WindowHandle handle) {
    Window* window = Find(handle);
    while (window && window->parent)
        window = window->parent;
    return window;
}

ModuleHandle GetWindowModule(WindowHandle handle) {
    Window* window = Find(handle);
    return window ? window->module : nullptr;
}

void ForEachTopLevelWindow(bool (*visit)(WindowHandle window, void* context), void* context) {
    // A snapshot lets the visitor create or destroy windows. Visiting stops when it answers false.
    std::vector<Window*> topLevel;
    for (const auto& window : TheState().windows)
        if (!window->parent)
            topLevel.push_back(window.get());
    for (Window* window : topLevel)
        if (Find(window) && !visit(window, context))
            return;
}

Rect GetWindowRect(WindowHandle handle) {
    Window* window = Find(handle);
    if (!window)
        return {};
    // Answers screen coordinates, unlike window->rect, which is relative to the parent.
    const Point origin = core::ScreenOrigin(window);
    return {origin.x, origin.y, origin.x + window->rect.Width(), origin.y + window->rect.Height()};
}

Rect GetClientRect(WindowHandle handle) {
    Window* window = Find(handle);
    return window ? Rect{0, 0, window->rect.Width(), window->rect.Height()} : Rect{};
}

Point ClientToScreen(WindowHandle handle, Point point) {
    Window* window = Find(handle);
    if (!window)
        return point;
    const Point origin = core::ScreenOrigin(window);
    return {point.x + origin.x, point.y + origin.y};
}

Point ScreenToClient(WindowHandle handle, Point point) {
    Window* window = Find(handle);
    if (!window)
        return point;
    const Point origin = core::ScreenOrigin(window);
    return {point.x - origin.x, point.y - origin.y};
}

bool SetWindowSize(WindowHandle handle, int width, int height) {
    Window* window = Find(handle);
    if (!window)
        return false;
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int oldWidth = window->rect.Width();
    const int oldHeight = window->rect.Height();
    std::vector<uint32_t> surface(SurfaceSize(*window, width, height), 0);
    // Copies the overlapping top-left block row by row. Resizing 4×3 to 2×5 copies two pixels of
    // each of the three old rows; new pixels are zero.
    for (int y = 0; !surface.empty() && y < std::min(height, oldHeight); ++y)
        std::copy_n(window->surface.begin() + static_cast<long>(y) * oldWidth, std::min(width, oldWidth),
                    surface.begin() + static_cast<long>(y) * width);
    window->surface = std::move(surface);
    window->rect.right = window->rect.left + width;
    window->rect.bottom = window->rect.top + height;
    // Update pieces are cut to the new client area, and empty ones dropped.
    for (Rect& piece : window->update)
        piece = Intersect(piece, Rect{0, 0, width, height});
    std::erase_if(window->update, [](const Rect& r) { return r.IsEmpty(); });
    core::TheBackend().WindowResized(window, width, height);
    SendMessage(window, MsgSize, 0, PackPoint(width, height));
    return true;
}

bool SetTimer(WindowHandle handle, uintptr_t id, unsigned periodMs) {
    Window* window = Find(handle);
    if (!window)
        return false;
    // A zero period becomes 1 ms. The same window and id restarts the existing timer instead of
    // adding another.
    periodMs = std::max(periodMs, 1u);
    const uint64_t due = core::TheBackend().NowMs() + periodMs;
    auto& timers = TheState().timers;
    for (core::Timer& timer : timers)
        if (timer.window == window && timer.id == id) {
            timer.period = periodMs;
            timer.due = due;
            return true;
        }
    timers.push_back({window, id, periodMs, due});
    return true;
}

bool KillTimer(WindowHandle handle, uintptr_t id) {
    // The handle is not checked with Find, so timers are matched by pointer alone.
    return std::erase_if(TheState().timers,
                         [&](const core::Timer& t) { return t.window == handle && t.id == id; }) > 0;
}

// The third argument is ignored. Pieces are appended unmerged and may overlap.
void InvalidateRect(WindowHandle handle, const Rect* rect, bool) {
    Window* window = Find(handle);
    if (!window)
        return;
    const Rect client{0, 0, window->rect.Width(), window->rect.Height()};
    const Rect piece = rect ? Intersect(*rect, client) : client;
    if (!piece.IsEmpty())
        window->update.push_back(piece);
}

void ValidateRect(WindowHandle handle, const Rect* rect) {
    Window* window = Find(handle);
    if (!window)
        return;
    // A null rect validates everything.
    if (!rect) {
        window->update.clear();
        return;
    }
    std::vector<Rect> remaining;
    for (const Rect& piece : window->update)
        core::Subtract(piece, *rect, remaining);
    window->update = std::move(remaining);
}

bool GetUpdateRect(WindowHandle handle, Rect* rect) {
    Window* window = Find(handle);
    Rect bound;
    // The bounding box of all pieces; false when there are none.
    if (window)
        for (const Rect& piece : window->update)
            bound = Bound(bound, piece);
    if (rect)
        *rect = bound;
    return !bound.IsEmpty();
}

void UpdateWindow(WindowHandle handle) {
    Window* window = Find(handle);
    if (window && !window->update.empty())
        SendMessage(window, MsgPaint, 0, 0);
}

DeviceContext* BeginPaint(WindowHandle handle, PaintCycle& cycle) {
    Window* window = Find(handle);
    cycle = PaintCycle{};
    if (!window)
        return nullptr;
    DeviceContext& context = window->paintContext;
    context.pixels = window->surface.empty() ? nullptr : window->surface.data();
    context.width = window->rect.Width();
    context.height = window->rect.Height();
    context.rowSpan = context.width;
    // The clip is the list of update pieces. The update area is cleared before painting, so
    // invalidations made while painting schedule another paint.
    context.clip = window->update;
    context.clipped = true;
    GetUpdateRect(window, &cycle.area);
    window->update.clear();
    window->painting = true;
    cycle.context = &context;
    return cycle.context;
}

void EndPaint(WindowHandle handle, PaintCycle& cycle) {
    Window* window = Find(handle);
    // Without a matching BeginPaint this does nothing.
    if (!window || !window->painting)
        return;
    window->painting = false;
    // Only the bounding area of the update is presented.
    if (!cycle.area.IsEmpty() && !window->surface.empty())
        core::TheBackend().Present(window, cycle.area, window->surface.data(), window->rect.Width());
    window->paintContext.clip.clear();
    cycle = PaintCycle{};
}

WindowHandle SetCapture(WindowHandle handle) {
    Window* window = Find(handle);
    // An unknown or null handle releases capture; the previous holder is returned.
    return std::exchange(TheState().capture, window);
}

void ReleaseCapture() {
    TheState().capture = nullptr;
}

WindowHandle GetCapture() {
    return TheState().capture;
}

bool TrackMouse(WindowHandle handle, unsigned flags, unsigned hoverMs) {
    Window* window = Find(handle);
    if (!window)
        return false;
    core::Tracking& tracking = TheState().tracking;
    // Tracking another window starts afresh; the same window keeps its earlier flags.
    if (tracking.window != window)
        tracking = core::Tracking{};
    tracking.window = window;
    if (flags & TrackLeave)
        tracking.leave = true;
    if (flags & TrackHover) {
        tracking.hover = true;
        tracking.hoverMs = hoverMs;
        tracking.hoverDue = core::TheBackend().NowMs() + hoverMs;
    }
    return true;
}

WindowHandle SetFocus(WindowHandle handle) {
    Window* window = Find(handle);
    core::State& state = TheState();
    Window* previous = state.focus;
    // Setting the focus already held sends nothing.
    if (previous == window)
        return previous;
    // Focus changes before MsgKillFocus is sent. MsgSetFocus follows only if that handler left the
    // focus unchanged. An unknown handle clears the focus.
    state.focus = window;
    if (previous)
        SendMessage(previous, MsgKillFocus, reinterpret_cast<uintptr_t>(window), 0);
    if (window && state.focus == window)
        SendMessage(window, MsgSetFocus, reinterpret_cast<uintptr_t>(previous), 0);
    return previous;
}

WindowHandle GetFocus() {
    return TheState().focus;
}

bool IsKeyDown(VirtualKey key) {
    // Keys are tracked in 256 slots; higher codes count as up.
    return key < 256 && TheState().keys[key];
}

Point GetCursorPosition() {
    return TheState().pointer;
}

void SetCursorPosition(Point screen) {
    // The stored pointer changes at once, whatever the backend does with the warp.
    TheState().pointer = screen;
    core::TheBackend().WarpPointer(screen);
}

void ShowCursor(bool show) {
    core::TheBackend().ShowCursor(show);
}

void SetCursor(CursorShape shape) {
    core::TheBackend().SetCursorShape(shape);
}

} // namespace platform
