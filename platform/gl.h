// OpenGL 1.1 and GLU, with what the Windows headers need included first.
#pragma once

#ifdef _WIN32
#include "platform/win32.h"
#endif
#include <GL/gl.h>
#include <GL/glu.h>
