#pragma once
// Initialisation files of "[section]" lines and "key=value" lines. Section and key names match without regard
// to letter case; writing keeps every other line of the file and replaces the file through a temporary one.

#include <cstddef>

namespace platform {

// Only a regular file of at most this many bytes is read (a settings file holds a few lines); anything else
// at the path (a larger file, a FIFO, a device, a folder) reads as no file and is never replaced by a write.
constexpr size_t kMaxProfileFileBytes = 256 * 1024;

// Copies the value (or the default when the file, section or key is missing) into the buffer, cut to size - 1
// characters and NUL-terminated; answers the number of characters copied.
size_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                               size_t size, const char* path);

// Sets the key (adding the section and key when missing); a null value removes the key. False when the file
// could not be written (the old file then stays as it was).
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);

} // namespace platform
