// galaxies.scr's entry point: Windows' verbs, the folder of its star picture, and its clock and failures.
#include <windows.h>
#include <string.h>
#include <time.h>

#include "saver/saver.h"
#include "saver/seed.h"
#include "saver/windows/settings.h"

int64_t SaverClock() {
    LARGE_INTEGER frequency, count;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    return (int64_t)(count.QuadPart / frequency.QuadPart * 1000000 +
                     count.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
}

void ReportSaverFailure(SaverMode mode, const char* text) {
    // A preview draws in another program's window: a box there would wait for nobody.
    if (mode == kSaverPreview) return;
    MessageBoxA(NULL, text, "ERROR", MB_OK | MB_ICONEXCLAMATION);
}

// Windows starts a saver from System32 or by its 8.3 name, in any working folder: the loader's relative
// Data\Star.bmp is found beside the .scr itself.
static void EnterOwnFolder() {
    char path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    path[length] = '\0';
    char* slash = strrchr(path, '\\');
    if (!slash) return;
    *slash = '\0';
    SetCurrentDirectoryA(path);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    SaverOptions options = DefaultSaverOptions();
    if (!ParseWindowsSaverLine(commandLine, &options)) return 1;
    if (options.mode == kSaverPassword) return 0;
    if (options.mode == kSaverSettings) return RunSettingsDialog((HWND)options.window);
    LoadSaverSettings(&options);
    EnterOwnFolder();
    return RunSaver(&options, SaverSeed((uint32_t)time(NULL), (uint32_t)GetCurrentProcessId()));
}
