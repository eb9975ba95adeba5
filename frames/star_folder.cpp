// The star picture for galaxy-frames: the set-up in its folder, the check before the workers, the --help line.
#include "frames/star_folder.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "scene/scene.h"
#include "scene/star_folder.h"

// The installed data folder lies at GALAXIES_FRAMES_DATA_FROM_BIN from the folder of the tool's own
// executable, so an installed tree works under any prefix and names no path of the build machine.
#ifndef GALAXIES_FRAMES_DATA_FROM_BIN
#define GALAXIES_FRAMES_DATA_FROM_BIN "../share/games/galaxies"
#endif

// The one message of a set-up that failed: `reason` says where the picture was looked for, or what failed.
static void TellSetUpFailed(const char* reason) {
    fprintf(stderr, "galaxy-frames: the scene set-up failed: %s\n", reason);
}

static void TellNotAPicture(const std::string& path) {
    TellSetUpFailed((path + " is not a picture it can read").c_str());
}

bool SetUpSceneWithStarPicture() {
    char reason[PATH_MAX * 2 + 128];
    int back = -1;
    if (!EnterStarFolder(GALAXIES_FRAMES_DATA_FROM_BIN, "the tool", &back, reason, sizeof reason)) {
        TellSetUpFailed(reason);
        return false;
    }
    bool ok = SetupScene() != 0;
    if (!ok) {
        char here[PATH_MAX];
        std::string path = std::string(getcwd(here, sizeof here) ? here : ".") + "/Data/Star.bmp";
        TellNotAPicture(path);
    }
    return LeaveStarFolder(back) && ok;
}

bool StarPictureReadable() {
    char programFolder[PATH_MAX], installedFolder[PATH_MAX];
    const char* folder = FindInstalledStarFolder(GALAXIES_FRAMES_DATA_FROM_BIN, programFolder, installedFolder,
                                                 sizeof programFolder);
    if (!folder) {
        char reason[PATH_MAX * 2 + 128];
        DescribeMissingStarPicture("the tool", programFolder, installedFolder, reason, sizeof reason);
        TellSetUpFailed(reason);
        return false;
    }
    std::string path = std::string(folder) + "/Data/Star.bmp";
    RgbImage* image = LoadBitmapIfPresent(path.c_str());
    if (!image) {
        TellNotAPicture(path);
        return false;
    }
    free(image->pixels);
    free(image);
    return true;
}

void PrintStarFolder() {
    char programFolder[PATH_MAX], installedFolder[PATH_MAX];
    const char* folder = FindInstalledStarFolder(GALAXIES_FRAMES_DATA_FROM_BIN, programFolder, installedFolder,
                                                 sizeof programFolder);
    if (!folder) {
        printf(
            "\nStar picture: none; Data/Star.bmp is not in the working folder, nor beside the tool (%s), nor "
            "in the installed data folder (%s).\n",
            programFolder, installedFolder);
    } else if (folder == programFolder) {
        printf("\nStar picture: %s/Data/Star.bmp, beside the tool (the working folder has none).\n", folder);
    } else if (folder == installedFolder) {
        printf("\nStar picture: %s/Data/Star.bmp, the installed one (the working folder has none).\n", folder);
    } else {
        printf("\nStar picture: Data/Star.bmp in the working folder.\n");
    }
}
