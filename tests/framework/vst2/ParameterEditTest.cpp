// Parameter edits the plug-in makes itself: at once from outside processing, held from inside a process call
// and sent when the host next calls from outside one.
#include "TestHost.h"

#include <functional>

using namespace testhost;

namespace {

constexpr float kPeak = 1.0f; // "Mode" "Peak", normalised
constexpr int32_t kTarget = 0;
constexpr int32_t kMode = 1;

struct ParameterEditFixture : ::testing::Test {
    Library library;
    Host host{library};
    std::vector<float> in = std::vector<float>(64, 0.25f), out = std::vector<float>(64);
    std::vector<double> din = std::vector<double>(64, 0.25), dout = std::vector<double>(64);
    std::vector<float*> ins{6, in.data()}, outs{6, out.data()};
    std::vector<double*> dins{6, din.data()}, douts{6, dout.data()};

    void SetUp() override {
        ASSERT_NE(host.effect, nullptr);
        host.OpenAndResume(48000.0f, 64);
    }
    // The host calls that carry edits, in order.
    std::vector<HostCall> Edits() const {
        std::vector<HostCall> edits;
        for (const HostCall& call : host.calls)
            if (call.opcode == kHostBeginEdit || call.opcode == kHostAutomate || call.opcode == kHostEndEdit)
                edits.push_back(call);
        return edits;
    }
    // Expects exactly one begin, automate to value, end of "Target".
    void ExpectOneTargetEdit(float value) const {
        const std::vector<HostCall> edits = Edits();
        ASSERT_EQ(edits.size(), 3u);
        EXPECT_EQ(edits[0].opcode, kHostBeginEdit);
        EXPECT_EQ(edits[1].opcode, kHostAutomate);
        EXPECT_EQ(edits[1].opt, value);
        EXPECT_EQ(edits[2].opcode, kHostEndEdit);
        for (const HostCall& edit : edits)
            EXPECT_EQ(edit.index, kTarget);
    }
};

// Outside processing the stand-in's edit (0.5, then 1.0) reaches the host at once, every perform of it.
TEST_F(ParameterEditFixture, EditsOutsideProcessingGoAtOnce) {
    host.SetParameter(kMode, kPeak);
    const std::vector<HostCall> edits = Edits();
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(edits[0].opcode, kHostBeginEdit);
    EXPECT_EQ(edits[1].opcode, kHostAutomate);
    EXPECT_EQ(edits[1].opt, 0.5f);
    EXPECT_EQ(edits[2].opcode, kHostAutomate);
    EXPECT_EQ(edits[2].opt, 1.0f);
    EXPECT_EQ(edits[3].opcode, kHostEndEdit);
    EXPECT_EQ(host.Parameter(kTarget), 1.0f);
}

// An edit inside each kind of process call reaches the host only when it next calls from outside one, at
// effEditIdle or any other dispatcher call, as one begin, automate with the latest value, end; once.
TEST_F(ParameterEditFixture, EditsInsideProcessingWaitForTheNextCallFromOutside) {
    const std::pair<const char*, std::function<void()>> processes[] = {
        {"float", [&] { host.effect->processReplacing(host.effect, ins.data(), outs.data(), 64); }},
        {"double", [&] { host.effect->processDoubleReplacing(host.effect, dins.data(), douts.data(), 64); }},
        {"accumulating", [&] { host.effect->process(host.effect, ins.data(), outs.data(), 64); }},
    };
    const int32_t deliveries[] = {kEditIdle, kGetParamName, kMainsChanged};
    host.SetParameter(kMode, kPeak);
    for (const auto& [name, process] : processes) {
        for (int32_t opcode : deliveries) {
            SCOPED_TRACE(testing::Message() << name << " processing, delivered by opcode " << opcode);
            host.SetParameter(kTarget, 0.25f);
            host.calls.clear();
            process();
            EXPECT_EQ(host.Parameter(kTarget), 1.0f);
            EXPECT_TRUE(Edits().empty());
            // Setting and reading parameters are no dispatcher calls.
            host.SetParameter(2, 0.0f);
            EXPECT_TRUE(Edits().empty());
            char text[64] = {};
            host.Dispatch(opcode, 0, opcode == kMainsChanged ? 1 : 0, text);
            ExpectOneTargetEdit(1.0f);
            host.calls.clear();
            host.Dispatch(kEditIdle);
            host.Dispatch(kGetParamName, 0, 0, text);
            EXPECT_TRUE(Edits().empty());
        }
    }
}

// Calls that come from inside processing or from the host's audio thread send nothing: a dispatcher call the
// host makes from inside the process call (here from its time callback) and effProcessEvents.
TEST_F(ParameterEditFixture, CallsFromTheAudioSideSendNothing) {
    host.SetParameter(kMode, kPeak);
    host.SetParameter(kTarget, 0.25f);
    host.calls.clear();
    host.onGetTime = [&] {
        char text[64] = {};
        host.Dispatch(kGetParamName, 0, 0, text);
    };
    host.effect->processReplacing(host.effect, ins.data(), outs.data(), 64);
    host.onGetTime = nullptr;
    ASSERT_GT(host.Count(kHostGetTime), 0);
    EXPECT_TRUE(Edits().empty());

    Events events{};
    host.Dispatch(kProcessEvents, 0, 0, &events);
    EXPECT_TRUE(Edits().empty());
    host.Dispatch(kEditIdle);
    ExpectOneTargetEdit(1.0f);
}

} // namespace
