// The host's audio thread processes and sets parameters while its GUI thread drives the open editor with
// effEditIdle: drawing must not wait for the plug-in lock, and nothing shared may race. In "Peak" mode the
// stand-in edits "Target" in its blocks; effEditIdle sends those edits to the host from the GUI thread.
#include "TestHost.h"
#include "tests/platform/X11TestHost.h"

#include <atomic>
#include <thread>

using namespace testhost;

namespace {

TEST(Vst2Threads, AudioThreadRunsWhileTheEditorIdles) {
    X11TestHost x;
    ASSERT_TRUE(x.Connected()) << "no X display (DISPLAY)";
    const xcb_window_t parent = x.CreateWindow(40, 40, 320, 200);
    x.Sync();
    Library library;
    Host host(library);
    ASSERT_NE(host.effect, nullptr);
    host.OpenAndResume(48000.0f, 256);
    ASSERT_EQ(host.Dispatch(kEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{parent})), 1);

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> in(256, 0.25f), out(256);
        std::vector<float*> ins(6, in.data()), outs(6, out.data());
        for (int block = 0; block < 2000 && !stop; ++block) {
            host.effect->processReplacing(host.effect, ins.data(), outs.data(), 256);
            host.effect->setParameter(host.effect, block % 2, static_cast<float>(block % 100) / 100.0f);
        }
    });
    for (int tick = 0; tick < 200; ++tick)
        host.Dispatch(kEditIdle);
    stop = true;
    audio.join();
    EXPECT_EQ(host.Dispatch(kEditClose), 1);
    host.Close();
    x.DestroyWindow(parent);
}

} // namespace
