/*
 * Keeps the core's one State, built on first use with the edit and tooltip classes already
 * registered, and gives out its backend; when none was installed, TheBackend makes a headless one.
 */
#include "platform/Backend.h"

#include "platform/WindowData.h"

namespace platform {

namespace headless::detail {
std::unique_ptr<Backend> MakeBackend();
} // namespace headless::detail

namespace core {

State& TheState() {
    static State state = [] {
        State s;
        s.classes.push_back(
            {WindowClass{kEditClassName, 0, EditBoxProcedure, nullptr, CursorShape::Arrow}, true});
        s.classes.push_back(
            {WindowClass{kTooltipClassName, 0, TooltipProcedure, nullptr, CursorShape::Arrow}, true});
        return s;
    }();
    return state;
}

// The destructor body runs before the State's members are destroyed, so the backend's Shutdown
// comes while the windows still exist.
State::~State() {
    if (backend)
        backend->Shutdown();
}

Backend& TheBackend() {
    State& state = TheState();
    if (!state.backend)
        state.backend = headless::detail::MakeBackend();
    return *state.backend;
}

} // namespace core

void InstallBackend(std::unique_ptr<Backend> backend) {
    core::TheState().backend = std::move(backend);
}

Backend& CurrentBackend() {
    return core::TheBackend();
}

} // namespace platform
