// The star picture's folder: the one order of folders in which the saver's hack and galaxy-frames look.
#include "scene/star_folder.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// Tries folders in a fixed order for a readable Data/Star.bmp. FindInstalledStarFolder fills two
// buffers, the program's folder and the data folder derived from it, and FindStarFolder tests them
// after the working folder. The result may point into those buffers, so they must outlive it.
int HoldsStarPicture(const char* folder) {
    char path[4096];
    // snprintf gives the full length wanted, so a path that would be cut short counts as no
    // picture.
    if (!folder || !folder[0] || snprintf(path, sizeof path, "%s/Data/Star.bmp", folder) >= (int)sizeof path) {
        return 0;
    }
    // Asked, not opened: opening a named pipe put there would wait for a writer.
#ifdef _WIN32
    return _access(path, 4) == 0;
#else
    return access(path, R_OK) == 0;
#endif
}

const char* FindStarFolder(const char* programFolder, const char* installedFolder) {
    if (HoldsStarPicture(".")) {
        return ".";
    }
    if (HoldsStarPicture(programFolder)) {
        return programFolder;
    }
    if (HoldsStarPicture(installedFolder)) {
        return installedFolder;
    }
    return nullptr;
}

int ProgramFolder(char* folder, size_t size) {
#ifdef __linux__
    if (size < 2) {
        return 0;
    }
    // readlink adds no NUL; one byte is kept back for it.
    ssize_t length = readlink("/proc/self/exe", folder, size - 1);
    if (length <= 0) {
        return 0;
    }
    folder[length] = 0;
    // "/opt/games/tool" becomes "/opt/games", and "/tool" becomes "/".
    char* slash = strrchr(folder, '/');
    if (!slash) {
        return 0;
    }
    // A program at the top of the file system lives in "/".
    slash[slash == folder ? 1 : 0] = 0;
    return 1;
#else
    (void)folder;
    (void)size;
    return 0;
#endif
}

const char* FindInstalledStarFolder(const char* dataFromProgram, char* programFolder, char* installedFolder,
                                    size_t size) {
    programFolder[0] = 0;
    installedFolder[0] = 0;
    if (ProgramFolder(programFolder, size)) {
        char joined[PATH_MAX];
        snprintf(joined, sizeof joined, "%s/%s", programFolder, dataFromProgram);
#ifdef _WIN32
        snprintf(installedFolder, size, "%s", joined);
#else
        // realpath may write PATH_MAX bytes, so a smaller buffer gets the joined path instead. So
        // does a folder that does not resolve, which leaves DescribeMissingStarPicture a path to
        // name.
        if (size < PATH_MAX || !realpath(joined, installedFolder)) {
            snprintf(installedFolder, size, "%s", joined);
        }
#endif
    }
    // An empty buffer means the folder is not known, which FindStarFolder takes as null.
    return FindStarFolder(programFolder[0] ? programFolder : nullptr, installedFolder[0] ? installedFolder : nullptr);
}

void DescribeMissingStarPicture(const char* program, const char* programFolder, const char* installedFolder, char* text,
                                size_t size) {
    snprintf(text, size, "no Data/Star.bmp in the working folder, nor beside %s (%s), nor in %s", program,
             programFolder, installedFolder);
}
