// The correctly rounded functions by name, for the tests and tools that check them.
#pragma once

enum RoundedFunction { kSin, kCos, kExp };

static inline const char* RoundedFunctionName(RoundedFunction f) {
    return f == kSin ? "sin" : f == kCos ? "cos" : "exp";
}
