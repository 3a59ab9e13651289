/*
 * Makes a surface, then a software renderer that draws into it, and hands the renderer to the base
 * class last, so a failed step leaves valid() false.
 */
#include "sdl/software_render_device.h"

namespace tt_sdl {

SoftwareRenderDevice::SoftwareRenderDevice(int width, int height) {
    if (width <= 0 || height <= 0) {
        error_ = "the drawing surface needs a positive size";
        return;
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        error_ = std::string("cannot make the drawing surface: ") + SDL_GetError();
        return;
    }
    ownRenderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!ownRenderer_) {
        error_ = std::string("cannot make the software renderer: ") + SDL_GetError();
        // Freed at once, so surface() is null whenever valid() is false.
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return;
    }
    setRenderer(ownRenderer_);
    setKeepsFrames(true);  // the surface holds each frame until the next
}

SoftwareRenderDevice::~SoftwareRenderDevice() {
    closeFonts();
    setRenderer(nullptr);  // textures still held elsewhere must not free theirs
    // The renderer goes before the surface, because it draws into the surface's pixels.
    if (ownRenderer_) SDL_DestroyRenderer(ownRenderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

}  // namespace tt_sdl
