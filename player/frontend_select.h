// Which frontend a run uses: headless when asked, else the window.
#pragma once

#include <memory>
#include <string>

#include "frontend/frontend.h"
#include "player/options.h"

namespace player {

// Null with a message in `error` when the frontend cannot be made (no window
// frontend in this build, no display, no memory for the surface).
std::unique_ptr<tt_frontend::Frontend> selectFrontend(const Options& options, std::string& error);

}  // namespace player
