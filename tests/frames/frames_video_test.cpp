// Tests of galaxy-frames as a recording tool: its formats as ffprobe reads them, the same frames for any
// number of jobs, the progress line, a resumed run, and a render split into parts and joined.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "tests/frames/run_tool.h"
#include "frames/files.h"

namespace {

namespace fs = std::filesystem;

struct FormatCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* stream;  // codec, profile, width, height, pixel format, rate, frames as ffprobe tells them
    int gop;             // frames from one key frame to the next; 0: not checked
};

// 70 frames at 20 a second: GOPs of 10, chunks of 40, so two jobs join two chunks. The GIF without
// --size is 480 wide.
const FormatCase kFormats[] = {
    {"run.mp4", {"--rate", "20", "--size", "64x48"}, "h264,High,64,48,yuv420p,20/1,70", 10},
    {"run.webm", {"--rate", "20", "--size", "64x48"}, "vp9,Profile 0,64,48,yuv420p,20/1,70", 10},
    {"run.mkv", {"--rate", "20", "--size", "64x48", "--lossless"}, "ffv1,unknown,64,48,bgr0,20/1,70", 10},
    {"run.mkv", {"--rate", "20", "--size", "64x48"}, "h264,High,64,48,yuv420p,20/1,70", 10},
    {"run.mov", {"--rate", "20", "--size", "63x47"}, "h264,High,64,48,yuv420p,20/1,70", 10},
    {"run.gif", {"--rate", "25"}, "gif,unknown,480,360,bgra,25/1,70", 0},
    // With --alpha. ProRes has only key frames; ffmpeg decodes it at 12 bits, and its own VP9 decoder,
    // which ffprobe uses, drops the alpha that libvpx's reads.
    {"run.mov", {"--rate", "20", "--size", "63x47", "--alpha"}, "prores,4444,63,47,yuva444p12le,20/1,70", 1},
    {"run.webm", {"--rate", "20", "--size", "64x48", "--alpha"}, "vp9,Profile 0,64,48,yuv420p,20/1,70", 10},
    {"run.mkv", {"--rate", "20", "--size", "64x48", "--lossless", "--alpha"}, "ffv1,unknown,64,48,bgra,20/1,70", 10},
};

// ffmpeg and ffprobe are test packages that tools/install-deps.sh installs, so their absence is a failure.
TEST(FramesFormats, EachExtensionGivesItsCodecRateFramesAndKeyFrames) {
    ASSERT_EQ(system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1"), 0);
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments.back());
        fs::path work = MakeTempFolder();
        fs::path video = work / c.name;
        std::vector<std::string> arguments = {"--seed", "5", "--frames", "70",
                                              "--jobs", "2", "--video",  video.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=codec_name,profile,pix_fmt,width,height,r_frame_rate,nb_read_frames "
                                "-of csv=p=0 " +
                                Quoted(video)),
                  std::string(c.stream) + "\n");
        if (c.gop) {
            std::string flags = CommandOutput(
                "ffprobe -v error -select_streams v:0 -show_entries packet=flags "
                "-of csv=p=0 " +
                Quoted(video));
            std::vector<int> keys;
            int packet = 0;
            for (size_t at = 0; at < flags.size(); at = flags.find('\n', at) + 1) {
                // An empty line is a packet's side data: VP9's alpha.
                if (flags[at] == '\n') {
                    continue;
                }
                if (flags[at] == 'K') {
                    keys.push_back(packet);
                }
                ++packet;
            }
            std::vector<int> expected;
            for (int frame = 0; frame < 70; frame += c.gop) {
                expected.push_back(frame);
            }
            EXPECT_EQ(keys, expected) << flags;
        }
        fs::remove_all(work);
    }
}

// The fast start: the index (moov) comes before the frames (mdat), so a player starts before the end.
TEST(FramesFormats, Mp4HasItsIndexBeforeItsFrames) {
    fs::path work = MakeTempFolder();
    fs::path video = work / "run.mp4";
    ToolRun run = RunTool(
        {"--seed", "5", "--frames", "130", "--size", "64x48", "--jobs", "2", "--video", video.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string bytes = ReadWholeFile(video);
    size_t moov = bytes.find("moov");
    size_t mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat);
    fs::remove_all(work);
}

TEST(FramesFormats, AnExtensionFfmpegCannotWriteIsRefusedBeforeDrawing) {
    for (const char* name : {"run.xyz", "run.wav"}) {
        SCOPED_TRACE(name);
        fs::path work = MakeTempFolder();
        ToolRun run = RunTool({"--seed", "5", "--frames", "10", "--video", (work / name).string()}, work.string());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("galaxy-frames: ffmpeg cannot write a video into a .") +
                               (strrchr(name, '.') + 1) + " file; use .mp4, .webm, .gif or .mkv\n");
        EXPECT_TRUE(fs::is_empty(work));
        fs::remove_all(work);
    }
}

// The format is tried beside the video, where its chunks go: a TMPDIR that cannot be written changes
// nothing, neither the refusal of an extension nor a video of one that ffmpeg writes.
TEST(FramesFormats, TheFormatIsTriedBesideTheVideoWhateverTmpdirIs) {
    const struct {
        const char* name;
        int status;
        const char* err;
    } cases[] = {
        {"run.xyz", 2, "galaxy-frames: ffmpeg cannot write a video into a .xyz file; use .mp4, .webm, .gif or .mkv\n"},
        {"run.mov", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path work = MakeTempFolder();
        ToolRun run = RunTool(
            {"--seed", "5", "--frames", "250", "--size", "64x48", "--video", (work / c.name).string()}, "", nullptr,
            {"TMPDIR=" + (work / "missing").string()});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(FolderNames(work), c.status ? std::vector<std::string>{} : std::vector<std::string>{c.name});
        fs::remove_all(work);
    }
}

// Runs the tool with `folder` made read-only in a mount namespace of the child's own, which even root
// cannot write. Sets `skipped` when there is no such namespace here.
ToolRun RunWithReadOnlyFolder(const fs::path& folder, const std::vector<std::string>& arguments, bool* skipped) {
    fs::path outputs = MakeTempFolder();
    pid_t child = fork();
    if (child == 0) {
        int flags = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
        if (unshare(flags) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            _exit(77);
        }
        ToolRun run = RunTool(arguments);
        std::ofstream(outputs / "err") << run.err;
        _exit(run.status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    *skipped = WIFEXITED(status) && WEXITSTATUS(status) == 77;
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ReadWholeFile(outputs / "err")};
    fs::remove_all(outputs);
    return run;
}

// A video's folder that takes no file is refused before drawing, once, by name, whatever the format.
TEST(FramesFormats, AVideoFolderThatCannotBeWrittenIsRefusedBeforeDrawing) {
    const std::vector<std::vector<std::string>> cases = {
        {"run.mp4"}, {"run.mov"}, {"run.gif"}, {"run.mp4", "--resume"}, {"run.mp4", "--jobs", "3"}};
    for (const std::vector<std::string>& c : cases) {
        SCOPED_TRACE(c[0] + (c.size() > 1 ? " " + c[1] : ""));
        fs::path work = MakeTempFolder();
        fs::path folder = work / "locked";
        fs::create_directory(folder);
        fs::path video = folder / c[0];
        std::vector<std::string> arguments = {"--seed", "5", "--frames", "250", "--video", video.string()};
        arguments.insert(arguments.end(), c.begin() + 1, c.end());
        bool skipped = false;
        ToolRun run = RunWithReadOnlyFolder(folder, arguments, &skipped);
        if (skipped) {
            fs::remove_all(work);
            GTEST_SKIP() << "no mount namespace here for a read-only folder";
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "galaxy-frames: cannot write the video " + video.string() + " into its folder " +
                               folder.string() + ": Read-only file system\n");
        EXPECT_TRUE(fs::is_empty(folder));
        fs::remove_all(work);
    }
}

// The memory check counts every worker: eight of them at 1920 x 1080 are more than a machine of 3 GB.
TEST(FramesJobs, WorkersBeyondTheMachinesMemoryAreRefusedBeforeAnyWork) {
    fs::path work = MakeTempFolder();
    ToolRun run = RunTool({"--seed", "1", "--frames", "1200", "--size", "1920x1080", "--jobs", "8", "--video",
                           (work / "run.mp4").string()},
                          "", nullptr, {"GALAXY_FRAMES_TEST_MEMORY_BYTES=3000000000"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("galaxy-frames: 1920x1080 frames with 0 encoder threads in each of 8 jobs need about "), 0u)
        << run.err;
    EXPECT_NE(
        run.err.find("more than the 2.8 GiB of memory here; try fewer --jobs or --threads, or a smaller --size\n"),
        std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_empty(work));
    fs::remove_all(work);
}

// Every worker's ffmpeg giving up is one failure: the first worker's message is told once, and the others
// are stopped.
TEST(FramesJobs, AFailureOfEveryWorkerIsToldOnce) {
    fs::path work = MakeTempFolder();
    std::string path = PathWithFfmpeg(work / "bin", kFfmpegGivingUp);
    ToolRun run = RunTool(
        {"--seed", "1", "--frames", "801", "--jobs", "4", "--quiet", "--video", (work / "run.mp4").string()}, "",
        path.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "galaxy-frames: ffmpeg stopped taking frames\n");
    EXPECT_EQ(FolderNames(work), std::vector<std::string>{"bin"});
    fs::remove_all(work);
}

// One job and four: the same decoded video, the same PNG bytes, the same hashes in frame order, which
// are the known ones, and the lossless video's frames are the PNG files' pixels.
TEST(FramesJobs, FourJobsMakeWhatOneMakes) {
    fs::path work = MakeTempFolder();
    std::map<std::string, ToolRun> runs;
    for (const char* jobs : {"1", "4"}) {
        fs::path folder = work / jobs;
        ToolRun run = RunTool({"--seed", "3", "--frames", "802", "--every", "2", "--size", "48x36", "--hash", "--jobs",
                               jobs, "--rate", "20", "--out", (folder / "frames").string(), "--video",
                               (folder / "run.mp4").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        runs[jobs] = run;
        ToolRun lossless = RunTool({"--seed", "3", "--frames", "802", "--every", "2", "--size", "48x36", "--jobs", jobs,
                                    "--rate", "20", "--lossless", "--video", (folder / "run.mkv").string()});
        ASSERT_EQ(lossless.status, 0) << lossless.err;
    }
    EXPECT_TRUE(runs["1"].out == runs["4"].out);
    EXPECT_EQ(Lines(runs["4"].out), 401u);
    std::map<std::pair<int, int>, std::string> known = KnownHashes("tests/sim/known_hashes.txt");
    for (int frame : {400, 802}) {
        std::string line = known[{3, frame}];
        ASSERT_FALSE(line.empty()) << frame;
        EXPECT_NE(runs["4"].out.find(line + "\n"), std::string::npos) << line;
    }
    std::string one = DecodedFrames(Quoted(work / "1" / "run.mp4"));
    EXPECT_EQ(Lines(one), 401u);
    EXPECT_TRUE(DecodedFrames(Quoted(work / "4" / "run.mp4")) == one);
    std::vector<std::string> names = FolderNames(work / "1" / "frames");
    ASSERT_EQ(names.size(), 401u);
    for (const std::string& name : names) {
        EXPECT_EQ(ReadWholeFile(work / "1" / "frames" / name), ReadWholeFile(work / "4" / "frames" / name)) << name;
    }
    // The PNG files are numbered by frame, 2, 4, ...: ffmpeg reads them numbered 1, 2, 3, ...
    fs::create_directory(work / "numbered");
    for (size_t i = 0; i < names.size(); ++i) {
        char name[32];
        snprintf(name, sizeof name, "%06zu.png", i + 1);
        fs::create_symlink(work / "4" / "frames" / names[i], work / "numbered" / name);
    }
    std::string pictures = DecodedFrames("'" + (work / "numbered").string() + "/%06d.png'", "rgb24");
    EXPECT_EQ(Lines(pictures), 401u);
    EXPECT_TRUE(DecodedFrames(Quoted(work / "1" / "run.mkv"), "rgb24") == pictures);
    EXPECT_TRUE(DecodedFrames(Quoted(work / "4" / "run.mkv"), "rgb24") == pictures);
    fs::remove_all(work);
}

struct ProgressCase {
    std::vector<std::string> arguments;
    int terminal;
    std::vector<const char*> shown;  // each is in what the run wrote to standard error
    std::vector<const char*> absent;
};

// What a run writes to its standard error, on a pseudo-terminal or a file.
std::string RunShowing(const std::vector<std::string>& arguments, int terminal, int* status) {
    std::vector<std::string> words = {GALAXY_FRAMES};
    words.insert(words.end(), arguments.begin(), arguments.end());
    if (!terminal) {
        ToolRun run = RunTool(arguments);
        *status = run.status;
        return run.err;
    }
    int side = -1;
    pid_t child = forkpty(&side, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execv(GALAXY_FRAMES, argv.data());
        _exit(127);
    }
    std::string shown;
    char buffer[256];
    for (ssize_t got; (got = read(side, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, (size_t)got);
    }
    int wait = 0;
    waitpid(child, &wait, 0);
    close(side);
    *status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return shown;
}

TEST(FramesProgress, ATerminalGetsFramesRateAndTimeLeftAndAFileNothingUnlessAsked) {
    const std::vector<std::string> run = {"--seed", "3", "--frames", "300", "--size", "32x24"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = run;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    const ProgressCase cases[] = {
        {with({}), 1, {"\rframe 300 of 300, ", " fps, 0:00 left"}, {}},
        {with({"--jobs", "3"}), 1, {"\rframe 300 of 300, "}, {}},
        {with({"--quiet"}), 1, {}, {"frame"}},
        {with({}), 0, {}, {"frame"}},
        {with({"--progress"}), 0, {"galaxy-frames: frame 300 of 300, "}, {"\r"}},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.arguments.back() + (c.terminal ? " on a terminal" : " into a file"));
        int status = -1;
        auto start = std::chrono::steady_clock::now();
        std::string shown = RunShowing(c.arguments, c.terminal, &status);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(status, 0) << shown;
        for (const char* part : c.shown) {
            EXPECT_NE(shown.find(part), std::string::npos) << shown;
        }
        for (const char* part : c.absent) {
            EXPECT_EQ(shown.find(part), std::string::npos) << shown;
        }
        if (c.terminal && !c.shown.empty()) {
            // At most four lines a second, and the last one ends the line.
            EXPECT_LE((double)std::count(shown.begin(), shown.end(), '\r'), 4 * seconds + 3) << shown;
            EXPECT_EQ(shown.back(), '\n');
        }
    }
}

// The chunks of a resumable run that the record says are finished.
int FinishedChunks(const fs::path& parts) {
    std::string record = ReadWholeFile(parts / "record");
    int chunks = 0;
    for (size_t at = 0; (at = record.find("\nchunk ", at)) != std::string::npos; ++at) {
        ++chunks;
    }
    return chunks;
}

// 600 frames of two galaxies at 20 a second: fifteen chunks of 40.
const std::vector<std::string> kResumable = {"--seed", "1", "--frames", "600", "--size", "64x48", "--rate", "20"};

std::vector<std::string> Resumable(const fs::path& video, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = kResumable;
    arguments.insert(arguments.end(), {"--video", video.string(), "--resume"});
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Waits until the record of the run's folder `parts` names `chunks` finished chunks. Bounded only so that a
// tool that never gets there fails the test instead of hanging it.
void WaitForFinishedChunks(const fs::path& parts, int chunks) {
    for (int i = 0; i < 30000 && FinishedChunks(parts) < chunks; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Starts a resumable run of two workers that hold once each has finished a chunk, and stops it there with
// SIGINT; the finished chunks, two.
int StopMidway(const fs::path& video, std::vector<std::string> more = {}) {
    fs::path parts = video.string() + ".parts";
    more.insert(more.end(), {"--jobs", "2"});
    RunningTool running = StartTool(Resumable(video, more), "", nullptr, HoldAfter(1));
    WaitForFinishedChunks(parts, 2);
    kill(running.pid, SIGINT);
    ToolRun stopped = WaitForTool(running);
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    EXPECT_EQ(stopped.err,
              "galaxy-frames: stopped by SIGINT; the finished chunks are kept for --resume, the unfinished files "
              "removed\n");
    EXPECT_FALSE(fs::exists(video));
    int finished = FinishedChunks(parts);
    EXPECT_EQ(finished, 2);
    return finished;
}

std::string WholeRunFrames(const fs::path& work) {
    std::vector<std::string> whole = kResumable;
    whole.insert(whole.end(), {"--video", (work / "whole.mp4").string()});
    EXPECT_EQ(RunTool(whole).status, 0);
    return DecodedFrames(Quoted(work / "whole.mp4"));
}

TEST(FramesResume, AStoppedRunGoesOnFromItsFinishedChunksToTheSameFrames) {
    fs::path work = MakeTempFolder();
    std::string expected = WholeRunFrames(work);
    ASSERT_EQ(Lines(expected), 600u);
    fs::path video = work / "run.mp4";
    int finished = StopMidway(video);
    ToolRun resumed = RunTool(Resumable(video, {"--jobs", "3"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.err, "galaxy-frames: resuming with " + std::to_string(finished) + " of 15 chunks done\n");
    EXPECT_TRUE(DecodedFrames(Quoted(video)) == expected);
    EXPECT_FALSE(fs::exists(work / "run.mp4.parts"));
    fs::remove_all(work);
}

// An alpha run takes none of an opaque run's chunks, and goes on from its own after SIGINT.
TEST(FramesResume, AnAlphaRunReusesOnlyAlphaChunks) {
    fs::path work = MakeTempFolder();
    std::vector<std::string> whole = kResumable;
    whole.insert(whole.end(), {"--alpha", "--video", (work / "whole.webm").string()});
    ASSERT_EQ(RunTool(whole).status, 0);
    std::string expected = DecodedFrames(Quoted(work / "whole.webm"), "rgba", "-c:v libvpx-vp9");
    ASSERT_EQ(Lines(expected), 600u);
    fs::path video = work / "run.webm";
    StopMidway(video);
    ToolRun alpha = RunTool(Resumable(video, {"--alpha"}));
    ASSERT_EQ(alpha.status, 0) << alpha.err;
    EXPECT_EQ(alpha.err, "galaxy-frames: " + (work / "run.webm.parts").string() +
                             " is of another version or other settings; rendering afresh\n");
    EXPECT_TRUE(DecodedFrames(Quoted(video), "rgba", "-c:v libvpx-vp9") == expected);
    fs::path again = work / "again.webm";
    int finished = StopMidway(again, {"--alpha"});
    ToolRun resumed = RunTool(Resumable(again, {"--alpha", "--jobs", "3"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.err, "galaxy-frames: resuming with " + std::to_string(finished) + " of 15 chunks done\n");
    EXPECT_TRUE(DecodedFrames(Quoted(again), "rgba", "-c:v libvpx-vp9") == expected);
    fs::remove_all(work);
}

// A part counts its own chunks: part 2 of 3 has 5 of the 15.
TEST(FramesResume, APartCountsItsOwnChunks) {
    fs::path work = MakeTempFolder();
    fs::path video = work / "part.mp4";
    RunningTool running = StartTool(Resumable(video, {"--part", "2/3", "--jobs", "1"}), "", nullptr, HoldAfter(1));
    WaitForFinishedChunks(video.string() + ".parts", 1);
    kill(running.pid, SIGINT);
    ASSERT_EQ(WaitForTool(running).status, 130);
    int finished = FinishedChunks(video.string() + ".parts");
    ASSERT_EQ(finished, 1);
    ToolRun resumed = RunTool(Resumable(video, {"--part", "2/3"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.err, "galaxy-frames: resuming with " + std::to_string(finished) + " of 5 chunks done\n");
    fs::remove_all(work);
}

TEST(FramesResume, ADamagedChunkIsRenderedAgain) {
    fs::path work = MakeTempFolder();
    std::string expected = WholeRunFrames(work);
    fs::path video = work / "run.mp4";
    int finished = StopMidway(video);
    // One that the record names finished.
    std::string record = ReadWholeFile(work / "run.mp4.parts" / "record");
    int chunk = atoi(record.c_str() + record.find("\nchunk ") + 7);
    char name[32];
    snprintf(name, sizeof name, "chunk-%06d.mp4", chunk);
    fs::path damaged = work / "run.mp4.parts" / name;
    std::string bytes = ReadWholeFile(damaged);
    bytes[bytes.size() / 2] ^= 0x40;
    std::ofstream(damaged, std::ios::binary) << bytes;
    ToolRun resumed = RunTool(Resumable(video));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("galaxy-frames: chunk " + std::to_string(chunk + 1) + " in " +
                               (work / "run.mp4.parts").string() + " is damaged or missing; rendering it again\n"),
              std::string::npos)
        << resumed.err;
    EXPECT_NE(resumed.err.find("resuming with " + std::to_string(finished - 1) + " of 15"), std::string::npos)
        << resumed.err;
    EXPECT_TRUE(DecodedFrames(Quoted(video)) == expected);
    fs::remove_all(work);
}

TEST(FramesResume, AChangedArgumentStartsAfresh) {
    fs::path work = MakeTempFolder();
    fs::path video = work / "run.mp4";
    StopMidway(video);
    ToolRun resumed = RunTool(Resumable(video, {"--crf", "30"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.err, "galaxy-frames: " + (work / "run.mp4.parts").string() +
                               " is of another version or other settings; rendering afresh\n");
    std::vector<std::string> fresh = kResumable;
    fresh.insert(fresh.end(), {"--crf", "30", "--video", (work / "fresh.mp4").string()});
    ToolRun afresh = RunTool(fresh);
    ASSERT_EQ(afresh.status, 0) << afresh.err;
    EXPECT_TRUE(DecodedFrames(Quoted(video)) == DecodedFrames(Quoted(work / "fresh.mp4")));
    fs::remove_all(work);
}

// A resumed run's folder is one live run's: a second run on the same output is refused with the first's
// host and process id, and the first goes on unharmed.
TEST(FramesResume, ASecondRunWhileTheFirstLivesIsRefusedNamingIt) {
    fs::path work = MakeTempFolder();
    std::vector<std::string> whole = kResumable;
    whole.insert(whole.end(), {"--video", (work / "whole.mp4").string()});
    ASSERT_EQ(RunTool(whole).status, 0);
    fs::path video = work / "run.mp4";
    std::vector<std::string> resumable = Resumable(video, {"--jobs", "1"});
    // The first holds once it has finished a chunk, and goes on at SIGUSR1, once the second has been answered.
    RunningTool first = StartTool(resumable, "", nullptr, HoldAfter(1));
    fs::path parts = video.string() + ".parts";
    WaitForFinishedChunks(parts, 1);
    ToolRun second = RunTool(resumable);
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_EQ(second.err, "galaxy-frames: " + parts.string() + " is in use by process " + std::to_string(first.pid) +
                              " on host " + host + "; run again once it has ended\n");
    EXPECT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0) << "the first ended before the second was answered";
    kill(first.pid, SIGUSR1);
    ToolRun done = WaitForTool(first);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
    EXPECT_TRUE(DecodedFrames(Quoted(video)) == DecodedFrames(Quoted(work / "whole.mp4")));
    EXPECT_FALSE(fs::exists(parts));
    fs::remove_all(work);
}

// Part I of N, each in a folder of its own as on machines of their own; of 600 frames (15 chunks), or of
// `frames`; `more` are further arguments, and the part's name follows them.
fs::path MakePart(const fs::path& work, const std::string& seed, int index, int parts,
                  const std::string& frames = "600", const std::vector<std::string>& more = {},
                  const std::string& name = "part.mp4") {
    fs::path folder = work / ("part" + std::to_string(index) + "-of-" + std::to_string(parts) + "-" + seed +
                              (more.empty() ? "" : "-" + more[0].substr(2)));
    fs::create_directory(folder);
    fs::create_directory_symlink(fs::absolute("Data"), folder / "Data");
    std::vector<std::string> arguments = {
        "--seed", seed, "--frames", frames, "--size", "64x48",
        "--rate", "20", "--video",  name,   "--part", std::to_string(index) + "/" + std::to_string(parts)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ToolRun run = RunTool(arguments, folder.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return folder / name;
}

TEST(FramesParts, ThreePartsJoinIntoTheFramesOfOneRun) {
    fs::path work = MakeTempFolder();
    std::string expected = WholeRunFrames(work);
    std::vector<std::string> join = {"--join", (work / "joined.mp4").string()};
    for (int index = 1; index <= 3; ++index) {
        join.push_back(MakePart(work, "1", index, 3).string());
    }
    ToolRun run = RunTool(join);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(DecodedFrames(Quoted(work / "joined.mp4")) == expected);
    std::string bytes = ReadWholeFile(work / "joined.mp4");
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    EXPECT_EQ(bytes.find("galaxy-frames part"), std::string::npos) << "the parts' labels stay in the parts";
    fs::remove_all(work);
}

// Parts with alpha join into a file that still declares it, with the frames of one run; a part without
// alpha is another render's.
TEST(FramesParts, PartsWithAlphaJoinWithTheirAlpha) {
    fs::path work = MakeTempFolder();
    std::vector<std::string> whole = kResumable;
    whole.insert(whole.end(), {"--alpha", "--video", (work / "whole.webm").string()});
    ASSERT_EQ(RunTool(whole).status, 0);
    std::vector<std::string> join = {"--join", (work / "joined.webm").string()};
    for (int index = 1; index <= 2; ++index) {
        join.push_back(MakePart(work, "1", index, 2, "600", {"--alpha"}, "part.webm").string());
    }
    ToolRun run = RunTool(join);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream_tags=alpha_mode -of csv=p=0 " +
                            Quoted(work / "joined.webm")),
              "1\n");
    EXPECT_TRUE(DecodedFrames(Quoted(work / "joined.webm"), "rgba", "-c:v libvpx-vp9") ==
                DecodedFrames(Quoted(work / "whole.webm"), "rgba", "-c:v libvpx-vp9"));
    fs::path opaque = MakePart(work, "1", 2, 2, "600", {}, "part.webm");
    ToolRun mixed = RunTool({"--join", (work / "mixed.webm").string(), join[2], opaque.string()});
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.err.find(" alpha=0, not "), std::string::npos) << mixed.err;
    EXPECT_FALSE(fs::exists(work / "mixed.webm"));
    fs::remove_all(work);
}

// An MP4's label is read from its boxes, any other container's by ffprobe.
TEST(FramesParts, PartsInMatroskaJoinToo) {
    fs::path work = MakeTempFolder();
    std::vector<std::string> whole = {"--seed", "1",      "--frames", "120",     "--size",
                                      "64x48",  "--rate", "20",       "--video", (work / "whole.mkv").string()};
    ASSERT_EQ(RunTool(whole).status, 0);
    ToolRun run = RunTool({"--join", (work / "joined.mkv").string(), MakePart(work, "1", 1, 2, "120", {}, "part.mkv"),
                           MakePart(work, "1", 2, 2, "120", {}, "part.mkv")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(DecodedFrames(Quoted(work / "joined.mkv")) == DecodedFrames(Quoted(work / "whole.mkv")));
    fs::remove_all(work);
}

struct BadJoin {
    const char* what;
    std::vector<int> parts;  // 1 to 3: seed 1's parts; 11: part 1 of seed 2
    const char* message;     // the start of the one line
};

// The case's parts joined into `joined`, after the name `first` when one is given: refused with status 2
// and one line that starts with the case's words, and no video made.
void ExpectJoinRefused(const BadJoin& c, std::map<int, std::string>& made, const fs::path& joined,
                       const std::string& first = "") {
    std::vector<std::string> arguments = {"--join", joined.string()};
    if (!first.empty()) {
        arguments.push_back(first);
    }
    for (int part : c.parts) {
        arguments.push_back(made[part]);
    }
    ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find(c.message), 0u) << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_FALSE(fs::exists(joined));
}

TEST(FramesParts, PartsThatDoNotFitGiveTheReasonStatusTwoAndNoFile) {
    fs::path work = MakeTempFolder();
    std::map<int, std::string> made;
    for (int index = 1; index <= 2; ++index) {
        made[index] = MakePart(work, "1", index, 3).string();
    }
    made[3] = MakePart(work, "1", 3, 3).string();
    made[11] = MakePart(work, "2", 1, 3).string();
    const BadJoin cases[] = {
        {"a part missing", {1, 3}, "galaxy-frames: part 2 of 3 is missing before "},
        {"the last part missing", {1, 2}, "galaxy-frames: part 3 of 3 is missing after "},
        {"a part twice", {1, 2, 2, 3}, "galaxy-frames: "},
        {"a part of another seed", {11, 2, 3}, "galaxy-frames: "},
        {"out of order", {2, 1, 3}, "galaxy-frames: part 1 of 3 is missing before "},
    };
    for (const BadJoin& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectJoinRefused(c, made, work / "joined.mp4");
        EXPECT_EQ(std::count_if(fs::directory_iterator(work), fs::directory_iterator(),
                                [](const fs::directory_entry& e) { return e.is_regular_file(); }),
                  0);
    }
    ToolRun twice = RunTool({"--join", (work / "j.mp4").string(), made[1], made[2], made[2], made[3]});
    EXPECT_NE(twice.err.find(" are both part 2 of 3"), std::string::npos) << twice.err;
    ToolRun seed = RunTool({"--join", (work / "j.mp4").string(), made[1], made[11], made[3]});
    EXPECT_NE(seed.err.find("is of another render than " + made[1] + " (seed=2 "), std::string::npos) << seed.err;
    fs::remove_all(work);
}

// 120 frames at 20 a second are 3 chunks of 40: of 4 parts, part 1 gets none, and parts 2 to 4 one each.
TEST(FramesParts, MorePartsThanChunksLeaveAPartEmptyAndTheJoinKnowsIt) {
    fs::path work = MakeTempFolder();
    fs::path empty = work / "empty";
    fs::create_directory(empty);
    fs::create_directory_symlink(fs::absolute("Data"), empty / "Data");
    ToolRun none = RunTool({"--seed", "1", "--frames", "120", "--size", "64x48", "--rate", "20", "--video", "part.mp4",
                            "--part", "1/4", "--resume"},
                           empty.string());
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err, "galaxy-frames: part 1 of 4 gets none of the render's 3 chunks; it writes no file\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(empty), fs::directory_iterator()), 1) << "only Data/ is there";
    std::map<int, std::string> made;
    for (int index = 2; index <= 4; ++index) {
        made[index] = MakePart(work, "1", index, 4, "120").string();
    }
    made[12] = MakePart(work, "2", 2, 4, "120").string();
    std::string absent = (empty / "part.mp4").string();
    std::vector<std::string> whole = {"--seed", "1",      "--frames", "120",     "--size",
                                      "64x48",  "--rate", "20",       "--video", (work / "whole.mp4").string()};
    ASSERT_EQ(RunTool(whole).status, 0);
    std::string expected = DecodedFrames(Quoted(work / "whole.mp4"));
    const std::vector<std::string> joins[] = {{absent, made[2], made[3], made[4]}, {made[2], made[3], made[4]}};
    for (const std::vector<std::string>& parts : joins) {
        std::vector<std::string> arguments = {"--join", (work / "joined.mp4").string()};
        arguments.insert(arguments.end(), parts.begin(), parts.end());
        ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(DecodedFrames(Quoted(work / "joined.mp4")) == expected);
        fs::remove(work / "joined.mp4");
    }
    const BadJoin cases[] = {
        {"a part with a chunk missing", {2, 4}, "galaxy-frames: part 3 of 4 is missing before "},
        {"the last part missing", {2, 3}, "galaxy-frames: part 4 of 4 is missing after "},
        {"out of order", {3, 2, 4}, "galaxy-frames: part 2 of 4 is missing before "},
        {"the first out of order", {2, 4, 3}, "galaxy-frames: part 3 of 4 is missing before "},
        {"a part of another seed", {12, 3, 4}, "galaxy-frames: "},
    };
    for (const BadJoin& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectJoinRefused(c, made, work / "joined.mp4", absent);
    }
    ToolRun named = RunTool({"--join", (work / "j.mp4").string(), made[2], (work / "none.mp4").string(), made[4]});
    EXPECT_EQ(named.err, "galaxy-frames: part 3 of 4 is missing before " + made[4] + ", which is part 4\n");
    fs::remove_all(work);
}

// Nodes in PID namespaces of their own give their tasks the same process id: two parts, each the first
// process of its namespace, render side by side into one folder, and their join is the one-process render.
TEST(FramesParts, TwoPartsOfTheSameProcessIdInOneFolderBothSucceed) {
    fs::path work = MakeTempFolder();
    std::string expected = WholeRunFrames(work);
    fs::create_directory_symlink(fs::absolute("Data"), work / "Data");
    std::vector<pid_t> children;
    for (int index = 1; index <= 2; ++index) {
        std::string part = std::to_string(index);
        pid_t child = fork();
        if (child == 0) {
            if (chdir(work.c_str()) != 0) {
                _exit(126);
            }
            int out = open(("out-" + part).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(("err-" + part).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            // A user who is not root gets the namespaces inside a user namespace of their own.
            std::vector<std::string> words = {"unshare", "--pid", "--fork", "--mount-proc"};
            if (geteuid() != 0) {
                words.insert(words.end(), {"--user", "--map-root-user"});
            }
            words.insert(words.end(), {"sh", "-c", "echo $$; exec \"$0\" \"$@\"", GALAXY_FRAMES});
            words.insert(words.end(), kResumable.begin(), kResumable.end());
            words.insert(words.end(), {"--jobs", "2", "--video", "part-" + part + ".mp4", "--part", part + "/2"});
            std::vector<char*> argv;
            for (std::string& word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            execvp("unshare", argv.data());
            _exit(127);
        }
        children.push_back(child);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        waitpid(children[i], &status, 0);
        std::string part = std::to_string(i + 1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "part " << part << ": " << ReadWholeFile(work / ("err-" + part));
        EXPECT_EQ(ReadWholeFile(work / ("out-" + part)), "1\n") << "each the first process of its namespace";
        EXPECT_EQ(ReadWholeFile(work / ("err-" + part)), "");
    }
    ToolRun join = RunTool(
        {"--join", (work / "joined.mp4").string(), (work / "part-1.mp4").string(), (work / "part-2.mp4").string()});
    ASSERT_EQ(join.status, 0) << join.err;
    EXPECT_TRUE(DecodedFrames(Quoted(work / "joined.mp4")) == expected);
    fs::remove_all(work);
}

}  // namespace
