// Tests of galaxy-frames' command line: what it accepts, and how it refuses before drawing anything.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "sim/hash.h"
#include "sim/sim.h"
#include "tests/frames/run_tool.h"
#include "frames/files.h"
#include "frames/machine.h"
#include "frames/options.h"

namespace {

namespace fs = std::filesystem;

// The options point into the arguments, so the caller keeps them.
int Parse(std::vector<std::string>& arguments, FramesOptions* options, std::string* error) {
    // The list carries no program name: ParseFramesOptions is given the options alone, from the
    // first entry on. Each pointer leads into a string's own buffer, so adding to `arguments` or
    // changing its strings after this call would leave outDir and video dangling.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    char text[256];
    // The text is copied to the caller whatever the outcome, so `text` must hold a terminated
    // string after a success as well as after a refusal.
    int ok = ParseFramesOptions((int)argv.size(), argv.data(), options, text, sizeof text);
    *error = text;
    return ok;
}

TEST(FramesOptions, DefaultsAreOneScenarioAsTheProgramShowsIt) {
    FramesOptions options;
    std::string error;
    std::vector<std::string> arguments = {"--seed", "7"};
    ASSERT_TRUE(Parse(arguments, &options, &error)) << error;
    EXPECT_EQ(options.seed, 7u);
    EXPECT_EQ(options.frames, 801);  // the program's scenario, frame 1 to the one before the next generation
    EXPECT_EQ(options.every, 1);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
    EXPECT_EQ(options.zoom, -10.0f);
    // A null pointer is how the callers see that neither pictures nor a video were asked for.
    EXPECT_EQ(options.outDir, nullptr);
    EXPECT_EQ(options.video, nullptr);
    // Zero threads, like zero jobs below, can only mean that the option was not given, since a 0
    // typed by the user is refused (see kBadArguments).
    EXPECT_EQ(options.threads, 0);
    EXPECT_FALSE(options.hash);
    EXPECT_EQ(options.jobs, 0);
}

// A GIF's delays are whole hundredths of a second and its pictures small; every other video is at 60.
TEST(FramesOptions, TheFormatSetsTheDefaultRateAndAGifsSize) {
    struct Case {
        std::vector<std::string> arguments;
        int rate, width, height;
    };
    // A GIF at 50 shows each frame for 2 hundredths of a second and at 25 for 4, while 60 would
    // need 1.67, which a GIF cannot store. The upper-case name shows that the extension's case
    // does not matter, and the last row that a given size and rate win over the GIF's own
    // defaults.
    const Case cases[] = {
        {{"--video", "a.mp4"}, 60, 640, 480},
        {{"--video", "a.webm", "--rate", "24"}, 24, 640, 480},
        {{"--video", "a.GIF"}, 50, 480, 360},
        {{"--video", "a.gif", "--size", "200x100", "--rate", "25"}, 25, 200, 100},
    };
    for (const Case& c : cases) {
        FramesOptions options;
        std::string error;
        // The seed comes first because a command line without one is refused, whatever else it
        // holds.
        std::vector<std::string> arguments = {"--seed", "1"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ASSERT_TRUE(Parse(arguments, &options, &error)) << error;
        EXPECT_EQ(options.rate, c.rate) << c.arguments[1];
        EXPECT_EQ(options.width, c.width) << c.arguments[1];
        EXPECT_EQ(options.height, c.height) << c.arguments[1];
    }
}

TEST(FramesOptions, ReadsEveryOptionInBothSpellings) {
    FramesOptions options;
    std::string error;
    // Some options take the next argument as their value and others carry it after an equals sign.
    // The seed is the largest 32-bit number and 64 the most threads accepted, so both upper bounds
    // are shown to be included. The zoom's value starts with a dash and must still be read as a
    // value, not as another option.
    std::vector<std::string> arguments = {"--seed=4294967295", "--frames", "20",          "--every=5",      "--size",
                                          "320x200",           "--zoom",   "-6.5",        "--out=pictures", "--hash",
                                          "--video",           "run.mp4",  "--threads=64"};
    ASSERT_TRUE(Parse(arguments, &options, &error)) << error;
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.frames, 20);
    EXPECT_EQ(options.every, 5);
    EXPECT_EQ(options.width, 320);
    EXPECT_EQ(options.height, 200);
    EXPECT_EQ(options.zoom, -6.5f);
    EXPECT_STREQ(options.outDir, "pictures");
    EXPECT_STREQ(options.video, "run.mp4");
    EXPECT_EQ(options.threads, 64);
    EXPECT_TRUE(options.hash);
}

// The screensaver's distance and the old offset name the same camera.
TEST(FramesOptions, ZoomIsADistanceOrANegativeOffset) {
    // Only a positive number changes sign: 10 becomes -10, while -10 stays as it is. Every number
    // here is a sum of powers of two, 6.5 being 4 + 2 + 0.5, so a float holds it exactly and the
    // test may compare with plain equality.
    const struct {
        const char* given;
        float offset;
    } cases[] = {{"10", -10.0f}, {"-10", -10.0f}, {"3", -3.0f}, {"40", -40.0f}, {"-6.5", -6.5f}, {"0.25", -0.25f}};
    for (const auto& c : cases) {
        FramesOptions options;
        std::string error;
        std::vector<std::string> arguments = {"--seed", "1", "--zoom", c.given};
        ASSERT_TRUE(Parse(arguments, &options, &error)) << c.given << ": " << error;
        EXPECT_EQ(options.zoom, c.offset) << c.given;
    }
}

// A command line and the start of the reason for refusing it. The alpha test further down also
// uses this type, with messages that may be only the end of the expected sentence.
struct BadArguments {
    std::vector<std::string> arguments;
    const char* message;
};

// Many rows sit just past a limit: 4294967296 is one above the largest seed, 65 threads one above
// 64, and --every 4 of 3 frames would keep none. "-0.0" has a minus sign but equals zero, so it is
// no negative offset. The row with --join alone has no seed either, yet the reason must speak of
// the missing parts and not of the seed. Both tests below run through every row, so a new row is
// checked in the parser and in the tool.
const BadArguments kBadArguments[] = {
    {{}, "--seed N is required"},
    {{"--frames", "10"}, "--seed N is required"},
    {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not '-1'"},
    {{"--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295, not '4294967296'"},
    {{"--seed", "12abc"}, "--seed needs a whole number"},
    {{"--seed"}, "--seed needs a value"},
    {{"--seed", "1", "--frames", "0"}, "--frames needs a whole number from 1 to 100000000, not '0'"},
    {{"--seed", "1", "--frames", ""}, "--frames needs a whole number"},
    {{"--seed", "1", "--every", "2.5"}, "--every needs a whole number"},
    {{"--seed", "1", "--frames", "3", "--every", "4"}, "--every 4 keeps none of 3 frames"},
    {{"--seed", "1", "--size", "640"}, "--size needs WxH"},
    {{"--seed", "1", "--size", "0x480"}, "--size needs WxH"},
    {{"--seed", "1", "--size", "640x480x2"}, "--size needs WxH"},
    {{"--seed", "1", "--size", "99999x10"}, "--size needs WxH"},
    {{"--seed", "1", "--zoom", "near"}, "--zoom needs a distance above 0 or a negative offset, not 'near'"},
    {{"--seed", "1", "--zoom", "inf"}, "--zoom needs a distance above 0 or a negative offset, not 'inf'"},
    {{"--seed", "1", "--zoom", "0"}, "--zoom needs a distance above 0 or a negative offset, not '0'"},
    {{"--seed", "1", "--zoom", "-0.0"}, "--zoom needs a distance above 0 or a negative offset, not '-0.0'"},
    {{"--seed", "1", "--out", ""}, "--out needs a non-empty value"},
    {{"--seed", "1", "--hash=yes"}, "--hash takes no value"},
    {{"--seed", "1", "--video", "-h"}, "--video needs a name ending in the format's extension, such as .mp4, not '-h'"},
    {{"--seed", "1", "--threads", "0"}, "--threads needs a whole number from 1 to 64, not '0'"},
    {{"--seed", "1", "--threads", "65"}, "--threads needs a whole number from 1 to 64, not '65'"},
    {{"--seed", "1", "--speed", "2"}, "unknown option '--speed'"},
    {{"--seed", "1", "--video", "a.mp4", "--rate", "0"},
     "--rate needs a whole number of frames a second from 1 to 1000, not '0'"},
    {{"--seed", "1", "--video", "a.gif", "--rate", "30"},
     "a GIF's frames last whole hundredths of a second, so --rate must divide 100: 1, 2, 4, 5, 10, 20, 25, 50 or "
     "100, not 30"},
    {{"--seed", "1", "--jobs", "0"}, "--jobs needs a whole number from 1 to 256, not '0'"},
    {{"--seed", "1", "--video", "a.mp4", "--part", "3/2"}, "--part needs I/N with I from 1 to N, not '3/2'"},
    {{"--seed", "1", "--video", "a.mp4", "--part", "0/2"}, "--part needs I/N with I from 1 to N, not '0/2'"},
    {{"--seed", "1", "--video", "a.mp4", "--lossless"}, "--lossless writes FFV1 into a .mkv file, not 'a.mp4'"},
    {{"--seed", "1", "--video", "a.gif", "--crf", "20"}, "--crf sets the quality of H.264 and VP9, not of a GIF"},
    {{"--seed", "1", "--video", "a.mp4", "--crf", "52"}, "--crf needs a whole number from 0 to 51 for H.264, not 52"},
    {{"--seed", "1", "--video", "a.gif", "--part", "1/2"}, "--part does not apply to a GIF"},
    {{"--seed", "1", "--resume"}, "--resume needs --video FILE"},
    {{"--seed", "1", "--part", "1/2"}, "--part needs --video FILE"},
    {{"--join", "a.mp4"}, "--join needs the file to make and at least one part"},
    {{"--seed", "1", "frames"}, "unexpected argument 'frames'"},
    {{"-s", "1"}, "unexpected argument '-s'"},
};

TEST(FramesOptions, RefusesBadArgumentsWithTheReason) {
    for (const BadArguments& bad : kBadArguments) {
        FramesOptions options;
        std::string error;
        std::vector<std::string> arguments = bad.arguments;
        EXPECT_FALSE(Parse(arguments, &options, &error)) << bad.message;
        // Position 0 means that the error starts with the message. Some rows give only its
        // beginning, as for "12abc", and a message that is not found gives npos, which fails here
        // too.
        EXPECT_EQ(error.find(bad.message), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// The parser is run in this process to get the full reason, and the tool must then print exactly
// that reason between its own name and the hint. A change to a reason's wording therefore needs no
// change here, only in the table when its beginning changes.
TEST(FramesTool, BadArgumentsGiveOneLineAndStatusTwo) {
    for (const BadArguments& bad : kBadArguments) {
        FramesOptions options;
        std::string error;
        // A copy, because the table is const and Parse needs strings it can point into as plain
        // char*.
        std::vector<std::string> arguments = bad.arguments;
        Parse(arguments, &options, &error);
        ToolRun run = RunTool(bad.arguments);
        EXPECT_EQ(run.status, 2) << bad.message;
        EXPECT_EQ(run.out, "") << bad.message;
        EXPECT_EQ(run.err, "galaxy-frames: " + error + " (try --help)\n");
        // The hint "(try --help)" brings the one bracket, so a reason must not contain an opening
        // bracket of its own.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '('), 1) << "one bracket: " << run.err;
    }
}

TEST(FramesTool, HelpNamesEveryOptionOnStandardOutput) {
    ToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The extensions are looked for along with the options, so a format dropped from the help
    // fails here as well.
    for (const char* option :
         {"--seed",     "--frames", "--every", "--size",     "--zoom", "--out",    "--hash", "--video",
          "--threads",  "--rate",   "--crf",   "--lossless", "--jobs", "--resume", "--part", "--join",
          "--progress", "--quiet",  "--alpha", ".mp4",       ".webm",  ".gif",     ".mkv",   ".mov"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

// What --alpha cannot be written into, refused from the command line alone: a copy of the tool alone runs
// in an empty folder with no Data/, where a check made after set-up would report the set-up instead, and
// leaves it empty.
TEST(FramesTool, AlphaWhereItCannotBeKeptIsRefusedBeforeSetUp) {
    const char* kinds = "--alpha is written by --out, .mov, .webm and .mkv --lossless, not by ";
    const char* nowhere =
        "--alpha needs pictures or a video to keep it in: --out DIR, or --video with .mov, .webm or .mkv --lossless";
    // The tool stands in a folder apart from the one it runs in. Otherwise its own file would make
    // the working folder non-empty and the last check of each case would fail.
    fs::path alone = MakeTempFolder();
    std::string tool = LoneToolCopy(alone).string();
    // A message that starts with "a ." is the end of the sentence in `kinds`, so "a .mp4 video" is
    // expected as "--alpha is written by ..., not by a .mp4 video"; the others stand as they are.
    // "A.MP4" is reported as .mp4, in lower case, and giving --out beside it does not save the
    // run: one output that cannot keep the alpha is enough to refuse it.
    const BadArguments cases[] = {
        {{"--video", "a.mp4"}, "a .mp4 video"},
        {{"--video", "a.gif"}, "a .gif video"},
        {{"--video", "a.mkv"}, "a .mkv video without --lossless"},
        {{"--video", "a.avi"}, "a .avi video"},
        {{"--video", "A.MP4", "--out", "frames"}, "a .mp4 video"},
        {{"--video", "a.mov", "--crf", "20"}, "--crf sets the quality of H.264 and VP9, not of ProRes 4444"},
        {{"--hash"}, nowhere},
        {{}, nowhere},
    };
    for (const BadArguments& bad : cases) {
        std::vector<std::string> arguments = {"--seed", "1", "--frames", "3", "--alpha"};
        arguments.insert(arguments.end(), bad.arguments.begin(), bad.arguments.end());
        SCOPED_TRACE(testing::PrintToString(arguments));
        fs::path work = MakeTempFolder();
        ToolRun run = RunTool(arguments, work.string(), nullptr, {}, {}, tool);
        EXPECT_EQ(run.status, 2);
        std::string expected = strncmp(bad.message, "a .", 3) == 0 ? std::string(kinds) + bad.message : bad.message;
        EXPECT_EQ(run.err.find("galaxy-frames: " + expected), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        // This also covers the case with --out: its folder "frames" must not have been made before
        // the refusal.
        EXPECT_TRUE(fs::is_empty(work));
        fs::remove_all(work);
    }
    fs::remove_all(alone);
}

// Each runs a copy of the tool alone, in a folder with no Data/: a check made after set-up would report the
// set-up instead.
TEST(FramesTool, UnwritableOutputFolderFailsBeforeSetUpNamingIt) {
    fs::path work = MakeTempFolder();
    std::string tool = LoneToolCopy(work / "alone").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool runs.
    std::ofstream(work / "plain-file") << "x";
    // A regular file cannot be the output folder, nor can a folder be made below it. These two
    // hold for root too, so the test still has cases when the locked folder is left out.
    std::vector<std::string> cases = {"plain-file", "plain-file/frames"};
    // Root writes through any permission bits, so a locked folder only stops other users.
    if (geteuid() != 0) {
        fs::create_directory(work / "locked");
        // Without the write bit the folder can be entered and listed, but nothing can be created
        // in it. It stays empty, so remove_all can still delete it at the end, which needs write
        // permission only on its parent.
        fs::permissions(work / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back("locked");
    }
    for (const std::string& out : cases) {
        ToolRun run = RunTool({"--seed", "1", "--out", out}, work.string(), nullptr, {}, {}, tool);
        // Status 1 and not 2: the command line is well formed, and it is the machine that cannot
        // carry it out.
        EXPECT_EQ(run.status, 1) << out;
        EXPECT_NE(run.err.find("the output folder " + out + ": "), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.find("set-up"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    std::filesystem::remove_all(work);
}

// A copy of the tool alone, whose set-up would fail: the check comes first.
TEST(FramesTool, VideoWithoutFfmpegSaysHowToInstallItBeforeSetUp) {
    std::filesystem::path work = MakeTempFolder();
    // An empty folder becomes the tool's whole PATH, so ffmpeg is not found even on a machine that
    // has it installed.
    std::filesystem::create_directory(work / "no-programs");
    std::string tool = LoneToolCopy(work / "alone").string();
    ToolRun run = RunTool({"--seed", "1", "--video", "run.mp4"}, work.string(), (work / "no-programs").c_str(), {}, {},
                          tool);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "galaxy-frames: --video needs ffmpeg, which is not installed; install it with: "
              "sudo apt-get install ffmpeg\n");
    EXPECT_FALSE(std::filesystem::exists(work / "run.mp4"));
    std::filesystem::remove_all(work);
}

struct TaskCores {
    const char* cpusPerTask;  // SLURM_CPUS_PER_TASK, or null when it is not set
    int cores;                // of the 8 the process may run on
};

// Slurm's count for the task limits the cores where it binds none; a count that is no whole number from 1
// is not Slurm's, and changes nothing.
TEST(FramesCores, SlurmsCpusPerTaskLimitsTheCoresItIsSmallerThan) {
    // The smaller of the two counts wins: "2" gives 2, while "16" is cut to the 8 cores there are.
    // The C library's strtol would skip the space of " 2", accept the plus of "+2" and stop at the
    // x of "2x", so these rows require a stricter reading. The last value does not fit in 64 bits
    // and must be ignored, not wrapped round to some small count.
    const TaskCores cases[] = {{nullptr, 8},
                               {"2", 2},
                               {"1", 1},
                               {"8", 8},
                               {"16", 8},
                               {"0", 8},
                               {"-2", 8},
                               {"", 8},
                               {"two", 8},
                               {"2x", 8},
                               {" 2", 8},
                               {"+2", 8},
                               {"99999999999999999999", 8}};
    for (const TaskCores& c : cases) {
        EXPECT_EQ(CoresOfTask(8, c.cpusPerTask), c.cores) << (c.cpusPerTask ? c.cpusPerTask : "(not set)");
    }
}

// Names are padded with zeros so that sorting them as text gives the frames' order; without the
// padding "frame-10" would come before "frame-9".
TEST(FrameFileNames, SortInFrameOrder) {
    std::vector<std::string> names;
    for (int frame : {1, 9, 10, 99, 100, 801}) {
        char name[64];
        // The last argument, not the frame itself, decides the width, so that all names of a run
        // are equally long. 801 needs three digits and still gets the minimum of six, while
        // 12345678 below needs eight, which makes frame 42 "00000042".
        FrameFileName(name, sizeof name, frame, 801);
        names.push_back(name);
    }
    EXPECT_EQ(names[0], "frame-000001.png");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    char wide[64];
    FrameFileName(wide, sizeof wide, 42, 12345678);
    EXPECT_STREQ(wide, "frame-00000042.png");
}

TEST(StateHash, ChangesWithAnyBitOfAnyNumber) {
    // The second star is the last, so a hash that stopped one star short would miss the edits made
    // to it. Its velocity holds a negative zero on purpose, for the edit of the sign below.
    Star stars[2] = {{{0.1, 0.2, 0.3}, {0.01, 0.02, 0.03}}, {{-0.1, -0.2, -0.3}, {0.0, -0.0, 1e-9}}};
    // The galaxy points to `stars`, and `sim` points to the galaxy, so a change made to either is
    // seen through `sim` without building it again.
    Galaxy galaxy = {500, 2, stars, {0.5, 0.25, -0.5}, {1.0, -1.0, 0.5}, 10, 20, 30};
    GalaxySim sim = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.2, &galaxy, 1, 200, 5, 0.05};
    uint64_t original = HashGalaxySim(&sim);
    // Hashing the same state twice must give the same number, or the differences checked below
    // would prove nothing.
    EXPECT_EQ(HashGalaxySim(&sim), original);
    // The lowest bit of the last star's last number, the sign of a zero, a core, the camera.
    struct Edit {
        double* value;
        double changed;
    };
    // nextafter gives the neighbouring double, the smallest change there is. 0.0 and -0.0 compare
    // as equal and differ only in the sign bit, so that edit is noticed only by a hash of the
    // bits, not of the values.
    const Edit edits[] = {{&stars[1].velocity[2], nextafter(1e-9, 1.0)},
                          {&stars[1].velocity[1], 0.0},
                          {&galaxy.centre[0], nextafter(0.5, 1.0)},
                          {&sim.viewAngle, nextafter(0.05, 0.0)}};
    for (const Edit& edit : edits) {
        // The old value is put back after each edit, so every edit is tested alone against the
        // original. Copying a double keeps the sign of a zero, so the -0.0 returns as it was.
        double kept = *edit.value;
        *edit.value = edit.changed;
        EXPECT_NE(HashGalaxySim(&sim), original) << kept;
        *edit.value = kept;
    }
    // Equal again only if each edit was undone to the last bit; this also shows that the hash
    // depends on the state alone and not on the calls made before.
    EXPECT_EQ(HashGalaxySim(&sim), original);
    galaxy.green = 31;
    EXPECT_NE(HashGalaxySim(&sim), original);
    galaxy.green = 30;
    sim.frameCount = 6;
    EXPECT_NE(HashGalaxySim(&sim), original);
}

}  // namespace
