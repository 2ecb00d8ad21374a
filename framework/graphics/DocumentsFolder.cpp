/*
 * Finds the user's documents folder. It first reads XDG_DOCUMENTS_DIR from the user-dirs file,
 * expanding $HOME and accepting only absolute paths. Only when that yields nothing does it ask the
 * editor.
 */
#include "framework/graphics/DocumentsFolder.h"

#include "framework/GrowableString.h"
#include "framework/graphics/IGraphics.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// An unset variable reads as an empty string, which the callers take as unknown.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The value of XDG_DOCUMENTS_DIR in the user-dirs file: "$HOME/relative" or "/absolute", in double quotes.
std::string XdgDocumentsFolder() {
    const std::string home = Environment("HOME");
    std::string config = Environment("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME comes first; with neither it nor HOME set there is no file to read.
    if (config.empty()) {
        if (home.empty()) {
            return {};
        }
        config = home + "/.config";
    }
    // A missing file leaves the stream failed, so the loop never runs and the result stays empty.
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        // Leading spaces and tabs are skipped; blank lines and lines for other keys are ignored.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(start + key.size());
        const std::size_t end = value.find_last_not_of(" \t\r");
        value = end == std::string::npos ? std::string() : value.substr(0, end + 1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
            continue;
        }
        value = value.substr(1, value.size() - 2);
        // "$HOME/Docs/" with HOME=/home/u becomes /home/u/Docs once the trailing slash is trimmed
        // below.
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) {
                continue;
            }
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;
        }
        // Trailing slashes are dropped, but a lone "/" is kept.
        while (value.size() > 1 && value.back() == '/') {
            value.pop_back();
        }
        found = value; // the last assignment counts, as when the shell reads the file
    }
    return found;
}

} // namespace

void UserDocumentsFolder(IGraphics* editor, GrowableString& folder) {
    const std::string xdg = XdgDocumentsFolder();
    if (!xdg.empty()) {
        folder.Set(xdg.c_str());
        return;
    }
    editor->GetDocumentsFolder(folder);
}
