// corvane-editor-demo: the meter's editor in a window of its own on the X display, as a host would show it, with
// a generated programme playing through the meter in real time (an audio thread processing 10 ms blocks with
// the transport running, as a host's audio thread does).
//
//   corvane-editor-demo [--seconds N] [--screenshot FILE.png]
//
// Runs until the window is closed, or for N seconds; with --screenshot it writes the window's pixels to the
// PNG file before it ends. Exit 1: no display or no editor window; exit 64: a wrong command line.

#include "Programme.h"

#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "meter/Corvane_Loudness_Meter.h"
#include "platform/PollRunLoop.h"
#include "platform/X11.h"

#include <cairo.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shows the meter's editor inside a plain X window while a second thread plays a generated
// programme through the meter, until the window closes or a time limit passes. main prepares the
// meter, opens DemoHostWindow at the editor's size, attaches it to a poll run loop and opens the
// editor in it. The audio thread then processes one block every 10 ms (480 frames at 48 kHz) while
// the main thread runs the loop and polls the window. On the way out, the screenshot is taken
// first, the audio thread is stopped and joined, and only then are the editor closed and the host
// window detached.
constexpr double kSampleRate = 48000.0;
constexpr int kBlockFrames = 480;

struct Options {
    double seconds = 0.0; // 0: until the window is closed
    std::string screenshot;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A flag with no following value falls through to the error branch. A later flag overrides
        // an earlier one.
        if (argument == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            options.seconds = std::strtod(argv[++i], &end);
            // Rejects trailing text after the number and any value that is not above zero. The
            // negated comparison also rejects NaN.
            if (*end != '\0' || !(options.seconds > 0.0))
                return false;
        } else if (argument == "--screenshot" && i + 1 < argc) {
            options.screenshot = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// The host's part: a top-level window that the editor becomes a child of, closable by the window manager.
class DemoHostWindow {
public:
    bool Open(int width, int height) {
        connection_ = platform::x11::Connect(nullptr);
        if (!connection_)
            return false;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        // The values follow the order of the mask bits: back pixel first, then event mask. The
        // structure-notify mask is what delivers DestroyNotify to StillOpen.
        const uint32_t values[] = {screen_->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, 40, 40,
                          static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const std::string title = "Corvane Loudness Meter (editor demo)";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(title.size()), title.data());
        // Listing WM_DELETE_WINDOW under WM_PROTOCOLS asks the window manager to send a client
        // message when the user closes the window; StillOpen watches for that message.
        protocols_ = Atom("WM_PROTOCOLS");
        deleteWindow_ = Atom("WM_DELETE_WINDOW");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, protocols_, XCB_ATOM_ATOM, 32, 1,
                            &deleteWindow_);
        xcb_map_window(connection_, window_);
        // Without a flush the requests could stay buffered on the client side.
        xcb_flush(connection_);
        return true;
    }
    ~DemoHostWindow() {
        // The window and the connection are released only if Open got that far.
        if (window_)
            xcb_destroy_window(connection_, window_);
        if (connection_)
            xcb_disconnect(connection_);
    }
    uint32_t Id() const { return window_; }
    // False once the user closed the window.
    bool StillOpen() {
        // Drains every pending event without blocking. The high bit of response_type marks events
        // sent by another client, such as the window manager's client messages, so it is masked
        // off.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == protocols_ && message->data.data32[0] == deleteWindow_)
                    closed_ = true;
            } else if (type == XCB_DESTROY_NOTIFY) {
                closed_ = true;
            }
            free(event);
        }
        // Also reports false once the connection has failed.
        return !closed_ && !xcb_connection_has_error(connection_);
    }
    bool WritePng(const std::string& path) {
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr);
        if (!geometry)
            return false;
        const int width = geometry->width;
        const int height = geometry->height;
        free(geometry);
        auto* image = xcb_get_image_reply(connection_,
                                          xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0,
                                                        static_cast<uint16_t>(width),
                                                        static_cast<uint16_t>(height), ~0u),
                                          nullptr);
        if (!image)
            return false;
        bool written = false;
        const int stride = width * 4;
        // Needs a 24-bit root depth and at least width × 4 bytes per row, the layout handed to
        // cairo's RGB24. A 935 × 575 window needs 3740 × 575 = 2150500 bytes.
        if (screen_->root_depth == 24 && xcb_get_image_data_length(image) >= stride * height) {
            cairo_surface_t* surface = cairo_image_surface_create_for_data(
                xcb_get_image_data(image), CAIRO_FORMAT_RGB24, width, height, stride);
            written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(surface);
        }
        // Freed only after the cairo surface that borrowed the image data has been destroyed.
        free(image);
        return written;
    }

private:
    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t protocols_ = XCB_NONE;
    xcb_atom_t deleteWindow_ = XCB_NONE;
    bool closed_ = false;
};

// Plays the programme through the meter in real time until stopped.
void PlayProgramme(Corvane_Loudness_Meter& meter, const std::atomic<bool>& stop) {
    Programme programme(kSampleRate);
    std::vector<std::vector<double>> inputs(2, std::vector<double>(kBlockFrames));
    std::vector<std::vector<double>> outputs(2, std::vector<double>(kBlockFrames));
    // Deadlines are absolute: each block adds 10000 µs (480 × 1e6 / 48000) to `due`, so sleep
    // overshoot does not accumulate. After a late block, `due` is already past and the next block
    // runs at once.
    auto due = std::chrono::steady_clock::now();
    // `stop` is checked once per block, so stopping waits for at most one block.
    while (!stop) {
        for (int i = 0; i < kBlockFrames; ++i)
            programme.Next(inputs[0][static_cast<size_t>(i)], inputs[1][static_cast<size_t>(i)]);
        meter.Process(inputs, outputs, kBlockFrames);
        due += std::chrono::microseconds(static_cast<int64_t>(kBlockFrames * 1e6 / kSampleRate));
        std::this_thread::sleep_until(due);
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    // A wrong command line exits with 64 before anything is created.
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: corvane-editor-demo [--seconds N] [--screenshot FILE.png]\n");
        return 64;
    }
    Corvane_Loudness_Meter meter;
    // The meter is prepared before the editor opens and before the audio thread starts.
    meter.Prepare(kSampleRate, 2, kBlockFrames);
    meter.transport.playing = true;
    IGraphics* editor = meter.Editor();

    DemoHostWindow hostWindow;
    if (!hostWindow.Open(editor->Width(), editor->Height())) {
        std::fprintf(stderr, "corvane-editor-demo: cannot open the X display (DISPLAY)\n");
        return 1;
    }
    platform::PollRunLoop loop;
    const platform::WindowHandle host = platform::x11::AttachHostWindow(hostWindow.Id(), loop);
    // The handle is detached on this failure path too, as on the normal exit.
    if (!host || !editor->OpenWindow(host)) {
        std::fprintf(stderr, "corvane-editor-demo: the editor window could not be opened\n");
        platform::x11::DetachHostWindow(host);
        return 1;
    }
    // The meter and its resize object are told only after OpenWindow has succeeded.
    meter.OnEditorOpened();
    meter.GUIResize()->OnEditorOpen();

    std::atomic<bool> stop{false};
    // The meter is shared by reference with the audio thread, which runs until `stop` is set
    // below.
    std::thread audio(PlayProgramme, std::ref(meter), std::cref(stop));
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int64_t>(options.seconds * 1000));
    // With seconds at 0, only closing the window ends the loop; otherwise the deadline above ends
    // it too.
    while (hostWindow.StillOpen() && (options.seconds == 0.0 || std::chrono::steady_clock::now() < end))
        loop.RunFor(20);
    int status = 0;
    // The screenshot is taken while the window is still mapped and the programme still playing.
    if (!options.screenshot.empty()) {
        if (hostWindow.WritePng(options.screenshot)) {
            std::printf("%s\n", options.screenshot.c_str());
        } else {
            std::fprintf(stderr, "corvane-editor-demo: could not write %s\n", options.screenshot.c_str());
            status = 1;
        }
    }
    // The audio thread is joined before the editor closes, so no Process call overlaps the
    // editor's teardown.
    stop = true;
    audio.join();
    editor->CloseWindow();
    meter.OnEditorClosed();
    platform::x11::DetachHostWindow(host);
    return status;
}
