// Tests of galaxy-frames' failures as a user meets them: star picture, ffmpeg, video names, memory, output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/frames/run_tool.h"

namespace {

namespace fs = std::filesystem;

// The context is made before the set-up looks for the picture, so this one needs GL too. A copy of the
// tool alone, run in a folder without the picture, names the folders it looked in.
TEST(FramesTool, MissingStarPictureFailsWithTheReason) {
    fs::path work = MakeTempFolder();
    fs::path tool = LoneToolCopy(work / "bin");
    ToolRun run = RunTool({"--seed", "1", "--frames", "1", "--hash"}, work.string(), nullptr, {}, {}, tool.string());
    EXPECT_EQ(run.status, 1);
    std::string tried =
        "galaxy-frames: the scene set-up failed: no Data/Star.bmp in the working folder, nor beside "
        "the tool (" +
        (work / "bin").string() + "), nor in ";
    EXPECT_EQ(run.err.find(tried), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
    fs::remove_all(work);
}

// Whatever stands at Data/Star.bmp but is no regular file is refused at once, as a file that cannot be
// read: a pipe would keep the open waiting for a writer, and the zero device would be read until memory
// ran out.
TEST(FramesTool, AStarPictureThatIsNoRegularFileIsRefusedAtOnce) {
    const struct {
        const char* kind;
        bool (*make)(const fs::path& at);
    } cases[] = {
        {"a pipe", [](const fs::path& at) { return mkfifo(at.c_str(), 0644) == 0; }},
        {"a link to /dev/zero", [](const fs::path& at) { return symlink("/dev/zero", at.c_str()) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::path work = MakeTempFolder();
        fs::create_directory(work / "Data");
        ASSERT_TRUE(c.make(work / "Data" / "Star.bmp"));
        RunningTool running = StartTool({"--seed", "1", "--frames", "1", "--hash"}, work.string());
        // A run still going a minute on is stopped: it is waiting for ever, or reading without end.
        bool ended = false;
        for (int tenth = 0; tenth < 600 && !ended; ++tenth) {
            siginfo_t info{};
            // Looked at, not reaped: WaitForTool takes the status.
            ended = waitid(P_PID, id_t(running.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) kill(running.pid, SIGKILL);
        ToolRun run = WaitForTool(running);
        EXPECT_TRUE(ended) << "still running after a minute";
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Error: Failed to open DIB file Data/Star.bmp.\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        fs::remove_all(work);
    }
}

// ffmpeg that takes a little and gives up: the tool stops with the reason and leaves no video.
TEST(FramesOutput, VideoEncoderGivingUpStopsTheRunAndLeavesNoVideo) {
    fs::path work = MakeTempFolder();
    std::string path = PathWithFfmpeg(work / "bin", kFfmpegGivingUp);
    fs::path video = work / "run.mp4";
    ToolRun run = RunTool({"--seed", "5", "--frames", "1000", "--size", "64x48", "--video", video.string()}, "",
                          path.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("galaxy-frames: ffmpeg stopped taking frames\n"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(video));
    fs::remove_all(work);
}

// Sanitizers reserve far more address space than any limit these tests set, and end the program
// themselves when memory runs out: the cases that limit the address space run only without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif
#else
const bool kSanitized = false;
#endif

std::function<void()> LimitAddressSpace(rlim_t kib) {
    return [kib]() {
        struct rlimit limit = {kib * 1024, kib * 1024};
        setrlimit(RLIMIT_AS, &limit);
    };
}

// A disk that takes 64 KiB: writes past it fail with "File too large" as on a full disk, and ffmpeg,
// like the tool, is told so instead of being stopped by SIGXFSZ.
void SmallDisk() {
    struct rlimit limit = {64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
}

struct FailedVideo {
    const char* what;
    int oldVideo;        // a file of the video's name is there before
    int starPicture;     // the build's tool, which finds Data/Star.bmp; otherwise a copy alone, run without one
    const char* ffmpeg;  // a script that stands for ffmpeg, or null for the real one
    std::function<void()> inChild;
    const char* message;  // the start of the one line that says why, after the video's name when it is "%s"
};

// A video that could not be made leaves nothing under its name, and an old file of that name as it was.
TEST(FramesVideo, VideoThatCannotBeMadeLeavesNoFileAndTheOldOneAsItWas) {
    const FailedVideo cases[] = {
        {"full disk", 0, 1, nullptr, SmallDisk, "galaxy-frames: ffmpeg could not make %s: "},
        {"full disk, old video", 1, 1, nullptr, SmallDisk, "galaxy-frames: ffmpeg could not make %s: "},
        {"failed set-up, old video", 1, 0, nullptr, {}, "galaxy-frames: the scene set-up failed: no Data/Star.bmp"},
        {"ffmpeg giving up, old video", 1, 1, kFfmpegGivingUp, {}, "galaxy-frames: ffmpeg stopped taking frames"},
    };
    for (const FailedVideo& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path work = MakeTempFolder();
        fs::path folder = work / "videos";
        fs::create_directory(folder);
        fs::path video = folder / "keep.mp4";
        if (c.oldVideo) {
            std::ofstream(video) << "precious\n";
        }
        std::string path;
        if (c.ffmpeg) {
            path = PathWithFfmpeg(work / "bin", c.ffmpeg);
        }
        std::string tool = c.starPicture ? GALAXY_FRAMES : LoneToolCopy(work / "bin-alone").string();
        ToolRun run = RunTool({"--seed", "1", "--frames", "200", "--video", video.string()},
                              c.starPicture ? "" : work.string(), c.ffmpeg ? path.c_str() : nullptr, {}, c.inChild,
                              tool);
        EXPECT_EQ(run.status, 1) << run.err;
        std::string message = c.message;
        size_t name = message.find("%s");
        if (name != std::string::npos) {
            message.replace(name, 2, video.string());
        }
        EXPECT_EQ(run.err.find(message), 0u) << run.err;
        EXPECT_EQ(run.err.find(".galaxy-frames-"), std::string::npos) << run.err;
        EXPECT_EQ(Listing(folder), c.oldVideo ? "keep.mp4" : "");
        if (c.oldVideo) {
            EXPECT_EQ(ReadWholeFile(video), "precious\n");
        }
        fs::remove_all(work);
    }
}

// The frames ffprobe counts in a video; -1 when it cannot read it.
int ProbedFrames(const fs::path& video) {
    std::string frames = CommandOutput(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 " +
        Quoted(video));
    return frames.empty() ? -1 : atoi(frames.c_str());
}

// A name is a file name, in the folder the tool runs in, whatever it looks like to ffmpeg.
TEST(FramesVideo, NamesThatLookLikeOptionsOrAddressesAreFileNames) {
    for (const char* name : {"-x.mp4", "-y.mkv", "http:x.mp4"}) {
        SCOPED_TRACE(name);
        fs::path work = MakeTempFolder();
        fs::create_directory_symlink(fs::absolute("Data"), work / "Data");
        ToolRun run = RunTool({"--seed", "1", "--frames", "12", "--size", "64x48", "--video", name}, work.string());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::vector<std::string> names = {"Data", name};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(FolderNames(work), names);
        EXPECT_EQ(ProbedFrames(work / name), 12);
        fs::remove_all(work);
    }
}

struct MemoryCase {
    const char* what;
    const char* size;
    const char* threads;
    std::vector<std::string> environment;
    std::function<void()> inChild;
    std::vector<const char*> said;  // each is in the one line
};

// More than the machine can give is refused before any work, naming the size and the threads, and memory
// or threads that run out during the run end it with status 1 and such a line, never with an abort.
TEST(FramesTool, RunBeyondTheMachinesMemoryEndsWithALineNamingSizeAndThreads) {
    std::vector<MemoryCase> cases = {
        {"a machine of 1 GB",
         "4096x4096",
         "16",
         {"GALAXY_FRAMES_TEST_MEMORY_BYTES=1000000000"},
         {},
         {"galaxy-frames: 4096x4096 frames with 16 encoder threads need about ",
          " GiB, more than the 0.9 GiB of memory", "try fewer --threads or a smaller --size\n"}},
    };
    if (!kSanitized) {
        cases.push_back({"an address-space limit",
                         "8192x8192",
                         "8",
                         {},
                         LimitAddressSpace(3000000),
                         {"galaxy-frames: 8192x8192 frames with 8 encoder threads need about ",
                          "GiB of address space, more than the limit of 2.9 GiB (ulimit -v)", "--threads"}});
        // The hook hides the limit from the check: the run starts, and finds out on the way.
        cases.push_back({"running out on the way",
                         "4096x4096",
                         "64",
                         {"GALAXY_FRAMES_TEST_MEMORY_BYTES=1e15"},
                         LimitAddressSpace(3000000),
                         {"galaxy-frames: ", " for 4096x4096 frames with 64 encoder threads; try fewer --threads"}});
    }
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path work = MakeTempFolder();
        fs::path out = work / "out";
        ToolRun run = RunTool(
            {"--seed", "1", "--frames", "20", "--size", c.size, "--threads", c.threads, "--out", out.string()}, "",
            nullptr, c.environment, c.inChild);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        for (const char* part : c.said) {
            EXPECT_NE(run.err.find(part), std::string::npos) << part << " in " << run.err;
        }
        for (const std::string& name : fs::exists(out) ? FolderNames(out) : std::vector<std::string>()) {
            EXPECT_NE(name[0], '.') << name;
        }
        fs::remove_all(work);
    }
}

// Where Slurm binds no cores, its count for the task sets the default encoder threads, as the cores the
// tool may run on do: seen in the refusal that names them.
TEST(FramesTool, SlurmsCpusPerTaskSetsTheDefaultThreads) {
    auto refusal = [](const std::vector<std::string>& environment) {
        std::vector<std::string> all = {"GALAXY_FRAMES_TEST_MEMORY_BYTES=1000000000"};
        all.insert(all.end(), environment.begin(), environment.end());
        fs::path work = MakeTempFolder();
        ToolRun run = RunTool(
            {"--seed", "1", "--frames", "20", "--size", "8192x8192", "--out", (work / "out").string()}, "", nullptr,
            all);
        EXPECT_EQ(run.status, 1) << run.err;
        fs::remove_all(work);
        return run.err.substr(0, run.err.find(" need about"));
    };
    EXPECT_EQ(refusal({"SLURM_CPUS_PER_TASK=1"}), "galaxy-frames: 8192x8192 frames with 1 encoder thread");
    EXPECT_EQ(refusal({"SLURM_CPUS_PER_TASK=none"}), refusal({}));
}

void StandardOutputToAFullDisk() {
    int full = open("/dev/full", O_WRONLY);
    dup2(full, 1);
    close(full);
}

// Standard output on a full disk: every write and the last flush are checked.
TEST(FramesTool, StandardOutputThatCannotBeWrittenIsAFailure) {
    const std::vector<std::string> cases[] = {{"--seed", "1", "--frames", "50", "--size", "32x32", "--hash"},
                                              {"--help"}};
    const char* messages[] = {"galaxy-frames: cannot write the hashes: No space left on device\n",
                              "galaxy-frames: cannot write the help: No space left on device\n"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].back());
        ToolRun run = RunTool(cases[i], "", nullptr, {}, StandardOutputToAFullDisk);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, messages[i]);
    }
}

}  // namespace
