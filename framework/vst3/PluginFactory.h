#pragma once
// The module's one class factory: describes the vendor and the one plug-in class and creates plug-in objects.
// One static object for the life of the process; its reference count never deletes it.

#include "platform/Types.h"
#include "platform/vst3/Vst3Interfaces.h"

#include <atomic>

class IEffectVST3;

class PluginFactory : public vst3::IPluginFactory3 {
public:
    // The class ID F2AEE70D-00DE-4F4E-6B7A-714377766D43 in Linux byte order; its last eight bytes are the
    // maker code and the unique code ("kzqCwvmC").
    static constexpr vst3::Uid kClassId = vst3::MakeUid(0xF2AEE70D, 0x00DE4F4E, 0x6B7A7143, 0x77766D43);
    static constexpr const char* kVendor = "Corvane";
    // No web or mail address is published for the maker yet: hosts show empty fields rather than made-up ones.
    static constexpr const char* kUrl = "";
    static constexpr const char* kEmail = "";
    static constexpr const char* kClassName = "Corvane Loudness Meter";
    static constexpr const char* kSubCategories = "Fx|Analyzer";
    static constexpr const char* kVersion = "1.0.3";
    static constexpr const char* kSdkVersion = "VST 3.6.6";

    // The factory, created on first use; every call adds a reference.
    static PluginFactory* Get();

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override;
    int32_t countClasses() override { return 1; }
    vst3::tresult getClassInfo(int32_t index, vst3::PClassInfo* info) override;
    vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override;
    vst3::tresult getClassInfo2(int32_t index, vst3::PClassInfo2* info) override;
    vst3::tresult getClassInfoUnicode(int32_t index, vst3::PClassInfoW* info) override;
    vst3::tresult setHostContext(vst3::FUnknown* context) override;

    // The factory's and the class's descriptions, each built once.
    static const vst3::PFactoryInfo& FactoryInfo();
    static const vst3::PClassInfo2& ClassInfo();

private:
    PluginFactory() = default;

    std::atomic<uint32_t> refCount_{0};
};

// Constructs a plug-in object under the process-wide creation lock; null when construction failed.
IEffectVST3* NewPluginInstance();
// The create function of the factory's class: a new object's IAudioProcessor interface (null without one).
vst3::FUnknown* CreateProcessorInstance(void* context);

// The module's handle, kept by ModuleEntry for the plug-in's editor window (before that: the module that
// holds the binding).
platform::ModuleHandle EffectModuleHandle();
void KeepEffectModuleHandle(platform::ModuleHandle module);
