#include "platform/PrivateProfile.h"

#include "platform/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace platform {

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const char* b) {
    return EqualsIgnoringAsciiCase(a, b);
}

// The section's name when the line is a section header.
std::optional<std::string> SectionName(const std::string& line) {
    const std::string trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[')
        return std::nullopt;
    const auto close = trimmed.find(']');
    if (close == std::string::npos)
        return std::nullopt;
    return Trim(trimmed.substr(1, close - 1));
}

// The key's name when the line is a key line.
std::optional<std::string> KeyName(const std::string& line) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    return Trim(line.substr(0, equals));
}

struct Lines {
    std::vector<std::string> lines;
    bool crlf = false;
};

// Missing: no file at the path. Unusable: something is there that is not a settings file (not a regular file,
// or larger than kMaxProfileFileBytes), or it could not be read.
enum class ReadResult { Read, Missing, Unusable };

// Only a regular file is read, and only up to the bound: a FIFO would block, a device or a huge file would be
// read until memory ran out. The file is opened without blocking, so that a FIFO is seen for what it is.
ReadResult ReadLines(const char* path, Lines& out) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unusable;
    struct stat status {};
    bool usable = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                  status.st_size <= static_cast<off_t>(kMaxProfileFileBytes);
    // One byte beyond the bound shows a file that grew past it since fstat.
    std::string text(usable ? kMaxProfileFileBytes + 1 : 0, '\0');
    size_t length = 0;
    while (usable && length < text.size()) {
        const ssize_t count = read(fd, text.data() + length, text.size() - length);
        if (count == 0)
            break;
        if (count < 0 && errno != EINTR)
            usable = false;
        else if (count > 0)
            length += static_cast<size_t>(count);
    }
    usable = usable && length <= kMaxProfileFileBytes;
    close(fd);
    if (!usable)
        return ReadResult::Unusable;
    text.resize(length);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            out.crlf = true;
        }
        out.lines.push_back(line);
    }
    return ReadResult::Read;
}

// Writes the text to a new file and makes sure it reached the disk; a file that could not be written whole
// is removed again.
bool WriteFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fflush(file) == 0 && written;
    written = fsync(fileno(file)) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written)
        std::remove(path.c_str());
    return written;
}

// Finds the section's header line and the line after its last line.
bool FindSection(const std::vector<std::string>& lines, const char* section, size_t& header, size_t& end) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i]);
        if (!name || !SameName(*name, section))
            continue;
        header = i;
        end = i + 1;
        while (end < lines.size() && !SectionName(lines[end]))
            ++end;
        return true;
    }
    return false;
}

std::optional<size_t> FindKey(const std::vector<std::string>& lines, size_t from, size_t to,
                              const char* key) {
    for (size_t i = from; i < to; ++i) {
        const auto name = KeyName(lines[i]);
        if (name && SameName(*name, key))
            return i;
    }
    return std::nullopt;
}

} // namespace

size_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                               size_t size, const char* path) {
    if (!buffer || size == 0)
        return 0;
    std::string value = defaultValue ? Trim(defaultValue) : std::string();
    Lines file;
    size_t header = 0;
    size_t end = 0;
    if (section && key && path && ReadLines(path, file) == ReadResult::Read &&
        FindSection(file.lines, section, header, end)) {
        if (const auto line = FindKey(file.lines, header + 1, end, key)) {
            const std::string& text = file.lines[*line];
            value = Trim(text.substr(text.find('=') + 1));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
        }
    }
    const size_t count = std::min(value.size(), size - 1);
    std::copy_n(value.begin(), count, buffer);
    buffer[count] = '\0';
    return count;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path) {
    if (!section || !key || !path)
        return false;
    Lines file;
    // Whatever is at the path and cannot be read as a settings file is not replaced: a file's other keys
    // would be lost, and a FIFO or a link is the user's.
    if (ReadLines(path, file) == ReadResult::Unusable)
        return false;
    std::vector<std::string>& lines = file.lines;
    size_t header = 0;
    size_t end = 0;
    const std::string entry = std::string(key) + "=" + (value ? value : "");
    if (FindSection(lines, section, header, end)) {
        const auto line = FindKey(lines, header + 1, end, key);
        if (line && value)
            lines[*line] = *KeyName(lines[*line]) + "=" + value;
        else if (line)
            lines.erase(lines.begin() + static_cast<long>(*line));
        else if (value) {
            // After the section's last non-blank line.
            size_t at = end;
            while (at > header + 1 && Trim(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + static_cast<long>(at), entry);
        }
    } else if (value) {
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    }

    const char* newline = file.crlf ? "\r\n" : "\n";
    std::string text;
    for (const std::string& line : lines)
        text += line + newline;
    // A link to the settings file stays a link: the file it leads to is replaced, beside which the temporary
    // file is made, so that the rename stays within its file system.
    std::string target = path;
    if (char* resolved = realpath(path, nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    const std::string temporary = target + ".tmp" + std::to_string(getpid());
    if (!WriteFile(temporary, text))
        return false;
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform
