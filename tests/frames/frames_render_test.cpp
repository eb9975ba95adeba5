// Tests of galaxy-frames' pictures and hashes: reproducible, and the very frames the program draws.
#include <gtest/gtest.h>

#include <png.h>
#include <pty.h>
#include <stdio.h>

#include "scene/scene.h"
#include "sim/sim.h"
#include "tests/frames/run_tool.h"
#include "tools/frames/frames.h"
#include "tools/headless/headless_gl.h"

namespace {

namespace fs = std::filesystem;

struct Frame {
    std::string hashLine;
    std::vector<unsigned char> rgb;  // top row first
};

// What the program does: its window's set-up at this size, its clock's seed replaced by `seed`,
// then one DrawFrame per frame.
Frame DrawLikeTheProgram(uint32_t seed, int frames, int width, int height, float zoom) {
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
    for (int i = 0; i < frames; ++i) {
        DrawFrame();
    }
    char line[64];
    snprintf(line, sizeof line, "%d %016llx\n", frames, (unsigned long long)HashGalaxySim(g_sim));
    frame.hashLine = line;
    std::vector<unsigned char> rgba = ReadHeadlessPixels();
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgba[((size_t)y * width + x) * 4];
            frame.rgb.insert(frame.rgb.end(), p, p + 3);
        }
    }
    CloseHeadlessGl();
    g_zoom = -10.0f;
    return frame;
}

std::vector<unsigned char> ReadPngRgb(const fs::path& path, int* width, int* height) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return rgb;
    }
    image.format = PNG_FORMAT_RGB;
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
    float zoom;
};

// Seed 58258 makes four galaxies of 1456 to 1497 stars; frame 803 is the second frame of the
// scenario that follows the seed's own, drawn on from the same random source.
const Case kCases[] = {
    {1, 1, 160, 120, -10.0f},
    {58258, 40, 200, 150, -6.0f},
    {12345, 803, 64, 48, -10.0f},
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
                               std::to_string(c.frame), "--size", size, "--zoom", std::to_string(c.zoom), "--out",
                               out.string(), "--hash"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, program.hashLine);
        char name[64];
        FrameFileName(name, sizeof name, c.frame, c.frame);
        int width = 0, height = 0;
        std::vector<unsigned char> tool = ReadPngRgb(out / name, &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_TRUE(tool == program.rgb);
        int pictures = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
            (void)entry;
            ++pictures;
        }
        EXPECT_EQ(pictures, 1);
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

// The context is made before the set-up looks for the picture, so this one needs GL too.
TEST(FramesTool, MissingStarPictureFailsWithTheReason) {
    fs::path work = MakeTempFolder();
    ToolRun run = RunTool({"--seed", "1", "--frames", "1", "--hash"}, work.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Data/Star.bmp"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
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

TEST(FramesRender, EncodesAVideoAtSixtyFramesPerSecondWhenFfmpegIsThere) {
    if (system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    fs::path work = MakeTempFolder();
    fs::path video = work / "run.mp4";
    ToolRun run = RunTool({"--seed", "5", "--frames", "24", "--every", "2", "--size", "63x47", "--video",
                           video.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string probe = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                        "stream=nb_read_frames,r_frame_rate,width,height -of csv=p=0 '" +
                        video.string() + "'";
    FILE* pipe = popen(probe.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {0};
    if (!fgets(line, sizeof line, pipe)) {
        line[0] = 0;
    }
    pclose(pipe);
    // Odd sides are padded to even ones for the encoder.
    EXPECT_STREQ(line, "64,48,60/1,12\n");
    fs::remove_all(work);
}

}  // namespace
