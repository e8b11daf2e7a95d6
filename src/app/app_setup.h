// What both ways of running share, and the two runs: the headless runner with
// sound, pictures and interface hooks plugged in, and the real window.
#pragma once

#include "platform/backend/headless/headless_app.h"

namespace vt {

// Routes the layers' own log hooks (audio, text) into the platform log.
void RouteLayerLogs();

// Headless: the mix into a WAV file or nowhere, sound events into the trace,
// interface hooks for the runner, offscreen pictures for `shot`.
void WireHeadless(HeadlessApp& app);

// The window backend (platform/backend/sdl/sdl_app.h) with the same layers
// wired; a script (no --headless) is wired as the headless run is.
// Returns the process exit status.
int RunWindow(const AppOptions& opt);

}  // namespace vt
