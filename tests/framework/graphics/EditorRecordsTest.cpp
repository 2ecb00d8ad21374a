/*
 * Table-driven tests for the editor's value types: IRECT emptiness, containment, intersection and
 * union; IARGB packing into a pixel and a Windows colour; and IMenu item storage, submenu
 * ownership and numbered item text. Each loop over a case table adds the inputs of a failing case
 * to the failure message, so one run shows every failing row.
 */
#include "framework/graphics/IARGB.h"
#include "framework/graphics/IMenu.h"
#include "framework/graphics/IRECT.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only the all-zero rectangle is empty: a zero-area one such as {5,5,5,5} and an inverted one such
// as {10,10,0,0} are not.
TEST(IRECTTest, EmptyOnlyWhenAllFieldsAreZero) {
    EXPECT_TRUE((IRECT{0, 0, 0, 0}.IsEmpty()));
    EXPECT_FALSE((IRECT{5, 5, 5, 5}.IsEmpty()));
    EXPECT_FALSE((IRECT{0, 0, 0, 1}.IsEmpty()));
    EXPECT_FALSE((IRECT{10, 10, 0, 0}.IsEmpty())); // inverted, still not empty
}

// The cases fix containment as L <= x < R and T <= y < B, so {0,0,10,10} holds (9,9) but not
// (10,5) or (5,10), while zero-area, inverted and empty rectangles hold no point at all.
TEST(IRECTTest, ContainsTreatsRightAndBottomAsExclusive) {
    struct Case {
        IRECT rect;
        int32_t x, y;
        bool contains;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, 0, 0, true},
        {{0, 0, 10, 10}, 9, 9, true},
        {{0, 0, 10, 10}, 10, 5, false},
        {{0, 0, 10, 10}, 5, 10, false},
        {{0, 0, 10, 10}, -1, 5, false},
        {{0, 0, 0, 0}, 0, 0, false},
        {{5, 5, 5, 5}, 5, 5, false},
        {{10, 10, 0, 0}, 5, 5, false},
        {{-20, -20, -10, -10}, -15, -11, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.Contains(c.x, c.y), c.contains)
            << "{" << c.rect.L << "," << c.rect.T << "," << c.rect.R << "," << c.rect.B << "} at " << c.x
            << "," << c.y;
    }
}

// The test is lopsided: A {0,0,10,10} and B {10,0,20,10} share only an edge and intersect, yet
// with A and B swapped they do not; an empty rectangle on either side never intersects.
TEST(IRECTTest, IntersectsCountsOnlyTheFirstRectanglesRightAndBottomTouch) {
    struct Case {
        IRECT a, b;
        bool intersects;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true},  // A's right edge on B's left edge
        {{10, 0, 20, 10}, {0, 0, 10, 10}, false}, // A's left edge on B's right edge
        {{0, 0, 10, 10}, {0, 10, 10, 20}, true},  // A's bottom edge on B's top edge
        {{0, 10, 10, 20}, {0, 0, 10, 10}, false}, // A's top edge on B's bottom edge
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true},   {{0, 0, 10, 10}, {2, 2, 3, 3}, true},
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false}, {{0, 0, 0, 0}, {0, 0, 10, 10}, false},
        {{0, 0, 10, 10}, {0, 0, 0, 0}, false},    {{0, 0, 0, 0}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersects(c.b), c.intersects)
            << "A {" << c.a.L << "," << c.a.T << "," << c.a.R << "," << c.a.B << "} B {" << c.b.L << ","
            << c.b.T << "," << c.b.R << "," << c.b.B << "}";
    }
}

// Union returns the bounding box, as in {0,0,10,10} with {100,100,110,120} giving {0,0,110,120};
// when one operand is empty the other comes back unchanged.
TEST(IRECTTest, UnionIgnoresAnEmptyOperandOnly) {
    struct Case {
        IRECT a, b, expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {3, 4, 5, 6}, {3, 4, 5, 6}},
        {{3, 4, 5, 6}, {0, 0, 0, 0}, {3, 4, 5, 6}},
        {{0, 0, 10, 10}, {100, 100, 110, 120}, {0, 0, 110, 120}},
        {{5, 5, 5, 5}, {10, 10, 20, 20}, {5, 5, 20, 20}}, // a degenerate but non-empty rectangle still counts
        {{-5, 2, 0, 3}, {1, -7, 2, 1}, {-5, -7, 2, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Union(c.b), c.expected);
    }
}

// Each field is cut to its low byte, so 256 becomes 0 and -1 becomes 0xFF; {255,255,127,0} packs
// as pixel 0xFFFF7F00 and as colour 0x00007FFF, whose low byte holds red and whose alpha is
// dropped.
TEST(IARGBTest, PixelAndWindowsColourUseTheLowByteOfEachField) {
    struct Case {
        IARGB color;
        uint32_t pixel, colorRef;
    };
    const Case cases[] = {
        {{255, 255, 127, 0}, 0xFFFF7F00u, 0x00007FFFu},
        {{256, 1, 2, 3}, 0x00010203u, 0x00030201u},
        {{-1, 0, 0, 0}, 0xFF000000u, 0x00000000u},
        {{0, 0x1FF, 0x100, 0x2AB}, 0x00FF00ABu, 0x00AB00FFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.ToPixel(), c.pixel);
        EXPECT_EQ(c.color.ToColorRef(), c.colorRef);
    }
    EXPECT_EQ(COLOR_ORANGE.ToPixel(), 0xFFFF7F00u);
    EXPECT_EQ(COLOR_GREY.ToPixel(), 0xFF7F7F7Fu);
}

// A new menu has no prefix, no chosen item (-1) and no items; asking for an index it lacks returns
// nullptr.
TEST(IMenuTest, NewMenuAndAddedItems) {
    IMenu menu;
    EXPECT_EQ(menu.prefixStyle, IMenu::kNoPrefix);
    EXPECT_EQ(menu.chosenItem, -1);
    EXPECT_EQ(menu.NItems(), 0);
    EXPECT_EQ(menu.GetItem(0), nullptr);

    char text[] = "Stereo";
    IMenuItem* item = menu.AddItem(text, IMenuItem::kChecked | IMenuItem::kGreyed);
    text[0] = 'X'; // the item keeps its own copy
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(menu.GetItem(0), item);
    EXPECT_STREQ(item->text.Get(), "Stereo");
    EXPECT_EQ(item->flags, IMenuItem::kChecked | IMenuItem::kGreyed);
    EXPECT_EQ(item->submenu, nullptr);
}

// The outer menu is destroyed first, and the submenu it pointed at must still hold its item
// afterwards.
TEST(IMenuTest, DestroyingAMenuLeavesItsSubmenusAlone) {
    IMenu submenu;
    submenu.AddItem("inner");
    {
        IMenu menu;
        menu.AddItem("outer")->submenu = &submenu; // a stack object: deleting it would be caught
    }
    ASSERT_EQ(submenu.NItems(), 1);
    EXPECT_STREQ(submenu.GetItem(0)->text.Get(), "inner");
}

// The prefix is the item's 1-based number padded with zeros to the style's width, which works as a
// minimum: item 10 under the one-digit style stays "10". An index past the last item gives empty
// text.
TEST(IMenuTest, ShownTextsAreNumberedByPrefixStyle) {
    struct Case {
        int32_t prefixStyle;
        int32_t index;
        const char* shown;
    };
    const Case cases[] = {
        {IMenu::kNoPrefix, 0, "item 1"},
        {IMenu::kPrefixOneDigit, 0, "1: item 1"},
        {IMenu::kPrefixOneDigit, 9, "10: item 10"}, // not cut to one digit
        {IMenu::kPrefixTwoDigits, 0, "01: item 1"},
        {IMenu::kPrefixTwoDigits, 1, "02: item 2"},
        {IMenu::kPrefixTwoDigits, 2, "03: item 3"},
        {IMenu::kPrefixThreeDigits, 9, "010: item 10"},
        {IMenu::kPrefixTwoDigits, 10, ""}, // no such item
    };
    IMenu menu;
    for (int32_t i = 1; i <= 10; ++i) {
        menu.AddItem(("item " + std::to_string(i)).c_str());
    }
    for (const Case& c : cases) {
        menu.prefixStyle = c.prefixStyle;
        GrowableString shown;
        menu.FormatItemText(c.index, shown);
        EXPECT_STREQ(shown.Get(), c.shown) << "style " << c.prefixStyle << " item " << c.index;
    }
}

} // namespace
