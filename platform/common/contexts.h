// The stand-ins' pixel format and rendering contexts, the same on every platform: one format is offered, RGBA,
// and each backend keeps its own record behind an HGLRC.
#pragma once

#include "platform/common/windows.h"

struct BackendContext;

const int kPlatformPixelFormat = 1;
