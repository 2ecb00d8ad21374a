/*
 * Starts the foreign-parent helper program as a child process with pipes on its standard input and
 * output, and takes its first line, "<top-level> <parent>", as the two window ids. After that the
 * helper is driven in lines: "size W H" is answered by "done". The destructor closes the helper's
 * input so that it can end, and kills it only if it is still running after about five seconds.
 * Every answer is read through ReadLine, which gives up after kAnswerTimeoutMs.
 */
#include "ForeignParentWindow.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace {

constexpr int kAnswerTimeoutMs = 10000;

} // namespace

ForeignParentWindow::ForeignParentWindow(int width, int height, int top) {
    int input[2];
    int output[2];
    if (pipe(input) != 0)
        return;
    if (pipe(output) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, output[1], STDOUT_FILENO);
    // Closing every descriptor from 3 up keeps the helper from holding copies of the other pipe
    // ends, so it sees end of input once toHelper_ is closed.
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    std::string program = CORVANE_X11_FOREIGN_PARENT;
    std::string arguments[] = {std::to_string(width), std::to_string(height), std::to_string(top)};
    char* argv[] = {program.data(), arguments[0].data(), arguments[1].data(), arguments[2].data(), nullptr};
    // When spawning fails pid_ is -1, no line is read and parent_ stays 0, so Parent() reports 0
    // and Resize refuses.
    if (posix_spawn(&pid_, program.c_str(), &files, nullptr, argv, environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    // The child's ends must be closed here too; a copy of output[1] left open in this process
    // would keep fromHelper_ from ever reaching end of file.
    close(input[0]);
    close(output[1]);
    toHelper_ = input[1];
    fromHelper_ = output[0];
    char line[64];
    unsigned topLevel = 0;
    unsigned parent = 0;
    if (pid_ > 0 && ReadLine(line, sizeof line) && std::sscanf(line, "%u %u", &topLevel, &parent) == 2) {
        topLevel_ = topLevel;
        parent_ = parent;
    }
}

ForeignParentWindow::~ForeignParentWindow() {
    // The helper ends at the end of its input; it is ended by force only when it does not.
    if (toHelper_ >= 0)
        close(toHelper_);
    if (pid_ > 0) {
        int status = 0;
        // Up to 500 tries at 10 ms each, about five seconds, before the final check.
        for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            usleep(10000);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    if (fromHelper_ >= 0)
        close(fromHelper_);
}

bool ForeignParentWindow::Resize(int width, int height) {
    if (!parent_)
        return false;
    const std::string command = "size " + std::to_string(width) + " " + std::to_string(height) + "\n";
    // A short write counts as failure, as does any answer other than exactly "done".
    if (write(toHelper_, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
        return false;
    char line[64];
    return ReadLine(line, sizeof line) && std::string(line) == "done\n";
}

bool ForeignParentWindow::ReadLine(char* line, size_t size) {
    size_t used = 0;
    // Reads one byte at a time so nothing past the newline is taken from the pipe, and stops one
    // byte early to leave room for the terminator.
    while (used + 1 < size) {
        pollfd entry{fromHelper_, POLLIN, 0};
        if (poll(&entry, 1, kAnswerTimeoutMs) <= 0 || read(fromHelper_, line + used, 1) != 1)
            return false;
        if (line[used++] == '\n')
            break;
    }
    line[used] = '\0';
    // A line cut off by the buffer, or ended by end of input, has no final newline and so fails.
    return used > 0 && line[used - 1] == '\n';
}
