// Every argument that scenario generation can pass to sin, cos and exp, from the 32768 results of RandomInt.
#pragma once

#include <stddef.h>

#include <vector>

enum { kRandomResults = 32768 };

// UnitRandom() for the result k: k times the double nearest 1/32767.
static inline double UnitOf(int k) { return double(k) * (1.0 / 32767); }

// The angles: UnitRandom() * 6.283185307.
static inline double AngleOf(int k) { return UnitOf(k) * 6.283185307; }

// The exponents ((UnitRandom() * R) / R) * -2.0 for the radius result k and the disc radii
// R = UnitRandom() * 0.1 + 0.15 of every radius result j = 0, step, 2 step, ...; each distinct value once,
// appended to `out`. Returns how many pairs (k, j) were visited.
static inline long ExpArgumentsOf(int k, int step, std::vector<double>* out) {
    size_t first = out->size();
    long visited = 0;
    for (int j = 0; j < kRandomResults; j += step, ++visited) {
        double radius = UnitOf(j) * 0.1 + 0.15;
        double x = ((UnitOf(k) * radius) / radius) * -2.0;
        bool seen = false;
        for (size_t i = first; i < out->size() && !seen; ++i) seen = (*out)[i] == x;
        if (!seen) out->push_back(x);
    }
    return visited;
}
