/*
 * Implements the module's single class factory and the functions around plug-in creation. The host
 * gets the one static PluginFactory through Get, reads the vendor and class descriptions from
 * FactoryInfo and ClassInfo (each built once on first use), and calls createInstance. That call
 * goes through CreateProcessorInstance and NewPluginInstance, which builds the effect under a
 * process-wide lock. The module handle stored by KeepEffectModuleHandle is shared through an
 * atomic and read back by EffectModuleHandle.
 */
#include "framework/vst3/PluginFactory.h"

#include "framework/RecursiveLock.h"
#include "framework/vst3/EffectInstance.h"
#include "framework/vst3/IEffectVST3.h"
#include "framework/vst3/Vst3Text.h"
#include "platform/System.h"

#include <cstring>

using namespace vst3;

namespace {
// Set by KeepEffectModuleHandle and read by EffectModuleHandle; it stays null until the first
// store.
std::atomic<platform::ModuleHandle> sModuleHandle{nullptr};

// Lives until the process ends, so late creations during shutdown still find it.
RecursiveLock& CreationLock() {
    static RecursiveLock* lock = new RecursiveLock();
    return *lock;
}
} // namespace

PluginFactory* PluginFactory::Get() {
    // Built on the first call; C++ makes that first initialisation thread-safe. The count starts
    // at 0, so after the first Get it is 1.
    static PluginFactory factory;
    factory.addRef();
    return &factory;
}

tresult PluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!iid)
        return kInvalidArgument;
    // All four interface IDs are answered with the same IPluginFactory3 pointer.
    if (FUnknown::iid.Matches(iid) || IPluginFactory::iid.Matches(iid) || IPluginFactory2::iid.Matches(iid) ||
        IPluginFactory3::iid.Matches(iid)) {
        *obj = static_cast<IPluginFactory3*>(this);
        addRef();
        return kResultOk;
    }
    return kNoInterface;
}

uint32_t PluginFactory::addRef() {
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t PluginFactory::release() {
    // The factory is static: it is never deleted, and its count never falls below zero.
    uint32_t count = refCount_.load(std::memory_order_relaxed);
    // A failed compare_exchange_weak, including a spurious one, reloads count, and the loop tries
    // again. At 0 the loop stops without storing, so the count never wraps around to the maximum
    // value.
    while (count > 0 && !refCount_.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
        ;
    return count > 0 ? count - 1 : 0;
}

const PFactoryInfo& PluginFactory::FactoryInfo() {
    // The lambda runs once. CopyField cuts each text to fit its field and NUL-terminates it.
    static const PFactoryInfo info = [] {
        PFactoryInfo i{};
        vst3text::CopyField(i.vendor, sizeof i.vendor, kVendor);
        vst3text::CopyField(i.url, sizeof i.url, kUrl);
        vst3text::CopyField(i.email, sizeof i.email, kEmail);
        i.flags = kFactoryUnicode;
        return i;
    }();
    return info;
}

const PClassInfo2& PluginFactory::ClassInfo() {
    static const PClassInfo2 info = [] {
        PClassInfo2 i{};
        std::memcpy(i.cid, kClassId.bytes, sizeof i.cid);
        i.cardinality = kManyInstances;
        vst3text::CopyField(i.category, sizeof i.category, kVstAudioEffectClass);
        vst3text::CopyField(i.name, sizeof i.name, kClassName);
        i.classFlags = kSimpleModeSupported;
        vst3text::CopyField(i.subCategories, sizeof i.subCategories, kSubCategories);
        vst3text::CopyField(i.version, sizeof i.version, kVersion);
        vst3text::CopyField(i.sdkVersion, sizeof i.sdkVersion, kSdkVersion);
        return i;
    }();
    return info;
}

tresult PluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info)
        return kInvalidArgument;
    *info = FactoryInfo();
    return kResultOk;
}

tresult PluginFactory::getClassInfo(int32_t index, PClassInfo* info) {
    // The factory has one class, at index 0.
    if (!info || index != 0)
        return kInvalidArgument;
    // Only the fields PClassInfo has are copied. The memcpy sizes come from the smaller struct, so
    // each of its fields must be no larger than the PClassInfo2 field it copies.
    const PClassInfo2& full = ClassInfo();
    *info = PClassInfo{};
    std::memcpy(info->cid, full.cid, sizeof info->cid);
    info->cardinality = full.cardinality;
    std::memcpy(info->category, full.category, sizeof info->category);
    std::memcpy(info->name, full.name, sizeof info->name);
    return kResultOk;
}

tresult PluginFactory::getClassInfo2(int32_t index, PClassInfo2* info) {
    if (!info || index != 0)
        return kInvalidArgument;
    *info = ClassInfo();
    return kResultOk;
}

tresult PluginFactory::getClassInfoUnicode(int32_t index, PClassInfoW* info) {
    if (!info || index != 0)
        return kInvalidArgument;
    // The 8-bit text fields are widened character by character. Category and subCategories stay
    // 8-bit byte copies.
    const PClassInfo2& full = ClassInfo();
    *info = PClassInfoW{};
    std::memcpy(info->cid, full.cid, sizeof info->cid);
    info->cardinality = full.cardinality;
    std::memcpy(info->category, full.category, sizeof info->category);
    vst3text::Widen(info->name, 64, full.name);
    info->classFlags = full.classFlags;
    std::memcpy(info->subCategories, full.subCategories, sizeof info->subCategories);
    vst3text::Widen(info->vendor, 64, full.vendor);
    vst3text::Widen(info->version, 64, full.version);
    vst3text::Widen(info->sdkVersion, 64, full.sdkVersion);
    return kResultOk;
}

// The host context is ignored, and the call always reports success.
tresult PluginFactory::setHostContext(FUnknown*) {
    return kResultOk;
}

tresult PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    if (!kClassId.Matches(cid))
        return kNoInterface;
    // Null here means construction threw inside NewPluginInstance. The host sees that as
    // kOutOfMemory.
    FUnknown* created = CreateProcessorInstance(nullptr);
    if (!created)
        return kOutOfMemory;
    // A successful query adds the reference that goes to the host. The creation reference is
    // dropped next, whatever the query returned.
    const tresult result = created->queryInterface(iid, obj);
    // The host keeps only the reference the query added.
    created->release();
    if (result != kResultOk) {
        *obj = nullptr;
        // Any failed query is reported as kNoInterface, not as the object's own result code.
        return kNoInterface;
    }
    return kResultOk;
}

IEffectVST3* NewPluginInstance() {
    RecursiveLockGuard guard(&CreationLock());
    // No exception leaves creation. Any throw becomes a null result.
    try {
        return CreateEffectInstance();
    } catch (...) {
        return nullptr;
    }
}

FUnknown* CreateProcessorInstance(void*) {
    IEffectVST3* effect = NewPluginInstance();
    return effect ? static_cast<IAudioProcessor*>(effect) : nullptr;
}

platform::ModuleHandle EffectModuleHandle() {
    platform::ModuleHandle module = sModuleHandle.load();
    // Before ModuleEntry stores a handle, this falls back to the module that contains this
    // function's code.
    return module ? module : platform::ModuleOf(reinterpret_cast<const void*>(&EffectModuleHandle));
}

void KeepEffectModuleHandle(platform::ModuleHandle module) {
    sModuleHandle.store(module);
}
