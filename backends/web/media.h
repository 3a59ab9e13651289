// The browser's media as the program calls them (implemented in media.js).
#pragma once

extern "C" {
int tt_media_gl_open();
void tt_media_gl_size(int* widthAndHeight);
int tt_media_texture_new();
void tt_media_texture_free(int id);
void tt_media_texture_pixels(int id, int width, int height, const unsigned char* rgba);
int tt_media_texture_image(int id, const char* path);
// Colours as 0xRRGGBBAA.
int tt_media_texture_text(int id, const char* fontPath, int pixels, const char* text, int wrapWidth,
                          int largestSide, int* widthAndHeight, int outline, unsigned outlineRgba,
                          unsigned fillRgba, int rightToLeft);
int tt_media_decoded();
void tt_media_await_files(int waiting);
// `same`: this whole frame's drawing is byte for byte the one on screen.
int tt_media_submit(const void* vertices, int vertexCount, const unsigned short* indices, int indexCount,
                    const int* commands, int commandCount, int force, int same);
int tt_media_screenshot(const char* path);

int tt_media_audio_open();
int tt_media_audio_play(int id, const char* path, int loop, float volume);
void tt_media_audio_stop(int id);
void tt_media_audio_stop_all();
void tt_media_audio_pause_all();
void tt_media_audio_resume_all();
}
