// Which Data/Star.bmp galaxy-frames reads: the working folder's, as the program does, or else the one beside
// the tool, or else the one of the tree it is installed in. Each case lays out an installed tree (the default
// layout: the tool in games/, the picture in share/games/galaxies/Data/) with a copy of the tool, and a
// working folder beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frames/run_tool.h"

namespace {

namespace fs = std::filesystem;

enum Picture { kNone, kGood, kEmpty };

void PutPicture(const fs::path& folder, Picture picture) {
    if (picture == kNone) {
        return;
    }
    fs::create_directories(folder / "Data");
    if (picture == kGood) {
        fs::copy_file(fs::path(SOURCE_DIR) / "Data/Star.bmp", folder / "Data/Star.bmp");
    } else {
        std::ofstream(folder / "Data/Star.bmp");
    }
}

// Runs the tool at `tool` in `cwd` with `arguments`; its status, standard output and error.
ToolRun RunCopy(const fs::path& tool, const fs::path& cwd, const std::string& arguments) {
    std::string command = "cd '" + cwd.string() + "' && '" + tool.string() + "' " + arguments + " >out.txt 2>err.txt";
    int status = system(command.c_str());
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(cwd / "out.txt"),
                ReadWholeFile(cwd / "err.txt")};
    fs::remove(cwd / "out.txt");
    fs::remove(cwd / "err.txt");
    return run;
}

TEST(StarFolder, TheWorkingFoldersPictureFirstThenTheToolsThenTheInstalledOne) {
    struct Case {
        const char* name;
        Picture here;
        Picture beside;  // in games/, beside the tool
        Picture installed;
        const char* helpSays;  // in the --help line that names the picture
        int status;            // of a one-frame run
    };
    const Case cases[] = {
        {"all three: the working folder's", kGood, kGood, kGood, "in the working folder.", 0},
        // An empty picture here fails the set-up: another one is not taken instead.
        {"a bad one here still wins", kEmpty, kGood, kGood, "in the working folder.", 1},
        {"none here: the one beside the tool", kNone, kGood, kGood, "beside the tool (the working folder has none)", 0},
        {"a bad one beside the tool still wins", kNone, kEmpty, kGood, "beside the tool", 1},
        {"none here nor beside: the installed one", kNone, kNone, kGood,
         "the installed one (the working folder has none)", 0},
        {"none anywhere", kNone, kNone, kNone, "Star picture: none; Data/Star.bmp is not in the working folder", 1},
    };
    std::string wantHashes;
    for (const Case& c : cases) {
        fs::path tree = MakeTempFolder();
        fs::path work = tree / "work";
        fs::create_directories(tree / "games");
        fs::create_directories(work);
        fs::copy_file(GALAXY_FRAMES, tree / "games/galaxy-frames");
        PutPicture(tree / "share/games/galaxies", c.installed);
        PutPicture(work, c.here);
        PutPicture(tree / "games", c.beside);

        ToolRun help = RunCopy(tree / "games/galaxy-frames", work, "--help");
        EXPECT_EQ(help.status, 0) << c.name;
        EXPECT_NE(help.out.find(c.helpSays), std::string::npos) << c.name << ": " << help.out;
        if (c.installed == kGood && c.here == kNone && c.beside == kNone) {
            std::string installed = fs::canonical(tree / "share/games/galaxies").string() + "/Data/Star.bmp";
            EXPECT_NE(help.out.find("Star picture: " + installed), std::string::npos) << help.out;
        }

        ToolRun run = RunCopy(tree / "games/galaxy-frames", work, "--seed 58258 --frames 2 --hash");
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        if (run.status == 0) {
            // The same picture gives the same frames, whichever folder it came from.
            if (wantHashes.empty()) {
                wantHashes = run.out;
            }
            EXPECT_EQ(run.out, wantHashes) << c.name;
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << c.name;
        }
        fs::remove_all(tree);
    }
}

// The build's tool finds the build's picture, placed beside it, from any folder: the known hashes of
// tests/sim/known_hashes.txt, run from an empty one.
TEST(StarFolder, TheBuildsToolRunFromAnEmptyFolderGivesTheKnownHashes) {
    fs::path work = MakeTempFolder();
    ToolRun run = RunCopy(GALAXY_FRAMES, work, "--seed 58258 --frames 801 --hash");
    ASSERT_EQ(run.status, 0) << run.err;
    fs::path known = fs::path(SOURCE_DIR) / "tests/sim/known_hashes.txt";
    std::map<std::pair<int, int>, std::string> hashes = KnownHashes(known);
    std::istringstream lines(run.out);
    std::vector<std::string> shown;
    for (std::string line; std::getline(lines, line);) {
        shown.push_back(line);
    }
    ASSERT_EQ(shown.size(), 801u);
    for (int frame : {1, 400, 801}) {
        EXPECT_EQ(shown[(size_t)frame - 1], hashes[std::make_pair(58258, frame)]) << frame;
    }
    fs::remove_all(work);
}

}  // namespace
