/*
 * Recording doubles for the editor tests. Each host service, window service and control event
 * appends a short text entry to an event log, so a test compares lists of strings. The plug-in
 * writes to its own log; the editor and controls write through a log pointer that the test hands
 * them. The popup and text-entry doubles also keep their inputs and the popup answers with a
 * preset choice.
 */
#include "EditorTestDoubles.h"

#include "platform/Raster.h"

#include <cstdio>

// "%g" keeps at most six significant digits and drops trailing zeros, so 0.5 logs as "0.5" and
// 0.123456789 as "0.123457".
std::string FormatValue(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

namespace {
// Two inputs and two outputs, one preset, and as many parameters as asked.
EffectConfig PlugConfig(ApiKind api, int32_t parameterCount) {
    EffectConfig config;
    config.parameterCount = parameterCount;
    config.channelIO = "2-2";
    config.presetCount = 1;
    config.effectName = "Test";
    config.apiKind = api;
    return config;
}

// Only this variable's address is used, as a non-null pointer for the resize layer.
char gGUIResizeMarker;
} // namespace

RecordingPlug::RecordingPlug(ApiKind api, int32_t parameterCount)
    : IEffectBase(PlugConfig(api, parameterCount)) {
    // Each parameter is defined over 0 to 1 with default 0 and step 0.01.
    for (int32_t i = 0; i < parameterCount; ++i) {
        ParameterAt(i)->DefineDouble("Param", 0.0, 0.0, 1.0, 0.01);
    }
}

RecordingPlug::~RecordingPlug() {
    // An attached editor goes before the plug-in; delete it here unless the base already did.
    IGraphics* editor = Editor();
    DeleteEditor();
    // Editor() still returning the same pointer after DeleteEditor means the base left the editor
    // attached, so it is deleted here only in that case.
    if (editor && Editor() == editor) {
        delete editor;
    }
}

void RecordingPlug::OpenHostContextMenu(int32_t param, int32_t x, int32_t y) {
    log.push_back("context " + std::to_string(param) + " " + std::to_string(x) + " " + std::to_string(y));
}

void RecordingPlug::BeginParameterEdit(int32_t index) {
    log.push_back("begin " + std::to_string(index));
}

void RecordingPlug::PerformParameterEdit(int32_t index, double normalised) {
    log.push_back("perform " + std::to_string(index) + " " + FormatValue(normalised));
}

void RecordingPlug::EndParameterEdit(int32_t index) {
    log.push_back("end " + std::to_string(index));
}

void RecordingPlug::RequestEditorResize(int32_t width, int32_t height) {
    log.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
}

void RecordingPlug::PretendGUIResize() {
    SetGUIResize(reinterpret_cast<IEffectGUIResize*>(&gGUIResizeMarker));
}

RecordingGraphics::RecordingGraphics(IEffectBase* plug, EventLog* eventLog)
    : IGraphics(plug), log(eventLog) {}

// The entry holds the rectangle as "copy L T R B"; returning copyResult lets a test make the copy
// fail.
bool RecordingGraphics::CopyToScreen(IRECT* rect) {
    log->push_back("copy " + std::to_string(rect->L) + " " + std::to_string(rect->T) + " " +
                   std::to_string(rect->R) + " " + std::to_string(rect->B));
    return copyResult;
}

// A choosePopupItem of -1 or one past the last item returns nullptr and leaves menu.chosenItem as
// it was; otherwise the menu itself comes back with that index set.
IMenu* RecordingGraphics::ShowPopupMenu(IMenu& menu, IRECT* rect) {
    mMouseCapture = -1;
    mMouseX = -1;
    mMouseY = -1;
    log->push_back("popup");
    lastPromptRect = *rect;
    lastMenuItems.clear();
    for (int32_t i = 0; i < menu.NItems(); ++i) {
        lastMenuItems.push_back(std::string(menu.GetItem(i)->text.Get()) + "/" +
                                std::to_string(menu.GetItem(i)->flags));
    }
    if (choosePopupItem < 0 || choosePopupItem >= menu.NItems()) {
        return nullptr;
    }
    menu.chosenItem = choosePopupItem;
    return &menu;
}

// The text is copied into a std::string, so it has to be a non-null C string.
void RecordingGraphics::ShowTextEntry(IControl*, ITextStyle*, IRECT* rect, const char* text, IParameter*) {
    log->push_back("text entry");
    lastPromptRect = *rect;
    lastEntryText = text;
}

// No image resources exist here, so every load yields null.
std::unique_ptr<Raster_MemBitmap> RecordingGraphics::LoadPNGResource(int32_t, const char*) {
    return nullptr;
}

RecordingControl::RecordingControl(IEffectBase* plug, const IRECT& rect, int32_t paramIdx, EventLog* eventLog,
                                   std::string controlName)
    : IControl(plug, rect, paramIdx, IBlend{}), log(eventLog), name(std::move(controlName)) {}

// The entry shows in the log when and in what order the editor frees its controls.
RecordingControl::~RecordingControl() {
    log->push_back("delete " + name);
}

// drawnValue keeps the value seen at the last draw, so a test can tell a later change apart from
// one already painted.
bool RecordingControl::Draw(IGraphics*) {
    ++draws;
    drawnValue = GetValue();
    log->push_back("draw " + name);
    return true;
}

// The popup, if set, opens before the base handler runs; the control's draw rect is its placement.
void RecordingControl::OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) {
    log->push_back("down " + name);
    if (popupEditor) {
        IMenu menu;
        menu.AddItem("item");
        popupEditor->ShowPopupMenu(menu, &mDrawRect);
    }
    IControl::OnMouseDown(x, y, mouse);
}

void RecordingControl::OnMouseUp(int32_t, int32_t, IMouseState*) {
    log->push_back("up " + name);
}

void RecordingControl::OnMouseDoubleClick(int32_t x, int32_t y, IMouseState* mouse) {
    log->push_back("dblclick " + name);
    IControl::OnMouseDoubleClick(x, y, mouse);
}

void RecordingControl::OnMouseWheel(int32_t, int32_t, IMouseState*, int32_t notches) {
    log->push_back("wheel " + name + " " + std::to_string(notches));
}

// keyHandled lets a test choose what the editor gets back for the key.
bool RecordingControl::OnKeyDown(int32_t, int32_t, KeyCode key) {
    log->push_back("key " + name + " " + std::to_string(key));
    return keyHandled;
}

void RecordingControl::OnMouseOver(int32_t, int32_t, IMouseState*) {
    log->push_back("over " + name);
}

void RecordingControl::OnMouseLeave() {
    log->push_back("leave " + name);
}
