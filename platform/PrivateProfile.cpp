#include "platform/PrivateProfile.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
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
    const std::string other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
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

bool ReadLines(const char* path, Lines& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            out.crlf = true;
        }
        out.lines.push_back(line);
    }
    return true;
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
    if (section && key && path && ReadLines(path, file) && FindSection(file.lines, section, header, end)) {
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
    ReadLines(path, file);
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

    const std::string temporary = std::string(path) + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        const char* newline = file.crlf ? "\r\n" : "\n";
        for (const std::string& line : lines)
            out << line << newline;
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform
