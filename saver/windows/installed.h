// Where the Windows installer put the program: the folder that holds its Data\Star.bmp.
#pragma once
#include <stddef.h>

// Writes the folder named by HKEY_LOCAL_MACHINE\Software\Galaxies's InstallFolder into folder (size bytes,
// with its closing NUL, without a trailing backslash). False when the value is missing, not a string, empty or
// too long for folder.
bool InstalledDataFolder(char* folder, size_t size);
