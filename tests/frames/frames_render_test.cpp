// Tests of galaxy-frames' output: the very frames the program draws, reproducible, and whole ones only when cut short.
#include <gtest/gtest.h>

#include <png.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "scene/scene.h"
#include "sim/hash.h"
#include "sim/sim.h"
#include "tests/frames/run_tool.h"
#include "frames/files.h"
#include "frames/headless/headless_gl.h"

namespace {

namespace fs = std::filesystem;

struct Frame {
    std::string hashLine;
    std::vector<unsigned char> rgb;  // top row first
};

// Top row first, as a PNG holds them.
std::vector<unsigned char> ReadBackRgb(int width, int height) {
    std::vector<unsigned char> rgba = ReadHeadlessPixels();
    std::vector<unsigned char> rgb;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgba[((size_t)y * width + x) * 4];
            rgb.insert(rgb.end(), p, p + 3);
        }
    }
    return rgb;
}

// What the program does: its window's set-up at this size, its clock's seed replaced by `seed`,
// then one DrawFrame per frame; `kept`, when given, gets every `every`-th frame.
Frame DrawLikeTheProgram(uint32_t seed, int frames, int width, int height, float zoom, int every = 0,
                         std::vector<std::vector<unsigned char>>* kept = nullptr) {
    Frame frame;
    if (!OpenHeadlessGl(width, height)) {
        return frame;
    }
    ResizeScene(width, height);
    if (!SetupScene()) {
        CloseHeadlessGl();
        return frame;
    }
    SeedRandom(seed);
    CreateGalaxySim();
    g_zoom = zoom;
    for (int i = 1; i <= frames; ++i) {
        DrawFrame();
        if (kept && i % every == 0) {
            kept->push_back(ReadBackRgb(width, height));
        }
    }
    char line[64];
    snprintf(line, sizeof line, "%d %016llx\n", frames, (unsigned long long)HashGalaxySim(g_sim));
    frame.hashLine = line;
    frame.rgb = ReadBackRgb(width, height);
    CloseHeadlessGl();
    g_zoom = -10.0f;
    return frame;
}

// The file's pixels as libpng reads them into `format`: PNG_FORMAT_RGB, or PNG_FORMAT_RGBA for a file
// with alpha, whose pixels are then as written.
std::vector<unsigned char> ReadPngRgb(const fs::path& path, int* width, int* height,
                                      png_uint_32 format = PNG_FORMAT_RGB) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return rgb;
    }
    image.format = format;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        rgb.clear();
    }
    *width = (int)image.width;
    *height = (int)image.height;
    return rgb;
}

size_t LitBytes(const std::vector<unsigned char>& rgb) {
    size_t lit = 0;
    for (unsigned char byte : rgb) {
        lit += byte != 0;
    }
    return lit;
}

struct Case {
    uint32_t seed;
    int frame;
    int width;
    int height;
    float zoom;         // the program's g_zoom
    const char* given;  // --zoom: a distance, or the offset itself
};

// Seed 58258 makes four galaxies of 1456 to 1497 stars; frame 803 is the second frame of the
// scenario that follows the seed's own, drawn on from the same random source.
const Case kCases[] = {
    {1, 1, 160, 120, -10.0f, "-10"},
    {58258, 40, 200, 150, -6.0f, "6"},
    {12345, 803, 64, 48, -10.0f, "10"},
};

TEST(FramesRender, ToolFrameIsTheProgramsFrameForTheSeed) {
    for (const Case& c : kCases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + " frame " + std::to_string(c.frame));
        Frame program = DrawLikeTheProgram(c.seed, c.frame, c.width, c.height, c.zoom);
        ASSERT_FALSE(program.rgb.empty());
        EXPECT_GT(LitBytes(program.rgb), 0u);
        fs::path out = MakeTempFolder();
        char size[32];
        snprintf(size, sizeof size, "%dx%d", c.width, c.height);
        ToolRun run = RunTool({"--seed", std::to_string(c.seed), "--frames", std::to_string(c.frame), "--every",
                               std::to_string(c.frame), "--size", size, "--zoom", c.given, "--out", out.string(),
                               "--hash"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, program.hashLine);
        char name[64];
        FrameFileName(name, sizeof name, c.frame, c.frame);
        int width = 0, height = 0;
        std::vector<unsigned char> tool = ReadPngRgb(out / name, &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_TRUE(tool == program.rgb);
        EXPECT_EQ(FolderNames(out).size(), 1u);
        fs::remove_all(out);
    }
}

std::vector<std::string> RenderRun(uint32_t seed, const fs::path& out, ToolRun* run) {
    *run = RunTool({"--seed", std::to_string(seed), "--frames", "6", "--every", "3", "--size", "160x120", "--out",
                    out.string(), "--hash"});
    std::vector<std::string> pictures;
    for (const char* name : {"frame-000003.png", "frame-000006.png"}) {
        pictures.push_back(ReadWholeFile(out / name));
    }
    return pictures;
}

TEST(FramesRender, SameSeedGivesTheSameBytesAndHashesAndOtherSeedsDiffer) {
    fs::path work = MakeTempFolder();
    ToolRun first, second, other;
    std::vector<std::string> firstPictures = RenderRun(58258, work / "first", &first);
    std::vector<std::string> secondPictures = RenderRun(58258, work / "second", &second);
    std::vector<std::string> otherPictures = RenderRun(58259, work / "other", &other);
    for (const ToolRun* run : {&first, &second, &other}) {
        EXPECT_EQ(run->status, 0) << run->err;
        // Standard error is no terminal here: no progress, and nothing went wrong.
        EXPECT_EQ(run->err, "");
    }
    EXPECT_EQ(first.out.substr(0, 2), "3 ");
    EXPECT_NE(first.out.find("\n6 "), std::string::npos) << first.out;
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(firstPictures, secondPictures);
    for (size_t i = 0; i < firstPictures.size(); ++i) {
        EXPECT_GT(firstPictures[i].size(), 100u);
        EXPECT_NE(firstPictures[i], otherPictures[i]);
    }
    EXPECT_NE(first.out.substr(2, 16), other.out.substr(2, 16));
    EXPECT_NE(first.out.substr(first.out.size() - 17), other.out.substr(other.out.size() - 17));
    fs::remove_all(work);
}

TEST(FramesRender, ShowsProgressWhenStandardErrorIsATerminal) {
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(GALAXY_FRAMES, GALAXY_FRAMES, "--seed", "3", "--frames", "3", "--size", "32x32", (char*)nullptr);
        _exit(127);
    }
    std::string shown;
    char buffer[256];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, (size_t)got);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_NE(shown.find("frame 3 of 3"), std::string::npos) << shown;
}

struct VideoCase {
    const char* size;
    int frames;
    int every;
    const char* probed;  // width, height, rate and frame count as ffprobe tells them
};

// Odd sides are padded to even ones for the encoder.
const VideoCase kVideoCases[] = {
    {"63x47", 24, 2, "64,48,60/1,12\n"},
    {"160x120", 45, 1, "160,120,60/1,45\n"},
};

// ffmpeg is one of the test packages that tools/install-deps.sh installs, so its absence is a failure.
TEST(FramesRender, EncodesAVideoOfEveryKeptFrameAtSixtyFramesPerSecond) {
    ASSERT_EQ(system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1"), 0)
        << "ffmpeg and ffprobe are not installed";
    for (const VideoCase& c : kVideoCases) {
        SCOPED_TRACE(c.size);
        fs::path work = MakeTempFolder();
        fs::path video = work / "run.mp4";
        ToolRun run = RunTool({"--seed", "5", "--frames", std::to_string(c.frames), "--every", std::to_string(c.every),
                               "--size", c.size, "--video", video.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::string probe =
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
            video.string() + "'";
        FILE* pipe = popen(probe.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[256] = {0};
        if (!fgets(line, sizeof line, pipe)) {
            line[0] = 0;
        }
        pclose(pipe);
        EXPECT_STREQ(line, c.probed);
        fs::remove_all(work);
    }
}

std::string FrameName(int frame, int lastFrame) {
    char name[64];
    FrameFileName(name, sizeof name, frame, lastFrame);
    return name;
}

// A run cut short leaves frames 1 to K of `lastFrame`, each a whole picture, and nothing else.
// Returns K.
int ExpectWholeFramesFromTheFirst(const fs::path& folder, int width, int height, int lastFrame) {
    std::vector<std::string> names = FolderNames(folder);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], FrameName((int)i + 1, lastFrame));
        int w = 0, h = 0;
        EXPECT_EQ(ReadPngRgb(folder / names[i], &w, &h).size(), (size_t)width * height * 3) << names[i];
    }
    return (int)names.size();
}

struct NameEvent {
    uint32_t mask;
    std::string name;
};

std::vector<NameEvent> ReadNameEvents(int watch) {
    std::vector<NameEvent> events;
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            inotify_event* event = (inotify_event*)at;
            if (event->len) {
                events.push_back(NameEvent{event->mask, event->name});
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    return events;
}

// Ten kept frames, encoded by one thread and by many: the files are the program's frames, byte for
// byte the same whatever the threads, and each name appears only by a rename, in frame order.
TEST(FramesOutput, FilesAreTheSameBytesNamedInFrameOrderWhateverTheThreads) {
    const int width = 120, height = 90, frames = 30, every = 3;
    std::vector<std::vector<unsigned char>> program;
    DrawLikeTheProgram(58258, frames, width, height, -10.0f, every, &program);
    ASSERT_EQ(program.size(), 10u);
    std::vector<std::string> expectedNames;
    for (int frame = every; frame <= frames; frame += every) {
        expectedNames.push_back(FrameName(frame, frames));
    }
    fs::path work = MakeTempFolder();
    std::vector<std::string> first;
    for (const char* threads : {"1", "2", "5", "16"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        fs::path out = work / threads;
        fs::create_directory(out);
        int watch = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, out.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO), 0);
        ToolRun run = RunTool({"--seed", "58258", "--frames", std::to_string(frames), "--every", std::to_string(every),
                               "--size", "120x90", "--out", out.string(), "--threads", threads});
        std::vector<NameEvent> events = ReadNameEvents(watch);
        close(watch);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FolderNames(out), expectedNames);
        std::vector<std::string> named;
        for (const NameEvent& event : events) {
            int final = std::find(expectedNames.begin(), expectedNames.end(), event.name) != expectedNames.end();
            if (event.mask & IN_MOVED_TO) {
                named.push_back(event.name);
            } else {
                EXPECT_FALSE(final) << event.name << " was written under its own name";
            }
        }
        EXPECT_EQ(named, expectedNames);
        std::vector<std::string> files;
        for (size_t i = 0; i < expectedNames.size(); ++i) {
            files.push_back(ReadWholeFile(out / expectedNames[i]));
            int w = 0, h = 0;
            EXPECT_TRUE(ReadPngRgb(out / expectedNames[i], &w, &h) == program[i]) << expectedNames[i];
        }
        if (first.empty()) {
            first = files;
        }
        EXPECT_TRUE(files == first);
    }
    fs::remove_all(work);
}

// With --alpha, laid over black with round-to-nearest, the files are the program's frames, alpha 0
// exactly where it drew black; the pixels are separated once for the PNG encoders and ffmpeg together.
TEST(FramesOutput, AlphaFilesLaidOverBlackAreTheProgramsFrames) {
    const int frames = 30, every = 3;
    std::vector<std::vector<unsigned char>> program;
    DrawLikeTheProgram(58258, frames, 120, 90, -10.0f, every, &program);
    ASSERT_EQ(program.size(), 10u);
    fs::path work = MakeTempFolder();
    std::vector<std::string> first;
    for (const char* threads : {"1", "5"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        fs::path out = work / threads;
        ToolRun run = RunTool({"--seed", "58258", "--frames", std::to_string(frames), "--every", std::to_string(every),
                               "--size", "120x90", "--alpha", "--out", out.string(), "--threads", threads, "--video",
                               (work / (std::string(threads) + ".mkv")).string(), "--lossless"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> files;
        for (size_t i = 0; i < program.size(); ++i) {
            std::string name = FrameName(every * (int)(i + 1), frames);
            files.push_back(ReadWholeFile(out / name));
            int w = 0, h = 0;
            std::vector<unsigned char> rgba = ReadPngRgb(out / name, &w, &h, PNG_FORMAT_RGBA);
            ASSERT_EQ(rgba.size(), program[i].size() / 3 * 4) << name;
            std::vector<unsigned char> over(program[i].size());
            size_t wrongAlpha = 0;
            for (size_t p = 0; p < over.size() / 3; ++p) {
                const unsigned char* pixel = &rgba[p * 4];
                for (int k = 0; k < 3; ++k) {
                    over[p * 3 + k] = (unsigned char)((pixel[k] * pixel[3] + 127) / 255);
                }
                const unsigned char* drawn = &program[i][p * 3];
                wrongAlpha += pixel[3] != std::max({drawn[0], drawn[1], drawn[2]});
            }
            EXPECT_TRUE(over == program[i]) << name;
            EXPECT_EQ(wrongAlpha, 0u) << name;
        }
        if (first.empty()) {
            first = files;
        }
        EXPECT_TRUE(files == first);
    }
    fs::remove_all(work);
}

// Small frames, more of them than any disk in these tests holds, drawn by one process, which names
// them in frame order.
const int kSmallRunFrames = 1000;
const std::vector<std::string> kSmallFrameRun = {"--seed", "58258", "--frames", "1000",
                                                 "--size", "64x48", "--jobs",   "1"};

std::vector<std::string> WithOut(std::vector<std::string> arguments, const fs::path& out, const char* threads) {
    arguments.insert(arguments.end(), {"--out", out.string(), "--threads", threads});
    return arguments;
}

// The one line a failed write gives, naming a frame that is not there.
void ExpectOneWriteFailure(const ToolRun& run, const fs::path& out, int whole, const char* reason) {
    EXPECT_EQ(run.status, 1) << run.err;
    std::string prefix = "galaxy-frames: cannot write " + (out / "frame-").string();
    ASSERT_EQ(run.err.find(prefix), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(std::string(".png: ") + reason + "\n"), std::string::npos) << run.err;
    EXPECT_GT(atoi(run.err.c_str() + prefix.size()), whole) << run.err;
}

// A disk of 2,000 bytes, through the tool's test hook: it works wherever the tests run.
TEST(FramesOutput, FullDiskStopsAtOnceLeavingOnlyWholeFrames) {
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        fs::path work = MakeTempFolder();
        fs::path out = work / "frames";
        ToolRun run = RunTool(WithOut(kSmallFrameRun, out, threads), "", nullptr,
                              {"GALAXY_FRAMES_TEST_DISK_BYTES=2000"});
        int whole = ExpectWholeFramesFromTheFirst(out, 64, 48, kSmallRunFrames);
        EXPECT_GT(whole, 0);
        EXPECT_LT(whole, 30);
        ExpectOneWriteFailure(run, out, whole, "No space left on device");
        fs::remove_all(work);
    }
}

// Frame 5 cannot take its name, held by a folder, while later frames are already written: those are
// removed, and the frames before stay.
TEST(FramesOutput, NameThatCannotBeTakenStopsTheRunAndRemovesTheFramesAfterIt) {
    fs::path work = MakeTempFolder();
    fs::path out = work / "frames";
    fs::create_directories(out / FrameName(5, kSmallRunFrames) / "taken");
    ToolRun run = RunTool(WithOut(kSmallFrameRun, out, "8"));
    fs::remove_all(out / FrameName(5, kSmallRunFrames));
    EXPECT_EQ(ExpectWholeFramesFromTheFirst(out, 64, 48, kSmallRunFrames), 4);
    EXPECT_EQ(run.err,
              "galaxy-frames: cannot write " + (out / FrameName(5, kSmallRunFrames)).string() + ": Is a directory\n");
    EXPECT_EQ(run.status, 1);
    fs::remove_all(work);
}

// A real small disk: a tmpfs mounted in a mount namespace of the child's own, so that it goes away
// with the child whatever happens. The child copies what the tool left to where the test sees it.
TEST(FramesOutput, FullTmpfsStopsAtOnceLeavingOnlyWholeFrames) {
    fs::path work = MakeTempFolder();
    fs::path disk = work / "disk";
    fs::path seen = work / "seen";
    fs::create_directory(disk);
    fs::path outputs = MakeTempFolder();
    pid_t child = fork();
    if (child == 0) {
        int flags = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
        if (unshare(flags) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
            _exit(77);
        }
        ToolRun run = RunTool(WithOut(kSmallFrameRun, disk / "frames", "3"));
        std::ofstream(outputs / "err") << run.err;
        fs::copy(disk / "frames", seen);
        _exit(run.status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        fs::remove_all(work);
        fs::remove_all(outputs);
        GTEST_SKIP() << "no mount namespace here for a small tmpfs";
    }
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ReadWholeFile(outputs / "err")};
    int whole = ExpectWholeFramesFromTheFirst(seen, 64, 48, kSmallRunFrames);
    EXPECT_GT(whole, 0);
    ExpectOneWriteFailure(run, disk / "frames", whole, "No space left on device");
    fs::remove_all(work);
    fs::remove_all(outputs);
}

// The folder is moved away once frame 5 is there: the tool's next file has nowhere to go. The tool's test
// hook holds it in its second chunk meanwhile, so that it cannot have finished first, and SIGUSR1 lets it go on.
TEST(FramesOutput, VanishedFolderStopsAtOnceLeavingOnlyWholeFrames) {
    fs::path work = MakeTempFolder();
    fs::path out = work / "frames";
    fs::path gone = work / "gone";
    RunningTool running = StartTool(WithOut(kSmallFrameRun, out, "4"), "", nullptr, HoldAfter(1));
    // Bounded only so that a tool that never gets there fails the test instead of hanging it.
    for (int i = 0; i < 30000 && !fs::exists(out / FrameName(5, kSmallRunFrames)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fs::rename(out, gone);
    kill(running.pid, SIGUSR1);
    ToolRun run = WaitForTool(running);
    // Files open when the folder moved are finished there, in the run's own hidden folder only, which
    // moved with it.
    for (const std::string& name : FolderNames(gone)) {
        if (name[0] == '.') {
            EXPECT_EQ(name.rfind(".galaxy-frames-", 0), 0u) << name;
            EXPECT_TRUE(fs::is_directory(gone / name)) << name;
            fs::remove_all(gone / name);
        }
    }
    int whole = ExpectWholeFramesFromTheFirst(gone, 64, 48, kSmallRunFrames);
    EXPECT_GE(whole, 5);
    EXPECT_LT(whole, kSmallRunFrames);
    ExpectOneWriteFailure(run, out, whole, "No such file or directory");
    fs::remove_all(work);
}

struct StopCase {
    int signal;
    int video;  // --video, else --out
};

// A run stopped by SIGINT or SIGTERM ends ffmpeg and the encoders, leaves no unfinished file, video or
// picture, and exits with 128 + the signal.
TEST(FramesOutput, StopSignalRemovesWhatIsUnfinishedAndExitsWith128PlusTheSignal) {
    const StopCase cases[] = {{SIGINT, 1}, {SIGTERM, 1}, {SIGINT, 0}, {SIGTERM, 0}};
    for (const StopCase& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.video ? ", video" : ", pictures"));
        fs::path work = MakeTempFolder();
        fs::path out = work / "out";
        fs::create_directory(out);
        std::vector<std::string> arguments = {"--seed", "58258", "--frames", "100000", "--size", "64x48"};
        if (c.video) {
            arguments.insert(arguments.end(), {"--video", (out / "run.mp4").string()});
        } else {
            arguments.insert(arguments.end(), {"--out", out.string(), "--threads", "4", "--jobs", "1"});
        }
        RunningTool running = StartTool(arguments);
        // Stopped once it is under way: ffmpeg has begun the video's file, or frame 5 is written.
        // Bounded only so that a tool that never gets there fails the test instead of hanging it.
        auto underWay = [&]() {
            if (!c.video) {
                return fs::exists(out / FrameName(5, 100000));
            }
            // Files come and go as the run goes on: one gone under the look ends it, and the loop looks again.
            std::error_code error;
            for (fs::recursive_directory_iterator entry(out, error), end; !error && entry != end;
                 entry.increment(error)) {
                if (entry->is_regular_file(error) && fs::file_size(entry->path(), error) > 0 && !error) {
                    return true;
                }
            }
            return false;
        };
        for (int i = 0; i < 30000 && !underWay(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(running.pid, c.signal);
        ToolRun run = WaitForTool(running);
        EXPECT_EQ(run.status, 128 + c.signal) << run.err;
        EXPECT_EQ(run.err, std::string("galaxy-frames: stopped by ") + (c.signal == SIGINT ? "SIGINT" : "SIGTERM") +
                               "; the unfinished files are removed\n");
        if (c.video) {
            EXPECT_EQ(Listing(out), "");
        } else {
            EXPECT_GE(ExpectWholeFramesFromTheFirst(out, 64, 48, 100000), 5);
        }
        fs::remove_all(work);
    }
}

}  // namespace
