#pragma once
// The window a host hands to a plug-in's editor, owned by another process (foreign-parent/), as in a real
// host: it can start small and be sized only after the editor attached, and it lies at an offset inside the
// host's top-level window (below a toolbar). The helper ends with the object.

#include <xcb/xcb.h>

#include <sys/types.h>

class ForeignParentWindow {
public:
    // The parent at width x height, `top` pixels below the top of its top-level window.
    ForeignParentWindow(int width, int height, int top);
    ~ForeignParentWindow();
    ForeignParentWindow(const ForeignParentWindow&) = delete;
    ForeignParentWindow& operator=(const ForeignParentWindow&) = delete;

    // 0 when the helper did not start or did not answer.
    xcb_window_t Parent() const { return parent_; }
    xcb_window_t TopLevel() const { return topLevel_; }
    // The helper sizes the parent (and its top-level around it); true once the server has done it.
    bool Resize(int width, int height);

private:
    // The helper's next line of output, waiting at most a few seconds.
    bool ReadLine(char* line, size_t size);

    pid_t pid_ = -1;
    int toHelper_ = -1;
    int fromHelper_ = -1;
    xcb_window_t topLevel_ = 0;
    xcb_window_t parent_ = 0;
};
