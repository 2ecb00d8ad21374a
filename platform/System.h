#pragma once
// Modules, well-known folders and directories.

#include "platform/Types.h"

#include <string>

namespace platform {

constexpr char kPathSeparator = '/';

// The module (executable or shared library) that holds the address.
ModuleHandle ModuleOf(const void* address);
// The module's file path; null: the process's executable. False when it cannot be read.
bool GetModuleFileName(ModuleHandle module, std::string& path);

enum class KnownFolder {
    Desktop,
    Documents,
    LocalAppData,  // the user's application data
    CommonAppData, // application data of all users
};
// The folder's path without a trailing separator; empty when the system cannot give it.
std::string GetKnownFolder(KnownFolder folder);

// Creates one directory; false when it exists already or cannot be made.
bool CreateDirectory(const char* path);

// The id of the running process.
unsigned CurrentProcessId();

} // namespace platform
