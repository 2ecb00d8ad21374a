/*
 * Records every message that windows of a test class receive in one log shared across the process,
 * and lets tests filter it by window and message. RecordingProcedure logs each message before
 * passing it on to the default procedure, so default handling still happens. WindowFixture clears
 * the log, registers the class and opens a host window on a fresh headless backend; Child opens
 * visible children inside the host or another parent.
 */
#pragma once
// A window class for tests that records every message its windows receive.

#include "platform/Headless.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::testing {

struct Received {
    WindowHandle window;
    unsigned message;
    uintptr_t first;
    intptr_t second;
};

inline std::vector<Received>& Log() {
    // A static inside an inline function gives every file that includes this header the same
    // single log, so tests must clear it themselves.
    static std::vector<Received> log;
    return log;
}

inline intptr_t RecordingProcedure(WindowHandle window, unsigned message, uintptr_t first, intptr_t second) {
    Log().push_back({window, message, first, second});
    return DefaultWindowProcedure(window, message, first, second);
}

// Returns copies in arrival order; messages logged afterwards do not appear in an earlier result.
inline std::vector<Received> MessagesOf(WindowHandle window, unsigned message) {
    std::vector<Received> found;
    for (const Received& r : Log())
        if (r.window == window && r.message == message)
            found.push_back(r);
    return found;
}

// Installs a fresh headless backend, registers "Recording" (with double clicks) and opens a 400 x 300 host
// window at (100, 50) of the screen.
struct WindowFixture : ::testing::Test {
    WindowHandle host = nullptr;

    void SetUp() override {
        headless::Install();
        Log().clear();
        RegisterWindowClass(
            {"Recording", ClassDoubleClicks, RecordingProcedure, nullptr, CursorShape::Arrow});
        host = CreateChildWindow("Recording", "host", StyleVisible, 100, 50, 400, 300, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        // The host is destroyed before the class is unregistered, because a class still in use
        // cannot be unregistered.
        DestroyWindow(host);
        UnregisterWindowClass("Recording", nullptr);
    }
    WindowHandle Child(int x, int y, int width, int height, WindowHandle parent = nullptr) {
        return CreateChildWindow("Recording", "", StyleChild | StyleVisible, x, y, width, height,
                                 parent ? parent : host, nullptr, nullptr);
    }
};

} // namespace platform::testing
