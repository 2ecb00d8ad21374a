/*
 * Tests of popup menus and message boxes in the headless binding. A responder set with
 * SetMenuResponder stands in for the user: it receives the menu's entries, submenus included, with
 * the screen point, and returns the chosen id. That choice reaches the owner as a posted
 * MsgCommand picked up with TakeMessage. Message boxes return the scripted answer and record each
 * call with its owner, text and type.
 */
#include "RecordingWindow.h"

#include "platform/Dialogs.h"
#include "platform/Headless.h"
#include "platform/Menu.h"

#include <gtest/gtest.h>

namespace platform::testing {
namespace {

using Menus = WindowFixture;

TEST_F(Menus, ScriptedChoiceArrivesAsAPostedCommandForTheOwner) {
    MenuHandle menu = CreatePopupMenu();
    AppendMenuCommand(menu, 0, "Mono", MenuItemChecked);
    AppendMenuSeparator(menu);
    MenuHandle sub = CreatePopupMenu();
    AppendMenuCommand(sub, 3, "Left", MenuItemGreyed);
    AppendSubmenu(menu, sub, "More");
    std::vector<MenuEntry> seen;
    Point at;
    // Returns 3, the id of the submenu's only item, which then shows up as the posted command.
    headless::SetMenuResponder([&](const std::vector<MenuEntry>& entries, Point screen) {
        seen = entries;
        at = screen;
        return 3;
    });
    ASSERT_TRUE(TrackPopupMenu(menu, Point{7, 8}, host));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "Mono");
    EXPECT_EQ(seen[0].flags, unsigned{MenuItemChecked});
    EXPECT_EQ(seen[1].kind, MenuEntry::Kind::Separator);
    ASSERT_EQ(seen[2].kind, MenuEntry::Kind::Submenu);
    ASSERT_EQ(seen[2].submenu->size(), 1u);
    EXPECT_EQ((*seen[2].submenu)[0].id, 3);
    // The point passed to TrackPopupMenu reaches the responder unchanged.
    EXPECT_EQ(at, (Point{7, 8}));
    QueuedMessage command;
    ASSERT_TRUE(TakeMessage(host, MsgCommand, command));
    EXPECT_EQ(CommandId(command.first), 3);
    // A menu choice carries code 0 beside its id.
    EXPECT_EQ(CommandCode(command.first), 0);
    DestroyMenu(menu); // frees the submenu too (checked by the sanitizer build)
}

TEST_F(Menus, DismissedMenuPostsNothing) {
    MenuHandle menu = CreatePopupMenu();
    AppendMenuCommand(menu, 0, "Only", 0);
    EXPECT_TRUE(TrackPopupMenu(menu, Point{}, host)); // no responder: dismissed
    QueuedMessage command;
    EXPECT_FALSE(TakeMessage(host, MsgCommand, command));
    // Without an owner TrackPopupMenu fails.
    EXPECT_FALSE(TrackPopupMenu(menu, Point{}, nullptr));
    DestroyMenu(menu);
}

TEST_F(Menus, MessageBoxAnswersTheScriptedButtonAndRecordsTheCall) {
    headless::SetMessageBoxAnswer(AnswerNo);
    EXPECT_EQ(ShowMessageBox(host, "Delete?", "Layout", MessageBoxYesNo), AnswerNo);
    ASSERT_EQ(headless::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(headless::MessageBoxCalls()[0].owner, host);
    EXPECT_EQ(headless::MessageBoxCalls()[0].text, "Delete?");
    EXPECT_EQ(headless::MessageBoxCalls()[0].type, MessageBoxYesNo);
}

} // namespace
} // namespace platform::testing
