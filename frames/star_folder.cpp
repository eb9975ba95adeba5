// The installed data folder lies at GALAXIES_FRAMES_DATA_FROM_BIN from the folder of the tool's own
// executable, so an installed tree works under any prefix and names no path of the build machine.
#include "frames/star_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "scene/scene.h"

#ifndef GALAXIES_FRAMES_DATA_FROM_BIN
#define GALAXIES_FRAMES_DATA_FROM_BIN "../share/games/galaxies"
#endif

static int HasStar(const std::string& folder) { return access((folder + "/Data/Star.bmp").c_str(), R_OK) == 0; }

static std::string InstalledFolder() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return std::string();
    }
    self[length] = 0;
    char* slash = strrchr(self, '/');
    if (!slash) {
        return std::string();
    }
    *slash = 0;
    return std::string(self) + "/" GALAXIES_FRAMES_DATA_FROM_BIN;
}

const char* StarFolder() {
    static std::string folder;
    if (folder.empty()) {
        folder = ".";
        if (!HasStar(folder)) {
            std::string installed = InstalledFolder();
            char resolved[PATH_MAX];
            if (!installed.empty() && HasStar(installed) && realpath(installed.c_str(), resolved)) {
                folder = resolved;
            }
        }
    }
    return folder.c_str();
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
    const char* folder = StarFolder();
    if (!strcmp(folder, ".")) {
        printf("\nStar picture: Data/Star.bmp in the working folder%s.\n",
               HasStar(".") ? "" : " (there is none here, and no installed one)");
    } else {
        printf("\nStar picture: %s/Data/Star.bmp, the installed one (the working folder has none).\n", folder);
    }
}
