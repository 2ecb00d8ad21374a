#pragma once
// The host's side of the X display in tests: a connection of its own, top-level windows made as a host makes
// the window it hands to a plug-in, window-tree queries, pixels read back from the server and input sent
// through the XTEST extension (as a person's pointer and keyboard would).

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class X11TestHost {
public:
    X11TestHost();
    ~X11TestHost();
    X11TestHost(const X11TestHost&) = delete;
    X11TestHost& operator=(const X11TestHost&) = delete;

    bool Connected() const { return connection_ != nullptr; }
    xcb_connection_t* Connection() const { return connection_; }
    xcb_window_t Root() const { return screen_->root; }

    // A mapped top-level window at (x, y) of the screen, selecting the events of the mask.
    xcb_window_t CreateWindow(int x, int y, int width, int height, uint32_t eventMask = 0);
    void DestroyWindow(xcb_window_t window);

    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool mapped = false;
    };
    Geometry GeometryOf(xcb_window_t window);
    std::vector<xcb_window_t> Children(xcb_window_t window);
    // Mapped override-redirect windows on the screen (menus, tooltips), oldest first.
    std::vector<xcb_window_t> PopupWindows();
    // The popup windows once there are at least `count` of them, waiting at most waitMs (those there are
    // then, perhaps fewer).
    std::vector<xcb_window_t> WaitForPopupWindows(size_t count = 1, int waitMs = 5000);
    // The window's pixel as 0xRRGGBB, read from the server.
    uint32_t Pixel(xcb_window_t window, int x, int y);
    // The pixels of an area of the window as 0xRRGGBB, rows top-down; empty when they could not be read.
    std::vector<uint32_t> Area(xcb_window_t window, int x, int y, int width, int height);
    // The window's pixels as a PNG file; false when they could not be read or written.
    bool WritePng(xcb_window_t window, const std::string& path);

    // Input through XTEST at a position of a window.
    void MoveTo(xcb_window_t window, int x, int y);
    void Button(int button, bool down);
    void Click(xcb_window_t window, int x, int y, int button = 1);
    void Key(uint32_t keysym, bool down);
    // Types the text's characters (digits, letters, '.', '-', space) one key at a time.
    void Type(const std::string& text);
    // A modal window of the code under test that is still up after the wait gets Escape, so that a failing
    // test ends instead of hanging; true when it went by itself.
    bool EscapeIfStillShown(xcb_window_t window, int waitMs = 2000);
    // Waits for the server to have handled every request so far.
    void Sync();

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};
