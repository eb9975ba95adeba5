// The scene: the star texture, the sprite list, the fixed GL state, the projection, the bitmap loader and
// the drawing of each frame.
#pragma once

#include <stdint.h>

struct RgbImage {
    int32_t width;
    int32_t height;
    unsigned char* pixels;  // width * height RGB triples, packed rows, bottom row first
};

// Half the edge of the star sprite square.
extern const float g_starHalfSize;

RgbImage* LoadBitmapIfPresent(const char* name);
RgbImage* LoadDibFile(const char* name);
int LoadStarTexture();
void ResizeScene(int32_t width, int32_t height);
// The same for a part of the window whose bottom left corner is (x, y): a monitor's share of a saver's popup.
void ResizeScenePart(int32_t x, int32_t y, int32_t width, int32_t height);
int SetupScene();

// Camera offset along z, changed by the zoom keys and read for every star.
extern float g_zoom;

// Names in the current GL context, made by the scene set-up and used by every frame.
extern unsigned int g_starTexture;
extern unsigned int g_starList;

// One frame: clears, binds the star texture and runs StepAndDrawGalaxies. Always true.
bool DrawFrame();
// One step of the simulation, each galaxy's stars drawn in its colour as soon as they have moved.
void StepAndDrawGalaxies();
// Draws every star where the last step left it, at its camera angle, without stepping: the same frame again,
// in another viewport.
void DrawGalaxiesAgain();
