/*
 * Tests three containers. GrowableBuffer is a byte block with a size and a capacity; it grows in
 * steps set by its granularity and shrinks only when asked. GrowableString holds NUL-terminated
 * text, and its Size counts the terminator. PointerList holds pointers and deletes its elements
 * from last to first when it owns them. A comma-decimal locale checks that formatting ignores the
 * process locale.
 */
#include "framework/GrowableBuffer.h"
#include "framework/GrowableString.h"
#include "framework/PointerList.h"
#include "tests/framework/CommaLocale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct GrowthCase {
    int32_t granularity;
    int32_t newSize;
    int32_t capacity;
};

TEST(GrowableBuffer, GrowthFollowsGranularity) {
    // For size 40000, half the size (20000) truncates to 16384, four pages. Then 40000 + 16384 +
    // 96 = 56480 truncates to 53248, thirteen pages, and less 96 gives 53152.
    const GrowthCase cases[] = {
        {4096, 10, 4000},     // (10 + 4096 + 96) truncated to pages, minus 96
        {128, 10, 138},       // text: size + granularity
        {4096, 40000, 53152}, // step of half the size, truncated to pages
        {128, 1000, 1500},    // text: size + half the size
    };
    for (const GrowthCase& c : cases) {
        GrowableBuffer buffer(c.granularity);
        // A new buffer holds no block until its first resize.
        EXPECT_EQ(buffer.Data(), nullptr);
        EXPECT_NE(buffer.Resize(c.newSize, false), nullptr);
        EXPECT_EQ(buffer.Size(), c.newSize);
        EXPECT_EQ(buffer.Capacity(), c.capacity) << c.granularity << " / " << c.newSize;
    }
}

TEST(GrowableBuffer, KeepsContentsWhileGrowing) {
    GrowableBuffer buffer;
    buffer.Resize(100, false);
    for (int i = 0; i < 100; ++i)
        static_cast<unsigned char*>(buffer.Data())[i] = static_cast<unsigned char>(i);
    // The first 100 bytes must survive the move into the larger block.
    buffer.Resize(100000, false);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(buffer.Data())[i], i);
}

TEST(GrowableBuffer, NegativeSizeEmptiesButKeepsTheBlock) {
    GrowableBuffer buffer;
    buffer.Resize(100, false);
    // A negative size leaves the buffer empty with null data, but the 4000-byte capacity stays.
    EXPECT_EQ(buffer.Resize(-5, false), nullptr);
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Capacity(), 4000);
}

TEST(GrowableBuffer, ShrinksOnlyWhenAskedAndBelowTheThreshold) {
    GrowableBuffer buffer;
    buffer.Resize(40000, false);
    ASSERT_EQ(buffer.Capacity(), 53152);

    buffer.Resize(100, false); // never shrinks without allowShrink
    EXPECT_EQ(buffer.Capacity(), 53152);

    buffer.Resize(40000, false);
    // min(53152 - 16384, 53152 / 2) = min(36768, 26576) = 26576. A size equal to that keeps the
    // block; one less shrinks it.
    buffer.Resize(26576, true); // at the threshold min(53152 - 16384, 53152 / 2)
    EXPECT_EQ(buffer.Capacity(), 53152);
    buffer.Resize(40000, false);
    buffer.Resize(26575, true);
    EXPECT_LT(buffer.Capacity(), 53152);
    EXPECT_EQ(buffer.Size(), 26575);

    // A size of zero with shrinking allowed frees the block, so the capacity drops to 0.
    buffer.Resize(0, true);
    EXPECT_EQ(buffer.Capacity(), 0);
}

TEST(GrowableBuffer, SizeThatDoesNotFitIsRefusedAndTheOldBlockKept) {
    struct Case {
        int32_t granularity;
        int32_t nearlyFits; // fits in 32 bits, but not with its growth step
    };
    // INT32_MAX - 4000000 fits in 32 bits, but adding a growth step does not. For text, 1500000000
    // + 750000000 exceeds 2147483647. A refused size keeps the old size, capacity, pointer and
    // contents.
    for (const Case& c : {Case{4096, INT32_MAX - 4000000}, Case{128, 1500000000}}) {
        const int32_t granularity = c.granularity;
        GrowableBuffer buffer(granularity);
        buffer.Resize(64, false);
        std::memset(buffer.Data(), 0x5A, 64);
        void* before = buffer.Data();
        const int32_t capacity = buffer.Capacity();
        for (int32_t size : {INT32_MAX, INT32_MAX - 10, c.nearlyFits}) {
            buffer.Resize(size, false);
            EXPECT_EQ(buffer.Size(), 64) << size;
            EXPECT_EQ(buffer.Capacity(), capacity);
            EXPECT_EQ(buffer.Data(), before);
        }
        // The fill pattern's last byte shows that the contents survived every refusal.
        EXPECT_EQ(static_cast<unsigned char*>(buffer.Data())[63], 0x5A);
    }
}

TEST(GrowableString, UnsetStringReadsEmpty) {
    GrowableString text;
    // An unset string still answers a non-null empty text. Append("") sets it, so Size becomes 1,
    // the terminator alone.
    ASSERT_NE(text.Get(), nullptr);
    EXPECT_STREQ(text.Get(), "");
    EXPECT_EQ(text.Size(), 0);
    text.Append("");
    EXPECT_EQ(text.Size(), 1); // set, to the empty text
}

TEST(GrowableString, SetCopiesAtMostMaxLenCharacters) {
    struct Case {
        const char* text;
        int32_t maxLen;
        const char* expected;
    };
    // A maxLen of 0 or less means no limit, and a null text reads as empty. The embedded NUL ends
    // the copy after "ab". Setting "previous" first shows that Set replaces the earlier text.
    const Case cases[] = {
        {"abcdef", 3, "abc"},     {"abcdef", 0, "abcdef"}, {"abcdef", -2, "abcdef"},
        {"abcdef", 10, "abcdef"}, {nullptr, 0, ""},        {"", 0, ""},
        {"ab\0cd", 5, "ab"},
    };
    for (const Case& c : cases) {
        GrowableString text;
        text.Set("previous");
        text.Set(c.text, c.maxLen);
        EXPECT_STREQ(text.Get(), c.expected) << (c.text ? c.text : "(null)") << " " << c.maxLen;
        EXPECT_EQ(text.Size(), static_cast<int32_t>(std::strlen(c.expected)) + 1);
    }
}

TEST(GrowableString, ShorterTextReusesTheBlock) {
    GrowableString text;
    text.Set(std::string(300, 'x').c_str());
    const int32_t capacity = text.Capacity();
    text.Set("short");
    EXPECT_STREQ(text.Get(), "short");
    EXPECT_EQ(text.Size(), 6);
    // The capacity after the 300-character text stays when "short" replaces it; the block is
    // reused.
    EXPECT_EQ(text.Capacity(), capacity);
}

TEST(GrowableString, InsertMovesTheTail) {
    GrowableString text;
    text.Set("hello world");
    // The arguments are the position, the source, its length and the length of the tail to move.
    // "world" is 5 characters from position 6, so 6 + 5 reaches the end.
    text.InsertRaw(6, "big ", 4, 5);
    EXPECT_STREQ(text.Get(), "hello big world");
    text.Append("!");
    EXPECT_STREQ(text.Get(), "hello big world!");

    // Calls that cannot act change nothing.
    text.InsertRaw(-1, "x", 1, 0);
    text.InsertRaw(3, "x", -1, 0);
    text.InsertRaw(3, "x", 0, 0);
    // 10 + 100 lies past the 16 characters of the text, so the call is refused.
    text.InsertRaw(10, "x", 1, 100); // the tail would lie beyond the text
    EXPECT_STREQ(text.Get(), "hello big world!");
}

TEST(GrowableString, AppendsItsOwnTextAcrossAGrowth) {
    GrowableString text;
    const std::string start(100, 'a');
    text.Set(start.c_str());
    // The result shows that the appended copy is the old 100 characters, even though the block
    // grew while the source pointed into it.
    text.Append(text.Get()); // the source lies in the block that moves
    EXPECT_EQ(std::string(text.Get()), start + start);
}

TEST(GrowableString, FormattedTextIsCutAtMaxLen) {
    GrowableString text;
    text.SetFormatted(5, "%s", "abcdefgh");
    EXPECT_STREQ(text.Get(), "abcde");
    EXPECT_EQ(text.Size(), 6);
    text.SetFormatted(10, "%d-%d", 12, 34);
    EXPECT_STREQ(text.Get(), "12-34");
    EXPECT_EQ(text.Size(), 6);
    // Unlike Set, a maxLen of 0 here keeps nothing. A maxLen of 5 keeps 5 characters, so Size is
    // 6.
    text.SetFormatted(0, "%s", "abc");
    EXPECT_STREQ(text.Get(), "");
}

TEST(GrowableString, FormattingIgnoresTheProcessLocale) {
    CommaLocaleScope comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma available";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // snprintf shows the comma, so getting "3.25" from SetFormatted proves that it ignores the
    // locale.
    ASSERT_STREQ(probe, "1,5"); // the locale is in effect
    GrowableString text;
    text.SetFormatted(20, "%.2f", 3.25);
    EXPECT_STREQ(text.Get(), "3.25");
}

// Records the order in which elements are destroyed.
struct Tracked {
    Tracked(std::vector<int>* log, int id) : log(log), id(id) {}
    ~Tracked() { log->push_back(id); }
    std::vector<int>* log;
    int id;
};

TEST(PointerList, InsertAtClampsTheIndex) {
    int a = 1, b = 2, c = 3, d = 4;
    PointerList<int> list(ListOwnership::Referring);
    list.Add(&a);
    list.Add(&b);
    // InsertAt clamps -3 to the front and Count() + 10 to the end, and answers the inserted
    // pointer. Get answers null outside 0..Count() - 1.
    EXPECT_EQ(list.InsertAt(-3, &c), &c);
    EXPECT_EQ(list.InsertAt(list.Count() + 10, &d), &d);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(0), &c);
    EXPECT_EQ(list.Get(1), &a);
    EXPECT_EQ(list.Get(2), &b);
    EXPECT_EQ(list.Get(3), &d);
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
}

TEST(PointerList, OwningListDeletesFromTheLastToTheFirst) {
    std::vector<int> log;
    {
        PointerList<Tracked> list;
        for (int id = 1; id <= 3; ++id)
            list.Add(new Tracked(&log, id));
        // DeleteAll deletes the elements from last to first and empties the list, but keeps the
        // block.
        list.DeleteAll();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_GT(list.Capacity(), 0); // the block stays allocated
        EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));

        log.clear();
        for (int id = 1; id <= 3; ++id)
            list.Add(new Tracked(&log, id));
    } // the destructor deletes the rest the same way
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
}

TEST(PointerList, DeleteAtClosesTheGap) {
    std::vector<int> log;
    PointerList<Tracked> list;
    for (int id = 1; id <= 4; ++id)
        list.Add(new Tracked(&log, id));
    // Deleting index 1 destroys id 2 and moves the later elements down. Indices 7 and -1 lie
    // outside the list and do nothing.
    list.DeleteAt(1);
    list.DeleteAt(7);
    list.DeleteAt(-1);
    EXPECT_EQ(log, (std::vector<int>{2}));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0)->id, 1);
    EXPECT_EQ(list.Get(1)->id, 3);
    EXPECT_EQ(list.Get(2)->id, 4);
}

TEST(PointerList, ReferringListDeletesNothing) {
    std::vector<int> log;
    Tracked kept(&log, 9);
    {
        // A referring list deletes nothing, even an object added twice, whether through DeleteAt,
        // DeleteAll or its destructor.
        PointerList<Tracked> list(ListOwnership::Referring);
        list.Add(&kept);
        list.Add(&kept);
        list.DeleteAt(0);
        list.DeleteAll();
    }
    EXPECT_TRUE(log.empty());
}

} // namespace
