// Scene set-up: the star texture, the sprite list, the fixed GL state, the projection and the bitmap loader.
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
int SetupScene();
