// The offscreen drawing target: an SDL surface of a fixed pixel size drawn by
// SDL's software renderer. Needs no display and no SDL video initialisation.
#pragma once

#include <SDL.h>

#include <string>

#include "sdl/render_device.h"

namespace tt_sdl {

class SoftwareRenderDevice : public SdlRenderDevice {
public:
    // On failure (no memory, a size of zero) valid() is false, error() says
    // why, and every call draws and decodes nothing.
    SoftwareRenderDevice(int width, int height);
    ~SoftwareRenderDevice() override;
    SoftwareRenderDevice(const SoftwareRenderDevice&) = delete;
    SoftwareRenderDevice& operator=(const SoftwareRenderDevice&) = delete;

    bool valid() const { return renderer() != nullptr; }
    const std::string& error() const { return error_; }
    SDL_Surface* surface() const { return surface_; }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* ownRenderer_ = nullptr;
    std::string error_;
};

}  // namespace tt_sdl
