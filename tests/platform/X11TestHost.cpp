/*
 * Gives a test the host's view of the X server over its own connection: it creates and destroys
 * top-level windows, queries window state and the window tree, reads pixels back, and drives the
 * pointer and keyboard through XTEST. Most calls that change server state end with Sync(), so a
 * test's next query sees the result. Popups are found by scanning the root's children for mapped
 * override-redirect windows, and the wait helpers poll every 20 ms until a deadline.
 */
#include "X11TestHost.h"

#include "platform/X11.h"

#include <cairo.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

X11TestHost::X11TestHost() {
    // When no connection is made, screen_ stays null, so every method that touches the screen
    // needs Connected() to be true first.
    connection_ = platform::x11::Connect(nullptr);
    if (!connection_)
        return;
    // The first screen in the setup data is used, so all windows and coordinates are on that
    // screen's root.
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
}

X11TestHost::~X11TestHost() {
    if (connection_)
        xcb_disconnect(connection_);
}

xcb_window_t X11TestHost::CreateWindow(int x, int y, int width, int height, uint32_t eventMask) {
    const xcb_window_t window = xcb_generate_id(connection_);
    // The values follow the order of the bits in the value mask: back pixel, then event mask.
    // STRUCTURE_NOTIFY is always added to the caller's mask.
    const uint32_t values[] = {0x303030, XCB_EVENT_MASK_STRUCTURE_NOTIFY | eventMask};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, window);
    // Syncing after the map means the window exists on the server before the caller sends it
    // requests over another connection.
    Sync();
    return window;
}

void X11TestHost::DestroyWindow(xcb_window_t window) {
    xcb_destroy_window(connection_, window);
    Sync();
}

X11TestHost::Geometry X11TestHost::GeometryOf(xcb_window_t window) {
    Geometry geometry;
    if (auto* reply = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr)) {
        // x and y are relative to the parent, not the root. If the reply fails, every field stays
        // zero.
        geometry = Geometry{reply->x, reply->y, reply->width, reply->height, false};
        free(reply);
    }
    if (auto* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr)) {
        // Only VIEWABLE counts, so a window that is mapped under an unmapped ancestor reports
        // false.
        geometry.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
    }
    return geometry;
}

std::vector<xcb_window_t> X11TestHost::Children(xcb_window_t window) {
    std::vector<xcb_window_t> children;
    if (auto* reply = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr)) {
        const xcb_window_t* list = xcb_query_tree_children(reply);
        // Children come back in stacking order, bottom first.
        children.assign(list, list + xcb_query_tree_children_length(reply));
        free(reply);
    }
    return children;
}

std::vector<xcb_window_t> X11TestHost::PopupWindows() {
    std::vector<xcb_window_t> popups;
    for (xcb_window_t window : Children(screen_->root)) {
        auto* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr);
        // A window whose attributes reply fails is skipped, and free(nullptr) does nothing.
        if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            popups.push_back(window);
        free(attributes);
    }
    return popups;
}

std::vector<xcb_window_t> X11TestHost::WaitForPopupWindows(size_t count, int waitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // The list is read once before the deadline is checked, so a waitMs of 0 still gives one
    // result.
    std::vector<xcb_window_t> popups = PopupWindows();
    while (popups.size() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        popups = PopupWindows();
    }
    return popups;
}

uint32_t X11TestHost::Pixel(xcb_window_t window, int x, int y) {
    auto* image =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                          static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0u),
                            nullptr);
    // All bits set marks a failed read, since a masked pixel never has its top byte set.
    uint32_t pixel = 0xFFFFFFFF;
    if (image && xcb_get_image_data_length(image) >= 4)
        pixel = *reinterpret_cast<const uint32_t*>(xcb_get_image_data(image)) & 0xFFFFFF;
    free(image);
    return pixel;
}

std::vector<uint32_t> X11TestHost::Area(xcb_window_t window, int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    auto* image =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                          static_cast<int16_t>(x), static_cast<int16_t>(y),
                                          static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
                            nullptr);
    const size_t count = static_cast<size_t>(width) * height;
    // The reply must hold 4 bytes per pixel. For example, a 10x5 area needs 50 words, or 200
    // bytes, or the result is empty.
    if (image && static_cast<size_t>(xcb_get_image_data_length(image)) >= count * 4) {
        const auto* words = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        pixels.reserve(count);
        for (size_t i = 0; i < count; ++i)
            pixels.push_back(words[i] & 0xFFFFFF);
    }
    free(image);
    return pixels;
}

bool X11TestHost::WritePng(xcb_window_t window, const std::string& path) {
    const Geometry geometry = GeometryOf(window);
    auto* image = xcb_get_image_reply(connection_,
                                      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                                    static_cast<uint16_t>(geometry.width),
                                                    static_cast<uint16_t>(geometry.height), ~0u),
                                      nullptr);
    if (!image)
        return false;
    // RGB24 uses 4 bytes per pixel. A width of 100 gives a stride of 400, which must match the
    // server's unpadded rows.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, geometry.width);
    bool written = false;
    if (stride == geometry.width * 4 && xcb_get_image_data_length(image) >= stride * geometry.height) {
        // The surface borrows the reply's data, so it is destroyed before free(image).
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            xcb_get_image_data(image), CAIRO_FORMAT_RGB24, geometry.width, geometry.height, stride);
        written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
    }
    free(image);
    return written;
}

void X11TestHost::MoveTo(xcb_window_t window, int x, int y) {
    // XTEST motion is given in root coordinates, so the window's point is translated first. If the
    // translation fails, nothing is sent.
    auto* reply = xcb_translate_coordinates_reply(
        connection_,
        xcb_translate_coordinates(connection_, window, screen_->root, static_cast<int16_t>(x),
                                  static_cast<int16_t>(y)),
        nullptr);
    if (!reply)
        return;
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, reply->dst_x,
                        reply->dst_y, 0);
    free(reply);
    Sync();
}

void X11TestHost::Button(int button, bool down) {
    // A button event goes wherever the pointer already is, so MoveTo comes first in Click.
    xcb_test_fake_input(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE,
                        static_cast<uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Sync();
}

void X11TestHost::Click(xcb_window_t window, int x, int y, int button) {
    MoveTo(window, x, y);
    Button(button, true);
    Button(button, false);
}

void X11TestHost::Key(uint32_t keysym, bool down) {
    // The key table is built again on every call, so a keyboard mapping changed by an earlier test
    // is still picked up.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    // Only the first keycode for the keysym is used. A keysym with no keycode sends nothing but
    // still syncs.
    if (codes && codes[0] != XCB_NO_SYMBOL)
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
    free(codes);
    xcb_key_symbols_free(symbols);
    Sync();
}

void X11TestHost::Type(const std::string& text) {
    for (const char c : text) {
        // For Latin-1 characters the keysym equals the character code. Upper-case letters are sent
        // without Shift.
        uint32_t keysym = static_cast<unsigned char>(c);
        if (c == '.')
            keysym = 0x2E; // period
        else if (c == '-')
            keysym = 0x2D; // minus
        Key(keysym, true);
        Key(keysym, false);
    }
}

bool X11TestHost::EscapeIfStillShown(xcb_window_t window, int waitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // A waitMs of 0 or less skips the loop and sends Escape at once.
    while (std::chrono::steady_clock::now() < end) {
        if (!GeometryOf(window).mapped)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    constexpr uint32_t kEscape = 0xFF1B;
    // Escape goes to whichever window has the keyboard focus, not necessarily the given window.
    Key(kEscape, true);
    Key(kEscape, false);
    return false;
}

void X11TestHost::Sync() {
    // Replies come back in request order, so a GetInputFocus round trip returns only after the
    // server has handled every earlier request on this connection.
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}
