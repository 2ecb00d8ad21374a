/*
 * Checks the three menu selector buttons (channel layout, loudness standard and history mode) in
 * two ways. First each one is drawn alone, and its label and pixels are read back. Then each is
 * clicked inside an editor window, where a scripted headless menu answers. The window tests record
 * what the menu listed and where it was asked to appear. They also compare the begin, perform and
 * end events that reached the host and the parameter value that results.
 */
#include "ControlTestSupport.h"
#include "ControlWindowFixture.h"
#include "DisplayTestFixture.h"

#include "meter/display/MenuSelectors.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::MenuEntry;
using platform::Point;

// Each selector gets its own rectangle. The window tests click 10 pixels right of and 12 pixels
// below the top left corner of these.
constexpr IRECT kChannelRect{25, 530, 140, 560};
constexpr IRECT kStandardRect{150, 530, 310, 560};
constexpr IRECT kHistoryRect{560, 530, 695, 560};

enum class Kind { Channel, Standard, History };

// Every selector is drawn white on green with the same last argument. The trailing nullptr is
// reached only by a Kind outside the three enumerators.
MenuSelector* MakeSelector(Kind kind, IEffectBase* plug, CairoSurfaceHolder* holder) {
    switch (kind) {
    case Kind::Channel:
        return new ChannelConfigurationSelector(plug, holder, kChannelRect, kWhite, kGreen, 25);
    case Kind::Standard:
        return new StandardSelector(plug, holder, kStandardRect, kWhite, kGreen, 25);
    case Kind::History:
        return new HistoryMode(plug, holder, kHistoryRect, kWhite, kGreen, 25);
    }
    return nullptr;
}

using MenuSelectorDrawing = DisplayTest;

TEST_F(MenuSelectorDrawing, ButtonShowsTheShortNameOfTheValue) {
    struct Case {
        Kind kind;
        double value;
        const char* label;
    };
    const Case cases[] = {
        {Kind::Channel, 0, "Mono"},     {Kind::Channel, 2, "5.1 DTS"},   {Kind::Channel, 4, "5.1 Film"},
        {Kind::Standard, 0, "BS.1770"}, {Kind::Standard, 1, "EBU R128"}, {Kind::Standard, 2, "EBU S1"},
        {Kind::Standard, 3, "ATSC"},    {Kind::Standard, 5, "ARIB"},     {Kind::Standard, 6, "AGCOM"},
        {Kind::History, 1, "Elapsed"},  {Kind::History, 2, "Time Code"}, {Kind::History, 3, "System"},
    };
    for (const Case& c : cases) {
        MenuSelector* selector = Attach(MakeSelector(c.kind, &plug, &holder));
        SetParameter(selector->ParamIdx(), c.value);
        selector->Draw(editor);
        EXPECT_STREQ(selector->Label(), c.label) << c.value;
        EXPECT_EQ(selector->currentValue, static_cast<int32_t>(c.value));
        // A green box with white text in its middle; the corners stay background (rounded).
        const IRECT r = selector->GetDrawRECT();
        // A pixel inset three pixels from the top left corner lies inside the rounded green fill,
        // while the corner pixel itself must stay background.
        EXPECT_TRUE(IsColour(r.L + 3, r.T + 3, kGreen));
        EXPECT_TRUE(IsColour(r.L, r.T, kBackgroundColour));
        bool white = false;
        // Scans the middle row from left to right and stops at the first white pixel, so the exact
        // position of the text does not matter.
        for (int32_t x = r.L; x < r.R && !white; ++x) {
            white = IsColour(x, (r.T + r.B) / 2, kWhite);
        }
        EXPECT_TRUE(white) << c.label;
        // Hidden so it takes no further part while the next case attaches another selector, often
        // at the same rectangle.
        selector->Hide(true);
    }
}

TEST_F(MenuSelectorDrawing, HistoryModeZeroKeepsTheLastMatchedLabel) {
    // Value 0 lies in the parameter's range but no menu item sets it.
    auto* selector = Attach(MakeSelector(Kind::History, &plug, &holder));
    SetParameter(kParamHistoryMode, 0);
    selector->Draw(editor);
    // Before any value has matched an item the label is empty. Afterwards, value 0 leaves whatever
    // label was last matched.
    EXPECT_STREQ(selector->Label(), "");
    SetParameter(kParamHistoryMode, 2);
    selector->Draw(editor);
    SetParameter(kParamHistoryMode, 0);
    selector->Draw(editor);
    EXPECT_STREQ(selector->Label(), "Time Code");
}

// The three selectors in the editor window, answered by a scripted menu.
class MenuSelectorWindow : public ControlWindowTest {
protected:
    // Clicks the selector; the menu answers `answer` (an item index, or -1 to dismiss it).
    void ChooseFrom(MenuSelector* selector, int answer) {
        shown.clear();
        // Records each offered entry as its text and flags joined by a slash, keeps the point the
        // menu was asked to appear at, and returns the scripted answer.
        platform::headless::SetMenuResponder([this, answer](const std::vector<MenuEntry>& entries, Point at) {
            shownAt = at;
            for (const MenuEntry& entry : entries) {
                shown.push_back(entry.text + "/" + std::to_string(entry.flags));
            }
            return answer;
        });
        const IRECT r = selector->GetDrawRECT();
        Click(r.L + 10, r.T + 12);
        // Advances the headless clock by 8 after the click, before the caller inspects the
        // results.
        platform::headless::AdvanceClock(8);
    }

    std::vector<std::string> shown;
    Point shownAt{};
};

TEST_F(MenuSelectorWindow, MenuOffersTheFullNamesAtTheClickPointWithoutChecks) {
    auto* selector = Attach(MakeSelector(Kind::Standard, &plug, &holder));
    Open();
    ChooseFrom(selector, -1);
    // Every flag is 0, so the current standard carries no check mark. The entries are the long
    // names, not the button's short labels.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"ITU-R BS.1770-4/0", "EBU R128/0", "EBU R128 S1/0", "ATSC A/85/0",
                                        "OP-59/0", "ARIB TR-B32/0", "AGCOM 219/09/CSP/0"}));
    // The menu is placed at the click point converted to screen coordinates.
    const Point expected =
        platform::ClientToScreen(window, Point{kStandardRect.L + 10, kStandardRect.T + 12});
    EXPECT_EQ(shownAt.x, expected.x);
    EXPECT_EQ(shownAt.y, expected.y);
}

TEST_F(MenuSelectorWindow, ChoiceReChoiceAndDismissal) {
    struct Case {
        const char* name;
        Kind kind;
        double start;
        int answer;
        double value;
        std::vector<std::string> events;
    };
    // Perform values are normalized. Standard item 1 gives 1/6 ≈ 0.166667, and layout item 3 gives
    // 3/4 = 0.75. History item 2 sets value 3, which is reported as 1. Choosing the current
    // standard or history mode, or dismissing any menu, sends nothing.
    const Case cases[] = {
        {"new standard", Kind::Standard, 0, 1, 1, {"begin 15", "perform 15 0.166667", "end 15"}},
        {"same standard", Kind::Standard, 1, 1, 1, {}},
        {"dismissed standard", Kind::Standard, 1, -1, 1, {}},
        // The layout is handed over a second time, so choosing it again reaches the plug-in too.
        {"new layout", Kind::Channel, 1, 3, 3, {"begin 13", "perform 13 0.75", "perform 13 0.75", "end 13"}},
        {"same layout", Kind::Channel, 1, 1, 1, {"begin 13", "perform 13 0.25", "end 13"}},
        {"dismissed layout", Kind::Channel, 1, -1, 1, {}},
        {"new history mode", Kind::History, 1, 2, 3, {"begin 10", "perform 10 1", "end 10"}},
        {"same history mode", Kind::History, 2, 1, 2, {}},
        {"dismissed history mode", Kind::History, 1, -1, 1, {}},
    };
    // Indexed by the Kind's underlying value, so this order must follow the enum: Channel,
    // Standard, History.
    MenuSelector* selectors[] = {Attach(MakeSelector(Kind::Channel, &plug, &holder)),
                                 Attach(MakeSelector(Kind::Standard, &plug, &holder)),
                                 Attach(MakeSelector(Kind::History, &plug, &holder))};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuSelector* selector = selectors[static_cast<int>(c.kind)];
        // The starting value comes from the plug-in, as after a host's change.
        plug.ParameterAt(selector->ParamIdx())->Set(c.start);
        editor->SetControlsFromPlug(selector->ParamIdx(), c.start, false);
        // Drains the events caused by setting the start value, so only the click's events are
        // compared.
        HostEvents();
        ChooseFrom(selector, c.answer);
        EXPECT_EQ(HostEvents(), c.events);
        EXPECT_EQ(Value(selector->ParamIdx()), c.value);
    }
    // The button shows the last choice.
    platform::headless::AdvanceClock(8);
    // Index 1 is the standard selector, and its last case left value 1.
    EXPECT_STREQ(selectors[1]->Label(), "EBU R128");
}

TEST_F(MenuSelectorWindow, QuickSecondClickAfterAChoiceOpensTheMenuAgain) {
    // Without care the second click would count as a double click and restore the default layout (Stereo).
    auto* selector = Attach(MakeSelector(Kind::Channel, &plug, &holder));
    Open();
    int menus = 0;
    platform::headless::SetMenuResponder(
        [&](const std::vector<MenuEntry>&, Point) { return ++menus == 1 ? 3 : -1; });
    Click(60, 545);
    platform::headless::AdvanceClock(100);
    Click(60, 545);
    EXPECT_EQ(menus, 2);
    EXPECT_EQ(Value(kParamChannelConfiguration), 3);
    // Every begin edit must be matched by an end, even across the quick second click.
    EXPECT_TRUE(BalancedEdits(HostEvents()));
    platform::headless::AdvanceClock(8);
    // After the clock advances, value 3 reads as "5.1 ITU" on the button.
    EXPECT_STREQ(selector->Label(), "5.1 ITU");
}

} // namespace
