// The live layout editor's generated layout header: building, writing and reading back.
#include "framework/ClassicLocale.h"
#include "framework/IEffectBase.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/LiveEditor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

namespace {

// The first entry is kHeaderFirstLine; WriteHeaderFile and LoadHeaderFile use that line to
// recognise a file this editor generated. GenerateHeader ends each entry with "\n", which opens
// the class and the SetDefaultViewLayout body that later steps fill in.
const char* const kHead[] = {
    LiveEditor::kHeaderFirstLine,
    "// Layout of the plug-in's controls, written by the live layout editor.",
    "",
    "#ifndef _LIVEEDITLAYOUT_",
    "#define _LIVEEDITLAYOUT_",
    "",
    "#include <vector>",
    "#include \"IGraphics.h\" ",
    "#include \"IEffectGUIResize.h\" ",
    "",
    "class LiveEditLayout ",
    "{ ",
    "public: ",
    "\tLiveEditLayout() {} ",
    " ",
    "\t~LiveEditLayout() {} ",
    " ",
    "\tvoid SetDefaultViewLayout(IGraphics* pGraphics) ",
    "\t{ ",
};

// Appends one formatted piece, cut to the piece limit. A cut piece keeps its line break, so that a long
// comment never swallows the code line after it.
__attribute__((format(printf, 2, 3))) void AppendPiece(std::string& text, const char* format, ...) {
    // Holds kMaxPieceLength characters plus the terminator. vsnprintf cuts longer output at that
    // size and still terminates it.
    char piece[LiveEditor::kMaxPieceLength + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole output would have had, so a value above the limit
    // shows that the piece was cut.
    const int length = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (length < 0) {
        return;
    }
    if (length > LiveEditor::kMaxPieceLength) {
        // The first va_list has already been consumed by vsnprintf, so formatting the whole text
        // again needs a freshly started list.
        va_list again;
        va_start(again, format);
        std::string whole(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(whole.data(), whole.size(), format, again);
        va_end(again);
        // If the whole output ended in "\n", the last kept character becomes "\n". A result of
        // kMaxPieceLength + 10 characters ending in a line break keeps kMaxPieceLength - 1
        // characters plus the break.
        if (whole[static_cast<std::size_t>(length) - 1] == '\n') {
            piece[LiveEditor::kMaxPieceLength - 1] = '\n';
        }
    }
    text += piece;
}

std::string Hyphens(int count) {
    return std::string(static_cast<std::size_t>(count), '-');
}

// A pixel value in base units: trunc((v + 0.4999) / scale), held within the int32 range.
int32_t ToBaseUnits(int32_t value, double scale) {
    // Multiplying by 1 / scale and truncating: 201 at scale 2 gives trunc(100.74995) = 100, and
    // 203 gives 101.
    const double base = std::trunc((value + 0.4999) * (1.0 / scale));
    const double low = std::numeric_limits<int32_t>::min();
    const double high = std::numeric_limits<int32_t>::max();
    // Clamping before the cast keeps an out-of-range double, which a huge value over a tiny scale
    // can produce, from reaching an int32_t conversion.
    return static_cast<int32_t>(base < low ? low : base > high ? high : base);
}

IRECT ToBaseUnits(const IRECT& r, double scale) {
    return {ToBaseUnits(r.L, scale), ToBaseUnits(r.T, scale), ToBaseUnits(r.R, scale),
            ToBaseUnits(r.B, scale)};
}

// Line ends of any platform read alike.
void StripCarriageReturns(std::string& line) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
}

// The file's text, read up to the byte cap: every line ended by "\n" (a last line without a line break gains
// one), carriage returns dropped. False when the file cannot be opened or read.
bool ReadLines(const char* path, std::string& text, std::size_t maxBytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        return false;
    }
    // Only maxBytes are read; anything beyond is ignored, and a line cut by the cap is still
    // closed with "\n". The text is appended to, so callers pass an empty string.
    std::string bytes(maxBytes, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(maxBytes));
    // A short read sets only eofbit and failbit, so only badbit counts as a read failure. An empty
    // file yields empty text and true.
    if (file.bad()) {
        return false;
    }
    // gcount is the number of bytes actually read, so the buffer shrinks to the real file size.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = bytes.find('\n', begin);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(begin, end - begin);
        StripCarriageReturns(line);
        text += line;
        text += '\n';
        begin = end + 1;
    }
    return true;
}
} // namespace

// Rebuilds the whole header text and hands it to WriteHeaderFile. Without a GUI-resizing layer it
// writes per-control hide, rectangle and layer-order calls. With one it records every control's
// layout in the layer for viewMode, rebuilds that mode's section and emits the sections of all
// view modes. A null editor does nothing, and a null plug counts as no resizing layer.
void LiveEditor::GenerateHeader(IEffectBase* plug, IGraphics* editor, double scale, int32_t viewMode,
                                bool rectsAsTheyStand) {
    if (!editor) {
        return;
    }
    IEffectGUIResize* resize = plug ? plug->GUIResize() : nullptr;
    // A NaN, infinite, zero or negative scale would make ToBaseUnits divide into garbage, so it
    // falls back to 1.
    if (!std::isfinite(scale) || scale <= 0.0) {
        scale = 1.0;
    }
    ClassicLocaleScope classic;

    // 1. The head.
    std::string text;
    for (const char* line : kHead) {
        text += line;
        text += '\n';
    }
    const auto attached = static_cast<int32_t>(attachOrder_.size());
    // Only the first n attached controls are written. With a resizing layer, its kControlCount
    // controls are taken off the count; for example 12 attached and 3 layer controls give n = 9.
    // The clamp keeps n at 0 when fewer are attached.
    int32_t n = attached - (resize ? IEffectGUIResize::kControlCount : 0);
    if (n < 0) {
        n = 0;
    }

    // 2. Without a GUI-resizing layer: hidden flags and rectangles as they stand.
    if (!resize) {
        // The generated code first stores every control pointer in originalPointers, which the
        // ReplaceControl lines emitted in step 4 index by attach position.
        text += "\t    // Backup original control pointers\n\t\tfor (int i = 0; i < "
                "pGraphics->GetNControls(); i++) "
                "\n\t\t\toriginalPointers.push_back(pGraphics->GetControl(i));\n\n\t    // ";
        text += Hyphens(68) + "\n\n";
        // Starts at 1, so the control at attach index 0 gets no hide or rectangle lines.
        // Rectangles are written in pixels as they stand.
        for (int32_t i = 1; i < n; ++i) {
            const IControl* control = attachOrder_[static_cast<std::size_t>(i)];
            const IRECT& draw = control->GetDrawRECT();
            const IRECT& target = control->GetTargetRECT();
            AppendPiece(text, "        // %s %i\n", TypeName(control).c_str(), i);
            AppendPiece(text, "\t\tpGraphics->GetControl(%i)->Hide(", i);
            text += control->IsHidden() ? "true" : "false";
            text += "); \n";
            AppendPiece(text, "\t\tpGraphics->GetControl(%i)->SetDrawRECT(IRECT(%i, %i, %i, %i)); \n", i,
                        draw.L, draw.T, draw.R, draw.B);
            AppendPiece(text, "\t\tpGraphics->GetControl(%i)->SetTargetRECT(IRECT(%i, %i, %i, %i)); \n", i,
                        target.L, target.T, target.R, target.B);
            text += "\n";
        }
        text += "\t    // " + Hyphens(68) + "\n\n\t    // Reordering control layers\n";
    }

    // 3. The present order.
    currentOrder_.clear();
    // A copy of the editor's present layer order; IndexOfControl finds each control's layer in it,
    // here and in step 6.
    for (int32_t i = 0; i < editor->GetNControls(); ++i) {
        currentOrder_.push_back(editor->GetControl(i));
    }

    // 4.
    if (!resize) {
        // For attach index i, the generated line puts the i-th original control at the layer it
        // holds now, so the header reproduces the present stacking.
        for (int32_t i = 0; i < n; ++i) {
            AppendPiece(text, "\t\tpGraphics->ReplaceControl(%i, originalPointers[%i]); \n",
                        IndexOfControl(attachOrder_[static_cast<std::size_t>(i)], currentOrder_), i);
        }
    }

    // 5.
    text += "\t}\n\n";
    text += "\tvoid SetGUIResizeLayout(IGraphics* pGraphics, IEffectGUIResize* pGUIResize)\n\t{\n";

    // 6. With a GUI-resizing layer: the view mode's section, and its layout table on the way.
    if (resize) {
        // One section per view mode, at least one even when ViewModeCount reports zero. This also
        // shrinks the list when the count has dropped.
        headerSections_.resize(static_cast<std::size_t>(std::max(1, resize->ViewModeCount())));
        // An out-of-range viewMode still updates the resizing layer below, but its rebuilt section
        // is thrown away.
        const bool haveSection = viewMode >= 0 && viewMode < static_cast<int32_t>(headerSections_.size());
        std::string section;
        int32_t deletedBefore = 0;
        for (int32_t i = 0; i < n; ++i) {
            IControl* control = attachOrder_[static_cast<std::size_t>(i)];
            // Unless rectsAsTheyStand, rectangles are converted from GUI pixels to base units at
            // the given scale.
            const IRECT draw =
                rectsAsTheyStand ? control->GetDrawRECT() : ToBaseUnits(control->GetDrawRECT(), scale);
            const IRECT target =
                rectsAsTheyStand ? control->GetTargetRECT() : ToBaseUnits(control->GetTargetRECT(), scale);
            const int32_t position = IndexOfControl(control, currentOrder_);
            // Every control, deleted ones included, is recorded in the resizing layer with its
            // attach index and present layer; only the text leaves deleted controls out.
            resize->LiveEditSetLayout(viewMode, i, position, draw, target, control->IsHidden());
            if (IsDeleted(control)) {
                ++deletedBefore;
                continue;
            }
            // The written layer drops by one for each deleted_ entry at or below it, and the
            // written index by the deleted controls met so far. Position 7 with deleted_ {2, 9} is
            // written as 6, and attach index 5 after one deleted control is written as 4.
            int32_t adjusted = position;
            for (int32_t entry : deleted_) {
                if (entry <= position) {
                    --adjusted;
                }
            }
            AppendPiece(section, "        // %s %i\n", TypeName(control).c_str(), i - deletedBefore);
            AppendPiece(
                section,
                "\t\tpGUIResize->LiveEditSetLayout(%i, %i, %i, IRECT(%i, %i, %i, %i), IRECT(%i, %i, %i, %i)",
                viewMode, i - deletedBefore, adjusted, draw.L, draw.T, draw.R, draw.B, target.L, target.T,
                target.R, target.B);
            section += control->IsHidden() ? ", true);\n" : ", false);\n";
        }
        if (haveSection) {
            headerSections_[static_cast<std::size_t>(viewMode)] = section;
        }
        // Sections of other view modes come from earlier passes or from LoadHeaderFile. The
        // markers must keep the "(m)" form that LoadHeaderFile searches for.
        for (std::size_t m = 0; m < headerSections_.size(); ++m) {
            text += "\n";
            AppendPiece(text, "\t\t// View Mode: (%i) ", static_cast<int>(m));
            text += Hyphens(96) + "\n";
            text += headerSections_[m];
            AppendPiece(text, "\t\t// End (%i) ", static_cast<int>(m));
            text += Hyphens(103) + "\n";
            text += "\n";
        }
    }

    // 7. The tail.
    text += "    }\n\n";
    // originalPointers is the member that the generated SetDefaultViewLayout fills.
    text += "private:\n\tstd::vector <IControl*> originalPointers;\n";
    text += "};\n #endif";
    // The result is not checked; a failed write leaves lastWrittenText_ as it was, so the next
    // pass writes again.
    WriteHeaderFile(text);
}

// Replaces the header in one step by writing a temporary file and renaming it over the old one.
// Returns true when the text is on disk, including when nothing needed writing. A missing file is
// always written, even if the text matches the last write.
bool LiveEditor::WriteHeaderFile(const std::string& text) {
    const bool exists = access(kHeaderFileName, F_OK) == 0;
    // Every pass rebuilds the text; the file changes only when the text did.
    if (exists && text == lastWrittenText_) {
        return true;
    }
    // Only a file this editor generated may be replaced. Its first line (carriage returns dropped) is read
    // only as far as it can still be the head, and no further than the reading cap, so a foreign file without
    // line breaks is never read whole.
    if (exists) {
        std::ifstream existing(kHeaderFileName, std::ios::binary);
        if (!existing.is_open()) {
            return false;
        }
        // At most headLength + 1 kept characters are collected, which is one more than needed to
        // tell a longer line from the head.
        const std::size_t headLength = std::char_traits<char>::length(kHeaderFirstLine);
        std::string first;
        char c = 0;
        for (std::size_t raw = 0;
             raw < kMaxHeaderFileBytes && first.size() <= headLength && existing.get(c) && c != '\n'; ++raw) {
            if (c != '\r') {
                first += c;
            }
        }
        // A read error, or a first line that differs from kHeaderFirstLine, leaves the file
        // untouched and reports failure.
        if (existing.bad() || first != kHeaderFirstLine) {
            return false;
        }
    }
    // mkstemp replaces the trailing XXXXXX in place. The name is relative, so the temporary file
    // is created in the working directory.
    char temporary[] = "LiveEditLayout.h.XXXXXX";
    const int descriptor = mkstemp(temporary);
    if (descriptor < 0) {
        return false;
    }
    // mkstemp creates the file readable by the owner only; a header is an ordinary source file.
    fchmod(descriptor, 0644);
    std::size_t written = 0;
    // write may write fewer bytes than asked, so the loop continues from where it stopped. An
    // error or a zero-byte write ends the loop, and the size check below then fails.
    while (written < text.size()) {
        const ssize_t count = write(descriptor, text.data() + written, text.size() - written);
        if (count <= 0) {
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    const bool complete = written == text.size() && fsync(descriptor) == 0;
    // rename runs only after a complete, synced and closed write, so the old header stays whole if
    // any step fails. On failure the temporary file is removed.
    if (close(descriptor) != 0 || !complete || std::rename(temporary, kHeaderFileName) != 0) {
        unlink(temporary);
        return false;
    }
    lastWrittenText_ = text;
    return true;
}

// Reads the sections of a generated header back into headerSections_, so a later GenerateHeader
// keeps the view modes it does not rebuild. A missing, unreadable or foreign file leaves the
// sections as they are.
void LiveEditor::LoadHeaderFile() {
    std::string text;
    if (!ReadLines(kHeaderFileName, text, kMaxHeaderFileBytes)) {
        return;
    }
    // Only a generated file counts.
    if (text.compare(0, std::string(kHeaderFirstLine).size() + 1, std::string(kHeaderFirstLine) + "\n") !=
        0) {
        return;
    }
    // The section list only grows here, so entries for view modes beyond viewModeCount_ remain.
    if (headerSections_.size() < static_cast<std::size_t>(viewModeCount_)) {
        headerSections_.resize(static_cast<std::size_t>(viewModeCount_));
    }
    for (int32_t m = 0; m < viewModeCount_; ++m) {
        char startMarker[64];
        char endMarker[64];
        // The closing parenthesis keeps "(1)" from matching "(10)".
        std::snprintf(startMarker, sizeof startMarker, "\t\t// View Mode: (%i)", m);
        std::snprintf(endMarker, sizeof endMarker, "\t\t// End (%i)", m);
        const std::size_t start = text.find(startMarker);
        if (start == std::string::npos) {
            continue;
        }
        // A section's text runs from the first line starting with eight spaces and "// class"
        // after its start marker up to its end marker. A mode without such a line before its end
        // marker keeps its stored section.
        const std::size_t first = text.find("        // class", start);
        const std::size_t end = text.find(endMarker);
        if (first != std::string::npos && end != std::string::npos && first < end) {
            headerSections_[static_cast<std::size_t>(m)] = text.substr(first, end - first);
        }
    }
}
