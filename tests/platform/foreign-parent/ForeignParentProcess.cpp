// A host's windows owned by a process of their own, for the X11 tests: a top-level window holding, at an
// offset below a toolbar's height, the window that a host hands to a plug-in's editor. Run by
// ForeignParentWindow.
//   x11_foreign_parent WIDTH HEIGHT TOP
// prints "TOPLEVEL PARENT" (window ids) once both are mapped, then answers each line "size W H" on its input
// by sizing the parent to W x H (and the top-level around it) and printing "done" once the server has done
// it. It ends when its input ends.

#include "platform/X11.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Sync(xcb_connection_t* connection) {
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

xcb_window_t Create(xcb_connection_t* connection, xcb_window_t parent, const xcb_screen_t* screen, int x,
                    int y, int width, int height, uint32_t background) {
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {background};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, parent, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    return window;
}

void Size(xcb_connection_t* connection, xcb_window_t window, int width, int height) {
    const uint32_t size[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 64;
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const int top = std::atoi(argv[3]);
    if (width < 1 || height < 1 || top < 0)
        return 64;
    xcb_connection_t* connection = platform::x11::Connect(nullptr);
    if (!connection)
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t topLevel =
        Create(connection, screen->root, screen, 20, 20, width, height + top, 0x404040);
    const xcb_window_t parent = Create(connection, topLevel, screen, 0, top, width, height, 0x808080);
    xcb_map_window(connection, parent);
    xcb_map_window(connection, topLevel);
    Sync(connection);
    std::printf("%u %u\n", topLevel, parent);
    std::fflush(stdout);

    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        int w = 0;
        int h = 0;
        if (std::sscanf(line, "size %d %d", &w, &h) != 2 || w < 1 || h < 1) {
            std::printf("bad\n");
        } else {
            Size(connection, parent, w, h);
            Size(connection, topLevel, w, h + top);
            Sync(connection);
            std::printf("done\n");
        }
        std::fflush(stdout);
    }
    xcb_destroy_window(connection, topLevel);
    Sync(connection);
    xcb_disconnect(connection);
    return 0;
}
