// The generated layout header: its text (against golden files), its indices with deleted controls, its
// units, writing it safely and reading it back; and the undo history's limits.
#include "tests/framework/graphics/LiveEditHeaderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string GoldenPath(const char* name) {
    return std::string(LIVE_EDIT_GOLDEN_DIR) + "/" + name + "/LiveEditLayout.h";
}

// Compares the generated file with the golden one; with CORVANE_UPDATE_GOLDEN set, rewrites the golden.
void ExpectGolden(const std::string& generated, const char* name) {
    const std::string path = GoldenPath(name);
    if (std::getenv("CORVANE_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << generated;
    }
    EXPECT_EQ(generated, TemporaryWorkingDirectory::ReadFile(path)) << path;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class LayoutHeader : public ::testing::Test, public LayoutHeaderFixture {};

TEST_F(LayoutHeader, WithoutAResizingLayerTheDefaultViewIsFilledAndMatchesTheGoldenFile) {
    Build(false);
    EditPlainLayout(*this);
    Generate();
    const std::string text = folder.ReadHeader();
    ExpectGolden(text, "plain");
    EXPECT_NE(
        text.find(
            "\tvoid SetGUIResizeLayout(IGraphics* pGraphics, IEffectGUIResize* pGUIResize)\n\t{\n    }\n"),
        std::string::npos);
    EXPECT_EQ(text.find("LiveEditSetLayout"), std::string::npos);
}

TEST_F(LayoutHeader, WithAResizingLayerEachViewModeHasItsSectionAndMatchesTheGoldenFile) {
    Build(true);
    Pass();
    EditResizableLayout(*this);
    const std::string text = folder.ReadHeader();
    ExpectGolden(text, "resizable");
    EXPECT_EQ(text.find("originalPointers.push_back"), std::string::npos);
    // The layer's tables follow: view mode 1 layers control 3 at position 4 and hides it.
    const ViewModeLayout& second = resize->Layout(1);
    EXPECT_EQ(second.layerOrder.at(3), second.controls.at(4));
    EXPECT_EQ(second.hidden.at(3).Get(), 1);
    EXPECT_EQ(second.targetRects.at(2), (IDoubleRECT{330, 140, 410, 170}));
    EXPECT_EQ(resize->Layout(0).drawRects.at(1), (IDoubleRECT{120, 110, 220, 160}));
}

TEST_F(LayoutHeader, DeletedControlsAreLeftOutAndTheOthersTakeTheirFutureIndices) {
    std::vector<ProbeSpec> probes;
    for (int i = 0; i < 9; ++i) {
        probes.push_back({{10 * i, 500, 10 * i + 8, 508}, {10 * i, 500, 10 * i + 8, 508}});
    }
    Build(true, probes);
    Pass();
    Generate();
    // Nothing deleted: indices are attach indices and positions list positions.
    EXPECT_NE(
        folder.ReadHeader().find("        // class LayoutProbe 8\n\t\tpGUIResize->LiveEditSetLayout(0, 8, 8, "
                                 "IRECT(70, 500, 78, 508), IRECT(70, 500, 78, 508), false);\n"),
        std::string::npos);

    ChooseOn(3, "Delete Control !!!");
    ChooseOn(7, "Delete Control !!!");
    EXPECT_EQ(live->Deleted(), (std::vector<int32_t>{3, 7}));
    const std::string text = folder.ReadHeader();
    EXPECT_NE(text.find("        // class LayoutProbe 6\n\t\tpGUIResize->LiveEditSetLayout(0, 6, 6, "
                        "IRECT(70, 500, 78, 508), IRECT(70, 500, 78, 508), false);\n"),
              std::string::npos);
    EXPECT_NE(text.find("LiveEditSetLayout(0, 2, 2, IRECT(10, 500"), std::string::npos);
    EXPECT_NE(text.find("LiveEditSetLayout(0, 3, 3, IRECT(30, 500"), std::string::npos);
    EXPECT_EQ(text.find("IRECT(20, 500"), std::string::npos);
    EXPECT_EQ(text.find("IRECT(60, 500"), std::string::npos);
    EXPECT_EQ(text.find("LiveEditSetLayout(0, 8,"), std::string::npos);
    // Both controls are hidden in the other view mode too, and its section was written.
    EXPECT_EQ(resize->Layout(1).hidden.at(7).Get(), 1);
    EXPECT_NE(text.find("LiveEditSetLayout(1, 6, 6, IRECT(70, 500"), std::string::npos);
}

TEST_F(LayoutHeader, RectanglesAreWrittenInBaseUnitsOfAUsableScale) {
    struct Case {
        double scale;
        IRECT expected;
    };
    const Case cases[] = {
        {2.0, {5, 10, 55, 30}},
        {1.0, {11, 20, 111, 60}},
        {0.0, {11, 20, 111, 60}}, // a scale that is not positive or not finite counts as 1
        {-2.0, {11, 20, 111, 60}},
        {std::numeric_limits<double>::quiet_NaN(), {11, 20, 111, 60}},
        {std::numeric_limits<double>::infinity(), {11, 20, 111, 60}},
        {1e-300,
         {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
          std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}},
    };
    Build(true);
    Pass();
    Probe(1)->SetDrawRECT({11, 20, 111, 60});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        Generate(c.scale, 0);
        char expected[128];
        std::snprintf(expected, sizeof expected, "LiveEditSetLayout(0, 1, 1, IRECT(%d, %d, %d, %d)",
                      c.expected.L, c.expected.T, c.expected.R, c.expected.B);
        EXPECT_NE(folder.ReadHeader().find(expected), std::string::npos) << expected;
    }
}

// A control whose class name alone is longer than a formatted piece may be.
class LayoutProbeWhoseClassNameIsLongerThanAnyFormattedPieceOfTheGeneratedHeaderMayBeSoThatItsCommentLineIsCut
    : public LayoutProbe {
public:
    using LayoutProbe::LayoutProbe;
};

TEST_F(LayoutHeader, ACutCommentKeepsItsLineBreakSoTheCodeAfterItStays) {
    plug = std::make_unique<ResizeTestEffect>(ApiKind::Vst2);
    editor = new ScriptedEditor(plug.get());
    editor->AttachControl(new LayoutBackground(plug.get(), {0, 0, 935, 575}));
    editor->AttachControl(
        new LayoutProbeWhoseClassNameIsLongerThanAnyFormattedPieceOfTheGeneratedHeaderMayBeSoThatItsCommentLineIsCut(
            plug.get(), {1, 2, 3, 4}, {1, 2, 3, 4}, -1, nullptr, "long"));
    plug->AttachEditor(editor);
    live = plug->GetLiveEditor();
    Generate();
    const std::string text = folder.ReadHeader();
    const std::size_t name = text.find("LayoutProbeWhoseClassName");
    ASSERT_NE(name, std::string::npos);
    const std::size_t comment = text.rfind('\n', name) + 1;
    EXPECT_EQ(text.compare(comment, 16, "        // class"), 0);
    const std::size_t lineEnd = text.find('\n', comment);
    EXPECT_EQ(lineEnd - comment, static_cast<std::size_t>(LiveEditor::kMaxPieceLength - 1));
    EXPECT_EQ(text.compare(lineEnd + 1, 25, "\t\tpGraphics->GetControl(1"), 0);
}

TEST_F(LayoutHeader, SectionsAreReadBackWhateverTheLineEnds) {
    Build(true);
    Pass();
    EditResizableLayout(*this);
    const std::vector<std::string> written = live->HeaderSections();
    ASSERT_EQ(written.size(), 2u);
    ASSERT_FALSE(written[1].empty());
    folder.WriteHeader(Replaced(folder.ReadHeader(), "\n", "\r\n"));

    Build(true);
    Pass();
    EXPECT_EQ(live->HeaderSections(), written);
    // The file is rewritten only from the edited view mode: view mode 1's section comes back unchanged.
    Generate(1.0, 0);
    EXPECT_NE(folder.ReadHeader().find("\t\t// View Mode: (1) ---"), std::string::npos);
    EXPECT_NE(folder.ReadHeader().find(written[1]), std::string::npos);
    EXPECT_EQ(folder.ReadHeader().find('\r'), std::string::npos);
}

TEST_F(LayoutHeader, AMissingOrEmptySectionLeavesItsViewModeEmptyWithoutBorrowingText) {
    Build(true);
    Pass();
    EditResizableLayout(*this);
    const std::string full = folder.ReadHeader();
    const std::vector<std::string> written = live->HeaderSections();
    const std::size_t start1 = full.find("\n\t\t// View Mode: (1)");
    const std::size_t end1 = full.find("\n", full.find("\t\t// End (1)"));
    const std::size_t start0 = full.find("\n", full.find("\t\t// View Mode: (0)")) + 1;
    const std::size_t end0 = full.find("\t\t// End (0)");
    ASSERT_TRUE(start1 != std::string::npos && end1 != std::string::npos && start0 < end0);

    // Section 1 missing: it stays empty, and the next write has an empty section between its markers.
    folder.WriteHeader(full.substr(0, start1) + full.substr(end1));
    Build(true);
    Pass();
    EXPECT_EQ(live->HeaderSections(), (std::vector<std::string>{written[0], ""}));
    Generate(1.0, 0);
    const std::string rewritten = folder.ReadHeader();
    const std::size_t marker = rewritten.find("\t\t// View Mode: (1)");
    ASSERT_NE(marker, std::string::npos);
    EXPECT_EQ(rewritten.compare(rewritten.find('\n', marker) + 1, 12, "\t\t// End (1)"), 0);

    // Section 0 empty, section 1 filled: nothing of section 1 or of the tail enters section 0.
    folder.WriteHeader(full.substr(0, start0) + full.substr(end0));
    Build(true);
    Pass();
    EXPECT_EQ(live->HeaderSections(), (std::vector<std::string>{"", written[1]}));
}

TEST_F(LayoutHeader, AForeignOrUnreadableFileIsNeitherReadNorReplaced) {
    Build(true);
    Pass();
    EditResizableLayout(*this);
    const std::string generated = folder.ReadHeader();

    // A file of the same name that this editor did not write, even with the markers in it.
    const std::string foreign = "// my own layout\n" + generated.substr(generated.find('\n') + 1);
    folder.WriteHeader(foreign);
    Build(true);
    Pass();
    EXPECT_EQ(live->HeaderSections(), (std::vector<std::string>{"", ""}));
    Generate(1.0, 0);
    EXPECT_EQ(folder.ReadHeader(), foreign);

    // Something that cannot be read as a file.
    std::filesystem::remove(folder.Header());
    std::filesystem::create_directory(folder.Header());
    Build(true);
    Pass();
    Generate(1.0, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Header()));
    // No temporary file is left behind either.
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{LiveEditor::kHeaderFileName}));

    // A file without a line break that never ends: neither is read further than the cap or the head.
    std::filesystem::remove(folder.Header());
    std::filesystem::create_symlink("/dev/zero", folder.Header());
    Build(true);
    Pass();
    EXPECT_EQ(live->HeaderSections(), (std::vector<std::string>{"", ""}));
    Generate(1.0, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Header()));
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{LiveEditor::kHeaderFileName}));

    // A generated file is replaced through a temporary file that is renamed into place.
    std::filesystem::remove(folder.Header());
    folder.WriteHeader(generated);
    Generate(1.0, 0);
    EXPECT_NE(folder.ReadHeader(), generated);
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{LiveEditor::kHeaderFileName}));
}

TEST_F(LayoutHeader, ReadingStopsAtTheSizeCap) {
    Build(true);
    Pass();
    EditResizableLayout(*this);
    const std::string generated = folder.ReadHeader();
    const std::size_t head = generated.find('\n') + 1;
    // The sections start beyond the cap: nothing is read.
    const std::string padding(LiveEditor::kMaxHeaderFileBytes, '/');
    folder.WriteHeader(generated.substr(0, head) + padding + "\n" + generated.substr(head));
    Build(true);
    Pass();
    EXPECT_EQ(live->HeaderSections(), (std::vector<std::string>{"", ""}));
}

TEST_F(LayoutHeader, TheLayoutSetterIgnoresWhatLiesOutsideItsTables) {
    Build(true);
    const int32_t rows = static_cast<int32_t>(resize->Layout(0).controls.size());
    const ViewModeLayout before = resize->Layout(0);
    const ViewModeLayout beforeSecond = resize->Layout(1);
    const int32_t calls[][3] = {{-1, 1, 1}, {2, 1, 1}, {0, -1, 1}, {0, rows, 1}, {0, 1, -1}, {0, 1, rows}};
    for (const auto& call : calls) {
        resize->LiveEditSetLayout(call[0], call[1], call[2], {1, 2, 3, 4}, {5, 6, 7, 8}, true);
    }
    EXPECT_EQ(resize->Layout(0).drawRects, before.drawRects);
    EXPECT_EQ(resize->Layout(0).layerOrder, before.layerOrder);
    EXPECT_EQ(resize->Layout(1).drawRects, beforeSecond.drawRects);

    resize->LiveEditSetLayout(1, 1, 2, {1, 2, 3, 4}, {5, 6, 7, 8}, true);
    EXPECT_EQ(resize->Layout(1).drawRects.at(1), (IDoubleRECT{1, 2, 3, 4}));
    EXPECT_EQ(resize->Layout(1).targetRects.at(1), (IDoubleRECT{5, 6, 7, 8}));
    EXPECT_EQ(resize->Layout(1).layerOrder.at(1), resize->Layout(1).controls.at(2));
    EXPECT_EQ(resize->Layout(1).hidden.at(1).Get(), 1);
}

TEST_F(LayoutHeader, TheHistoryIsCappedAndRedoRestoresOnlyTakenSnapshots) {
    Build(false);
    Pass();
    for (std::size_t i = 0; i < LiveEditor::kMaxUndoSnapshots + 40; ++i) {
        live->PushUndo(plug.get(), editor);
    }
    ASSERT_EQ(live->UndoStacks().size(), 1u);
    EXPECT_EQ(live->UndoStacks()[0].snapshots.size(), LiveEditor::kMaxUndoSnapshots);
    EXPECT_EQ(live->UndoStacks()[0].position, static_cast<int32_t>(LiveEditor::kMaxUndoSnapshots) - 1);

    // No latest state was ever saved: after an undo, redo has nothing to return to and changes nothing.
    Build(false);
    Pass();
    live->PushUndo(plug.get(), editor);
    Probe(1)->SetDrawRECT({1, 2, 3, 4});
    live->Undo(plug.get(), editor);
    EXPECT_EQ(Probe(1)->GetDrawRECT(), (IRECT{100, 100, 200, 150}));
    Probe(1)->SetDrawRECT({5, 6, 7, 8});
    live->Redo(plug.get(), editor);
    EXPECT_EQ(Probe(1)->GetDrawRECT(), (IRECT{5, 6, 7, 8}));
}

TEST_F(LayoutHeader, DeletingTheEditorForgetsTheRecordedLayout) {
    Build(false);
    EXPECT_EQ(live->AttachOrder().size(), 5u);
    live->PushUndo(plug.get(), editor);
    plug->DeleteEditor();
    EXPECT_TRUE(live->AttachOrder().empty());
    EXPECT_TRUE(live->AttachDrawRects().empty());
    EXPECT_TRUE(live->UndoStacks().empty());
}

} // namespace
