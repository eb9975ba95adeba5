// One frame's GL calls as a compact array of words, read off the state that the frame's step left.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

#include "platform/gl.h"
#include "scene/scene.h"
#include "sim/sim.h"

// Each call is its op word followed by its arguments, one word each: floats by their bits,
// enums, names and bytes as unsigned integers.
enum FrameOp : uint32_t {
    kOpClear,         // mask
    kOpBindTexture,   // target, texture
    kOpColor4ub,      // red, green, blue, alpha
    kOpLoadIdentity,  //
    kOpTranslatef,    // x, y, z
    kOpRotatef,       // angle, x, y, z
    kOpCallList,      // list
};

static inline int FrameOpArgCount(uint32_t op) {
    static const int counts[] = {1, 2, 4, 0, 3, 4, 1};
    return op < sizeof(counts) / sizeof(counts[0]) ? counts[op] : -1;
}

static inline void PushFloat(std::vector<uint32_t>* words, float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    words->push_back(bits);
}

static inline float WordFloat(uint32_t word) {
    float value;
    memcpy(&value, &word, sizeof value);
    return value;
}

// The calls of the frame whose step has just run, provided that step started no new scenario:
// every star was drawn where it now stands, at the angle the view now has. The narrowed values are
// kept in float variables so that each is rounded once, exactly as the frame rounds it.
static inline void BuildFrameStream(const GalaxySim* sim, std::vector<uint32_t>* words) {
    words->clear();
    words->push_back(kOpClear);
    words->push_back(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    words->push_back(kOpBindTexture);
    words->push_back(GL_TEXTURE_2D);
    words->push_back(g_starTexture);
    const float angle = float(sim->viewAngle * 57.32);
    for (int32_t j = 0; j < sim->galaxyCount; ++j) {
        const Galaxy* galaxy = &sim->galaxies[j];
        words->push_back(kOpColor4ub);
        words->push_back(GLubyte(galaxy->red));
        words->push_back(GLubyte(galaxy->green));
        words->push_back(GLubyte(galaxy->blue));
        words->push_back(255);
        for (int32_t i = 0; i < galaxy->starCount; ++i) {
            const double* p = galaxy->stars[i].position;
            const float x = float(p[0]), y = float(p[1]), z = float(p[2]);
            words->push_back(kOpLoadIdentity);
            words->push_back(kOpTranslatef);
            PushFloat(words, 0.0f);
            PushFloat(words, 0.0f);
            PushFloat(words, g_zoom);
            words->push_back(kOpRotatef);
            PushFloat(words, angle);
            PushFloat(words, 0.0f);
            PushFloat(words, 1.0f);
            PushFloat(words, 0.0f);
            words->push_back(kOpTranslatef);
            PushFloat(words, x);
            PushFloat(words, y);
            PushFloat(words, z);
            words->push_back(kOpRotatef);
            PushFloat(words, angle);
            PushFloat(words, 0.0f);
            PushFloat(words, -1.0f);
            PushFloat(words, 0.0f);
            words->push_back(kOpCallList);
            words->push_back(g_starList);
        }
    }
}
