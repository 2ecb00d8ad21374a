#pragma once

#include <stdexcept>
#include <string>

// A failure that ends loudness-measure with a message and a given exit status.
class MeasureError : public std::runtime_error {
public:
    static constexpr int kUnreadableFile = 2;
    static constexpr int kLayoutMismatch = 3;
    static constexpr int kUsage = 64;

    MeasureError(int exitStatus, const std::string& message)
        : std::runtime_error(message), exitStatus(exitStatus) {}

    int ExitStatus() const { return exitStatus; }

private:
    int exitStatus;
};
