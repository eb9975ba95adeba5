// The installed data folder, as the installer recorded it in the machine's registry.
#include "saver/windows/installed.h"

#include <windows.h>
#include <string.h>

bool InstalledDataFolder(char* folder, size_t size) {
    if (size < 2) return false;
    HKEY key;
    // The 64-bit view, where a 64-bit installer writes, whichever program asks.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Galaxies", 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, length = (DWORD)(size - 1);
    LONG status = RegQueryValueExA(key, "InstallFolder", NULL, &type, (BYTE*)folder, &length);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // A stored string need not end with its NUL.
    folder[length] = '\0';
    size_t end = strlen(folder);
    while (end > 0 && (folder[end - 1] == '\\' || folder[end - 1] == '/')) folder[--end] = '\0';
    return end > 0;
}
