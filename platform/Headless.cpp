/*
 * Implements the headless backend. HeadlessBackend keeps a pixel buffer per window, a clock that
 * moves only when AdvanceClock is called, and scripted or recorded answers for menus, dialogs, the
 * network, the shell and the clipboard. The test functions reach it through Current, which
 * installs a fresh one when another backend is in place. They inject input through the functions
 * of Input.h, so messages take the same path as native input.
 */
#include "platform/Headless.h"

#include "platform/Backend.h"
#include "platform/Input.h"
#include "platform/WindowData.h"

#include <algorithm>
#include <map>
#include <optional>

namespace platform {

namespace detail {
extern bool fontCreationFails;
} // namespace detail

namespace headless {

namespace {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> values;
};

class HeadlessBackend : public Backend {
public:
    uint64_t now = 0;
    // Keyed by window. WindowCreated sizes a buffer to the client area; operator[] in
    // WindowResized and Present creates an empty buffer for a window not seen before.
    std::map<WindowHandle, Pixels> pixels;
    MenuResponder menuResponder;
    int messageBoxAnswer = AnswerOk;
    std::vector<MessageBoxCall> messageBoxCalls;
    std::function<bool(FileDialogRequest&)> fileResponder;
    std::function<bool(ColourDialogRequest&)> colourResponder;
    bool networkConnected = true;
    std::vector<std::string> openedAddresses;
    std::optional<std::u16string> clipboard;
    bool cursorShown = true;
    CursorShape cursorShape = CursorShape::Arrow;

    uint64_t NowMs() override { return now; }
    void PumpEvents() override {}

    void WindowCreated(WindowHandle window) override {
        const Rect client = GetClientRect(window);
        pixels[window] =
            Pixels{client.Width(), client.Height(),
                   std::vector<uint32_t>(static_cast<size_t>(client.Width()) * client.Height(), 0)};
    }
    void WindowDestroyed(WindowHandle window) override { pixels.erase(window); }
    void WindowResized(WindowHandle window, int width, int height) override {
        // Keeps the overlapping top-left pixels and zeroes the rest; e.g. a 4x3 buffer resized to
        // 2x5 keeps 2x3 of its pixels.
        Pixels& old = pixels[window];
        Pixels resized{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0)};
        for (int y = 0; y < std::min(height, old.height); ++y)
            for (int x = 0; x < std::min(width, old.width); ++x)
                resized.values[static_cast<size_t>(y) * width + x] =
                    old.values[static_cast<size_t>(y) * old.width + x];
        old = std::move(resized);
    }
    // source is indexed with the window's own coordinates, so it covers the whole client area;
    // only the part of area inside the buffer is copied.
    void Present(WindowHandle window, const Rect& area, const uint32_t* source, int rowSpan) override {
        Pixels& target = pixels[window];
        const Rect clipped = Intersect(area, Rect{0, 0, target.width, target.height});
        for (int y = clipped.top; y < clipped.bottom; ++y)
            for (int x = clipped.left; x < clipped.right; ++x)
                target.values[static_cast<size_t>(y) * target.width + x] =
                    source[static_cast<size_t>(y) * rowSpan + x];
    }

    void WarpPointer(Point) override {}
    void ShowCursor(bool show) override { cursorShown = show; }
    void SetCursorShape(CursorShape shape) override { cursorShape = shape; }

    int TrackPopupMenu(const std::vector<MenuEntry>& entries, Point screen, WindowHandle) override {
        // With no responder a menu counts as dismissed, and the dialogs likewise answer false.
        return menuResponder ? menuResponder(entries, screen) : -1;
    }
    int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                       int type) override {
        messageBoxCalls.push_back({owner, text, caption, type});
        return messageBoxAnswer;
    }
    bool ShowFileDialog(FileDialogRequest& request) override {
        return fileResponder && fileResponder(request);
    }
    bool ShowColourDialog(ColourDialogRequest& request) override {
        return colourResponder && colourResponder(request);
    }

    bool IsNetworkConnected() override { return networkConnected; }
    int ShellOpen(const std::string&, const std::string& address) override {
        openedAddresses.push_back(address);
        return 42;
    }
    bool ClipboardText(std::u16string& text) override {
        if (!clipboard)
            return false;
        text = *clipboard;
        return true;
    }
};

// The dynamic_cast tells a headless backend apart from another kind; after Install the backend is
// headless, so the static_cast holds.
HeadlessBackend& Current() {
    auto* backend = dynamic_cast<HeadlessBackend*>(&core::TheBackend());
    if (!backend) {
        Install();
        backend = static_cast<HeadlessBackend*>(&core::TheBackend());
    }
    return *backend;
}

} // namespace

namespace detail {
std::unique_ptr<Backend> MakeBackend() {
    return std::make_unique<HeadlessBackend>();
}
} // namespace detail

void Install() {
    // Windows that already exist get buffers in the new backend before it is installed, so their
    // pixels can be presented at once.
    auto backend = std::make_unique<HeadlessBackend>();
    for (const auto& window : core::TheState().windows)
        backend->WindowCreated(window.get());
    InstallBackend(std::move(backend));
    core::State& state = core::TheState();
    // Besides the backend, this resets registration counts, key states, the double-click memory,
    // the pointer and font failures, so state from one test does not leak into the next.
    state.registrations.clear();
    state.keys.fill(false);
    state.lastPress = core::LastPress{};
    state.pointer = Point{};
    platform::detail::fontCreationFails = false;
}

void AdvanceClock(unsigned ms) {
    HeadlessBackend& backend = Current();
    // Steps the clock to each due time up to target, in order; e.g. with now 0, ms 100 and timers
    // due at 30 and 70, they run at 30, then at 70, and the clock then lands on 100.
    const uint64_t target = backend.now + ms;
    for (;;) {
        const uint64_t next = core::NextDue();
        if (next > target)
            break;
        // max keeps the clock from moving back when a timer is already overdue.
        backend.now = std::max(backend.now, next);
        core::RunDueTimers();
        core::DispatchPosted();
        core::PaintPending();
    }
    // Messages are pumped once more at the target time, after the last due step.
    backend.now = target;
    PumpMessages();
}

uint64_t Now() {
    return Current().now;
}

// Unknown windows and positions outside the buffer answer 0.
uint32_t WindowPixel(WindowHandle window, int x, int y) {
    auto& pixels = Current().pixels;
    const auto found = pixels.find(window);
    if (found == pixels.end() || x < 0 || y < 0 || x >= found->second.width || y >= found->second.height)
        return 0;
    return found->second.values[static_cast<size_t>(y) * found->second.width + x];
}

void MoveMouse(WindowHandle window, int x, int y) {
    input::MouseMove(ClientToScreen(window, Point{x, y}));
}
void PressButton(VirtualKey button) {
    input::MouseButton(button, true);
}
void ReleaseButton(VirtualKey button) {
    input::MouseButton(button, false);
}
// Press and release come at the same clock time, so two Clicks with no AdvanceClock between them
// can make a double click when the window's class asks for one.
void Click(WindowHandle window, int x, int y, VirtualKey button) {
    MoveMouse(window, x, y);
    PressButton(button);
    ReleaseButton(button);
}
void TurnWheel(int delta) {
    input::MouseWheel(delta);
}
void PressKey(VirtualKey key) {
    input::Key(key, true);
}
void ReleaseKey(VirtualKey key) {
    input::Key(key, false);
}
void TypeCharacter(unsigned code) {
    input::Character(code);
}

void SetMenuResponder(MenuResponder responder) {
    Current().menuResponder = std::move(responder);
}
void SetMessageBoxAnswer(int answer) {
    Current().messageBoxAnswer = answer;
}
const std::vector<MessageBoxCall>& MessageBoxCalls() {
    return Current().messageBoxCalls;
}
void SetFileDialogResponder(std::function<bool(FileDialogRequest&)> responder) {
    Current().fileResponder = std::move(responder);
}
void SetColourDialogResponder(std::function<bool(ColourDialogRequest&)> responder) {
    Current().colourResponder = std::move(responder);
}
void SetNetworkConnected(bool connected) {
    Current().networkConnected = connected;
}
const std::vector<std::string>& OpenedAddresses() {
    return Current().openedAddresses;
}
// The text is copied, so the caller's string need not outlive the call.
void SetClipboardText(const std::u16string* text) {
    Current().clipboard = text ? std::optional<std::u16string>(*text) : std::nullopt;
}

bool IsCursorShown() {
    return Current().cursorShown;
}
CursorShape CurrentCursorShape() {
    return Current().cursorShape;
}

void SetFontCreationFails(bool fails) {
    platform::detail::fontCreationFails = fails;
}

// Counts since the last Install, which clears them.
int WindowClassRegistrations(const char* name) {
    const auto& registrations = core::TheState().registrations;
    const auto found = registrations.find(name);
    return found == registrations.end() ? 0 : found->second;
}

} // namespace headless
} // namespace platform
