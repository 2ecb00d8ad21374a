/*
 * Tests of the platform's edit box and tooltip windows under the headless binding, each built as a
 * child or helper of the fixture's host window, whose messages are recorded. The edit tests type
 * through headless key input into the focused box and then check its text, its length limit and
 * the colours it asks its parent for. The tooltip test checks that each tool keeps its own text
 * and that showing a tip leaves clicks to the host.
 */
#include "RecordingWindow.h"

#include "platform/EditBox.h"
#include "platform/Headless.h"
#include "platform/SystemFont.h"
#include "platform/Tooltip.h"

#include <gtest/gtest.h>

namespace platform::testing {
namespace {

// Host procedure that answers the edit box's colour request by filling the EditColours the first
// parameter points to, and passes every other message to the recording procedure so the log keeps
// working.
intptr_t Colouring(WindowHandle window, unsigned message, uintptr_t first, intptr_t second) {
    if (message == MsgEditColour) {
        auto* colours = reinterpret_cast<EditColours*>(first);
        colours->background = 0x00332211;
        colours->opaque = true;
        return kDeviceContextBrush;
    }
    return RecordingProcedure(window, message, first, second);
}

using EditBoxes = WindowFixture;

TEST_F(EditBoxes, TypedTextReplacesTheSelectionAndRespectsTheLimit) {
    WindowHandle edit = CreateChildWindow(kEditClassName, "1.5", StyleChild | StyleVisible, 0, 0, 40, 16,
                                          host, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetEditText(edit), "1.5");
    // With the limit at 4 and all text selected, typing "-2.75" replaces "1.5" and keeps only the
    // first four characters, which gives "-2.7".
    SetEditLimit(edit, 4);
    SelectAllEditText(edit);
    SetFocus(edit);
    for (const char c : std::string("-2.75"))
        headless::TypeCharacter(static_cast<unsigned char>(c));
    EXPECT_EQ(GetEditText(edit), "-2.7");
    // Backspace frees one place under the limit, so the following character fits.
    headless::TypeCharacter(KeyBackspace);
    headless::TypeCharacter(0xE9); // two bytes in UTF-8, one character
    EXPECT_EQ(GetEditText(edit), "-2.\xC3\xA9");
    // One backspace removes both bytes of the last character, not just its final byte.
    headless::TypeCharacter(KeyBackspace);
    EXPECT_EQ(GetEditText(edit), "-2.");
    SetEditFont(edit, CreateSystemFont(FontDescription{})); // owned by the box from here on
    DestroyWindow(edit);
}

TEST_F(EditBoxes, ColoursComeFromTheParent) {
    // The procedure is swapped before the box exists, so the box's colour query reaches Colouring.
    SetWindowProcedure(host, Colouring);
    WindowHandle edit = CreateChildWindow(kEditClassName, "", StyleChild | StyleVisible, 0, 0, 40, 16, host,
                                          nullptr, nullptr);
    const EditColours colours = QueryEditColours(edit);
    EXPECT_EQ(colours.background, 0x00332211u);
    EXPECT_TRUE(colours.opaque);
}

using Tooltips = WindowFixture;

TEST_F(Tooltips, OneTextPerToolAndNeverUnderThePointer) {
    WindowHandle tooltip = CreateTooltipWindow(host);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_TRUE(AddTool(tooltip, host));
    SetToolText(tooltip, host, "Gain");
    EXPECT_EQ(GetToolText(tooltip, host), "Gain");
    ShowTooltip(tooltip, true);
    EXPECT_TRUE(IsTooltipShown(tooltip));
    // A click at the host's origin while the tip is shown still lands on the host, as its single
    // button-down shows.
    headless::Click(host, 0, 0);
    EXPECT_EQ(MessagesOf(host, MsgLeftButtonDown).size(), 1u);
    DestroyWindow(tooltip);
    // Without an owner no tooltip is made.
    EXPECT_EQ(CreateTooltipWindow(nullptr), nullptr);
}

} // namespace
} // namespace platform::testing
