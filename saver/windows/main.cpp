// galaxies.scr's entry point: Windows' verbs, the folder of its star picture, and its clock and failures.
#include <windows.h>
#include <string.h>
#include <time.h>

#include "saver/saver.h"
#include "saver/seed.h"
#include "saver/windows/installed.h"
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

static bool HasStar(const char* folder) {
    char path[MAX_PATH + 16];
    if (strlen(folder) + sizeof("\\Data\\Star.bmp") > sizeof(path)) return false;
    strcpy(path, folder);
    strcat(path, "\\Data\\Star.bmp");
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows starts a saver from System32 or by its 8.3 name, in any working folder, and the loader reads
// Data\Star.bmp from the working folder: the saver goes to the folder beside itself that has it (an unpacked
// zip's), else to the installed one. With neither, it stays where it is, and the loader's failure is the one
// it reports.
static void EnterStarFolder() {
    char folder[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(NULL, folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        folder[length] = '\0';
        char* slash = strrchr(folder, '\\');
        if (slash) {
            *slash = '\0';
            if (HasStar(folder) && SetCurrentDirectoryA(folder)) return;
        }
    }
    if (InstalledDataFolder(folder, sizeof folder) && HasStar(folder)) SetCurrentDirectoryA(folder);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    SaverOptions options = DefaultSaverOptions();
    if (!ParseWindowsSaverLine(commandLine, &options)) return 1;
    if (options.mode == kSaverPassword) return 0;
    if (options.mode == kSaverSettings) return RunSettingsDialog((HWND)options.window);
    LoadSaverSettings(&options);
    EnterStarFolder();
    return RunSaver(&options, SaverSeed((uint32_t)time(NULL), (uint32_t)GetCurrentProcessId()));
}
