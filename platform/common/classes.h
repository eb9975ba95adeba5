// The stand-ins' window classes, module handle and stock icon and cursor, the same on every platform.
#pragma once

#include <string>

#include "platform/win32.h"

struct ClassRecord {
    std::string name;
    HINSTANCE instance;
    WNDPROC proc;
    UINT style;
};

// The class registered under that name for that instance, or null.
const ClassRecord* FindClassRecord(LPCSTR name, HINSTANCE instance);

// Whether a window of the class is left: as on Windows, such a class cannot go.
bool HasWindowOfClass(const std::string& name, HINSTANCE instance);
