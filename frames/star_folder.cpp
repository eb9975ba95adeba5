// The installed data folder lies at GALAXIES_FRAMES_DATA_FROM_BIN from the folder of the tool's own
// executable, so an installed tree works under any prefix and names no path of the build machine.
#include "frames/star_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "scene/scene.h"
#include "scene/star_folder.h"

#ifndef GALAXIES_FRAMES_DATA_FROM_BIN
#define GALAXIES_FRAMES_DATA_FROM_BIN "../share/games/galaxies"
#endif

static char s_programFolder[PATH_MAX];
static char s_installedFolder[PATH_MAX];
static const char* s_starFolder;

static const char* FoundFolder() {
    static int looked;
    if (!looked) {
        looked = 1;
        s_starFolder = FindInstalledStarFolder(GALAXIES_FRAMES_DATA_FROM_BIN, s_programFolder, s_installedFolder,
                                               sizeof s_programFolder);
    }
    return s_starFolder;
}

const char* StarFolder() {
    const char* folder = FoundFolder();
    return folder ? folder : ".";
}

int SetupSceneInStarFolder() {
    const char* folder = StarFolder();
    if (!strcmp(folder, ".")) {
        return SetupScene();
    }
    // Output paths stay relative to the working folder: only the set-up runs in the data folder.
    int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0 || chdir(folder) != 0) {
        if (here >= 0) {
            close(here);
        }
        return SetupScene();
    }
    int ok = SetupScene();
    int back = fchdir(here);
    close(here);
    return ok && back == 0;
}

void PrintStarFolder() {
    const char* folder = FoundFolder();
    if (!folder) {
        printf(
            "\nStar picture: none; Data/Star.bmp is not in the working folder, nor beside the tool (%s), nor "
            "in the installed data folder (%s).\n",
            s_programFolder, s_installedFolder);
    } else if (folder == s_programFolder) {
        printf("\nStar picture: %s/Data/Star.bmp, beside the tool (the working folder has none).\n", folder);
    } else if (folder == s_installedFolder) {
        printf("\nStar picture: %s/Data/Star.bmp, the installed one (the working folder has none).\n", folder);
    } else {
        printf("\nStar picture: Data/Star.bmp in the working folder.\n");
    }
}
