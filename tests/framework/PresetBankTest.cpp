/*
 * Tests how a plug-in's preset bank is filled, serialised and read back. The fixture stores two of
 * three presets: for each, it sets the one parameter, makes the slot current with RecallPreset and
 * names it with ModifyCurrentPreset. The tests cover FillEmptyPresets, a byte-exact round trip
 * through SerializePresets and UnserializePresets, and a hand-built bank with empty names. They
 * also check that a bank cut short is refused without changing names, flags or the parameter.
 */
#include "framework/IEffectBase.h"
#include "framework/StateChunk.h"
#include "tests/framework/TestEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Three presets over one parameter in [0, 10]: 0 stored with 1, 1 never stored, 2 stored with 3.
struct BankFixture : ::testing::Test {
    TestEffect effect{1, "2-2", 3};
    void SetUp() override {
        effect.ParameterAt(0)->DefineDouble("Level", 0.0, 0.0, 10.0, 1.0);
        Store(2, 3.0, "Loud");
        // Preset 0 is stored last, so it is the current preset when each test starts, and loading
        // a bank recalls it.
        Store(0, 1.0, "Quiet");
    }
    void Store(int32_t index, double value, const char* name) {
        effect.ParameterAt(0)->Set(value);
        ASSERT_TRUE(effect.RecallPreset(index));
        effect.ModifyCurrentPreset(name);
    }
};

TEST_F(BankFixture, FillEmptyPresetsNamesOnlyNeverStoredOnes) {
    effect.ParameterAt(0)->Set(7.0);
    effect.FillEmptyPresets(5);
    EXPECT_STREQ(effect.PresetAt(0)->name, "Quiet");
    EXPECT_STREQ(effect.PresetAt(1)->name, "Empty");
    EXPECT_TRUE(effect.PresetAt(1)->initialised);
    double stored = 0.0;
    // Get returns the position after what it read: one double from position 0 ends at 8.
    EXPECT_EQ(effect.PresetAt(1)->state.Get(&stored, 0), 8);
    EXPECT_EQ(stored, 7.0);
    EXPECT_STREQ(effect.PresetAt(2)->name, "Loud");
}

TEST_F(BankFixture, BankRoundTripRestoresNamesFlagsStatesAndTheCurrentPreset) {
    StateChunk bank;
    ASSERT_TRUE(effect.SerializePresets(&bank));
    // "Quiet", stored, 1.0 | "empty", never stored | "Loud", stored, 3.0
    EXPECT_EQ(bank.Size(), (4 + 5 + 1 + 8) + (4 + 5 + 1) + (4 + 4 + 1 + 8));

    TestEffect other{1, "2-2", 3};
    // A default of 9.0 differs from every stored value, so reading 1.0 below shows that preset 0
    // was recalled.
    other.ParameterAt(0)->DefineDouble("Level", 9.0, 0.0, 10.0, 1.0);
    // The result is the position after the bank, here the whole chunk.
    EXPECT_EQ(other.UnserializePresets(&bank, 0), bank.Size());
    EXPECT_STREQ(other.PresetAt(0)->name, "Quiet");
    EXPECT_STREQ(other.PresetAt(2)->name, "Loud");
    EXPECT_FALSE(other.PresetAt(1)->initialised);
    EXPECT_EQ(other.ParameterAt(0)->Value(), 1.0); // current preset 0 recalled
    StateChunk again;
    ASSERT_TRUE(other.SerializePresets(&again));
    ASSERT_EQ(again.Size(), bank.Size());
    // The same size is not enough; the loaded bank must re-serialise to the same bytes.
    EXPECT_EQ(std::memcmp(again.Data(), bank.Data(), static_cast<size_t>(bank.Size())), 0);
}

// Appends one bank entry: name length, name, stored byte and, when stored, the one parameter value.
void AppendPreset(StateChunk& bank, const std::string& name, bool stored, double value) {
    bank.Put(static_cast<int32_t>(name.size()));
    // The name bytes are copied at the returned offset, and the one extra zeroed byte at the end
    // becomes the stored flag. For "Name", stored, the entry is 4 + 4 + 1 + 8 = 17 bytes.
    const int32_t at = bank.ResizeZeroFilled(bank.Size() + static_cast<int32_t>(name.size()) + 1);
    std::memcpy(bank.Data() + at, name.data(), name.size());
    bank.Data()[bank.Size() - 1] = stored ? 1 : 0;
    if (stored)
        bank.Put(value);
}

TEST_F(BankFixture, EmptyNameAfterANamedPreset) {
    StateChunk bank;
    AppendPreset(bank, "Name", true, 5.0);
    // Preset 1 must read back as an empty string, not keep any of preset 0's "Name".
    AppendPreset(bank, "", true, 6.0);
    AppendPreset(bank, "", false, 0.0);
    EXPECT_EQ(effect.UnserializePresets(&bank, 0), bank.Size());
    EXPECT_STREQ(effect.PresetAt(0)->name, "Name");
    EXPECT_STREQ(effect.PresetAt(1)->name, "");
    EXPECT_STREQ(effect.PresetAt(2)->name, "");
    EXPECT_FALSE(effect.PresetAt(2)->initialised);
    // The parameter takes 5.0 from preset 0, the preset the fixture left current.
    EXPECT_EQ(effect.ParameterAt(0)->Value(), 5.0);
}

// A refused bank changes nothing: neither a preset read before the cut nor the state that loading the
// presets' states gave the plug-in on the way.
TEST_F(BankFixture, BankCutShortChangesNothing) {
    StateChunk bank;
    ASSERT_TRUE(effect.SerializePresets(&bank));
    // The third preset, "Loud", takes the last 4 + 4 + 1 + 8 = 17 bytes. Cutting 10 drops its
    // double, its flag and its final name byte, ending inside the name; cutting 4 leaves half its
    // double.
    const struct {
        const char* where;
        int32_t cut;
    } cuts[] = {{"into the third preset's name", 10}, {"into the third preset's state", 4}};
    for (const auto& c : cuts) {
        TestEffect other{1, "2-2", 3};
        other.ParameterAt(0)->DefineDouble("Level", 0.0, 0.0, 10.0, 1.0);
        other.ParameterAt(0)->Set(4.0);
        // Preset 0 gets a name of its own, so a refused load that had already copied "Quiet" would
        // show.
        std::snprintf(other.PresetAt(0)->name, PresetSlot::nameSize, "%s", "Kept");
        StateChunk cutShort;
        cutShort.PutBytes(bank.Data(), bank.Size() - c.cut);
        EXPECT_EQ(other.UnserializePresets(&cutShort, 0), -1) << c.where;
        EXPECT_STREQ(other.PresetAt(0)->name, "Kept") << c.where;
        EXPECT_FALSE(other.PresetAt(0)->initialised) << c.where;
        // Preset 2 keeps the name a never-stored slot starts with.
        EXPECT_STREQ(other.PresetAt(2)->name, "empty") << c.where;
        EXPECT_EQ(other.ParameterAt(0)->Value(), 4.0) << c.where;
    }
}

} // namespace
