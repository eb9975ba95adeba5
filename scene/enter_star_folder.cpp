// Entering the star picture's folder, for the programs that may be started in any folder and are not on Windows.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "scene/star_folder.h"

// Looks the folder up with FindInstalledStarFolder, opens a descriptor on the current folder if
// the caller wants to return, then changes folder. On success that descriptor is the caller's, to
// be spent once: LeaveStarFolder closes it even when going back fails.
bool EnterStarFolder(const char* dataFromProgram, const char* program, int* back, char* reason, size_t size) {
    char programFolder[PATH_MAX], installedFolder[PATH_MAX];
    const char* folder = FindInstalledStarFolder(dataFromProgram, programFolder, installedFolder, sizeof programFolder);
    if (!folder) {
        DescribeMissingStarPicture(program, programFolder, installedFolder, reason, size);
        return false;
    }
    // This must come before chdir, after which "." names the new folder.
    if (back) {
        *back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (*back < 0) {
            snprintf(reason, size, "cannot keep the working folder: %s", strerror(errno));
            return false;
        }
    }
    if (chdir(folder) != 0) {
        snprintf(reason, size, "cannot go to %s, which holds Data/Star.bmp: %s", folder, strerror(errno));
        // After a failed chdir the caller has nothing to close.
        if (back) {
            close(*back);
            *back = -1;
        }
        return false;
    }
    return true;
}

bool LeaveStarFolder(int back) {
    int ok = fchdir(back) == 0;
    close(back);
    return ok;
}
