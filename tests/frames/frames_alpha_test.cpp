// Tests of galaxy-frames' --alpha end to end: each output decoded and laid over black is the plain render,
// the alpha survives chunks and their join, the same frames for any number of jobs, and the plain hashes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/frames/run_tool.h"

namespace {

namespace fs = std::filesystem;

const int kWidth = 161;  // odd, so that VP9's picture is padded
const int kHeight = 121;
const int kFrames = 30;

// The first frames of seed 5 at kWidth x kHeight, as RGBA rows top first, one frame after another.
// `decoder` names ffmpeg's decoder of the input when its own would drop the alpha.
std::string DecodedRgba(const std::string& input, const char* decoder = "") {
    char crop[64];
    snprintf(crop, sizeof crop, "format=rgba,crop=%d:%d:0:0", kWidth, kHeight);
    return CommandOutput(std::string("ffmpeg -v error ") + decoder + " -i " + input + " -vf " + crop + " -frames:v " +
                         std::to_string(kFrames) + " -f rawvideo -pix_fmt rgba -");
}

struct OverBlack {
    int largestDifference = 0;  // of a colour byte laid over black from the drawn one
    long litWithoutAlpha = 0;   // pixels drawn lit whose alpha is 0
    long blackWithAlpha = 0;    // pixels drawn black whose alpha is above 0
    long lightLost = 0;         // pixels drawn lit that are black laid over black
    long lightAdded = 0;        // pixels drawn black that are lit laid over black
};

// The straight pixels laid over black with round-to-nearest, against the drawn ones.
OverBlack LayOverBlack(const std::string& straight, const std::string& drawn) {
    OverBlack result;
    EXPECT_EQ(straight.size(), drawn.size());
    for (size_t i = 0; i + 3 < straight.size() && i + 3 < drawn.size(); i += 4) {
        const unsigned char* s = (const unsigned char*)straight.data() + i;
        const unsigned char* d = (const unsigned char*)drawn.data() + i;
        int lit = d[0] | d[1] | d[2];
        result.litWithoutAlpha += lit && !s[3];
        result.blackWithAlpha += !lit && s[3];
        int shown = 0;
        for (int k = 0; k < 3; ++k) {
            int over = (s[k] * s[3] + 127) / 255;
            shown |= over;
            result.largestDifference = std::max(result.largestDifference, abs(over - d[k]));
        }
        result.lightLost += lit && !shown;
        result.lightAdded += !lit && shown;
    }
    return result;
}

ToolRun Render(const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"--seed",   "5",
                                          "--frames", std::to_string(kFrames),
                                          "--size",   std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunTool(arguments);
}

TEST(AlphaFrames, LaidOverBlackEachOutputIsThePlainRender) {
    fs::path work = MakeTempFolder();
    ASSERT_EQ(Render({"--out", (work / "plain").string(), "--video", (work / "plain.webm").string()}).status, 0);
    std::string drawn = DecodedRgba("'" + (work / "plain").string() + "/frame-%06d.png'");
    ASSERT_EQ(drawn.size(), (size_t)kFrames * kWidth * kHeight * 4);
    long lit = 0;
    for (size_t i = 0; i < drawn.size(); i += 4) {
        lit += drawn[i] || drawn[i + 1] || drawn[i + 2];
    }
    ASSERT_GT(lit, 1000) << "too few stars to tell anything";
    // VP9 is lossy, alpha or not: its alpha may do no worse than its plain pictures do.
    OverBlack plainVp9 = LayOverBlack(DecodedRgba(Quoted(work / "plain.webm")), drawn);
    ASSERT_EQ(Render({"--alpha", "--out", (work / "alpha").string(), "--video", (work / "alpha.webm").string()}).status,
              0);
    ASSERT_EQ(Render({"--alpha", "--video", (work / "alpha.mov").string()}).status, 0);
    ASSERT_EQ(Render({"--alpha", "--lossless", "--video", (work / "alpha.mkv").string()}).status, 0);
    struct Case {
        const char* name;
        std::string input;
        const char* decoder;
        int largestDifference;  // measured: 2 for ProRes; VP9's own loss for VP9
        int exactAlpha;         // alpha 0 on every black pixel and above 0 on every lit one
    };
    const Case cases[] = {
        {"PNG", "'" + (work / "alpha").string() + "/frame-%06d.png'", "", 0, 1},
        {"FFV1", Quoted(work / "alpha.mkv"), "", 0, 1},
        {"ProRes 4444", Quoted(work / "alpha.mov"), "", 2, 1},
        // ffmpeg's own VP9 decoder drops the alpha; libvpx's keeps it.
        {"VP9", Quoted(work / "alpha.webm"), "-c:v libvpx-vp9", plainVp9.largestDifference, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverBlack over = LayOverBlack(DecodedRgba(c.input, c.decoder), drawn);
        EXPECT_LE(over.largestDifference, c.largestDifference);
        if (c.exactAlpha) {
            EXPECT_EQ(over.blackWithAlpha, 0);
            EXPECT_EQ(over.litWithoutAlpha, 0);
        } else {
            // The faintest light is lost and some added, but no more than the plain VP9 loses and adds.
            EXPECT_LE(over.lightLost, plainVp9.lightLost);
            EXPECT_LE(over.lightAdded, plainVp9.lightAdded);
        }
    }
    // The padding VP9 needs is transparent: the column and row beyond the picture.
    std::string padded = CommandOutput("ffmpeg -v error -c:v libvpx-vp9 -i " + Quoted(work / "alpha.webm") +
                                       " -frames:v 1 -f rawvideo -pix_fmt rgba -");
    ASSERT_EQ(padded.size(), (size_t)(kWidth + 1) * (kHeight + 1) * 4);
    int paddingAlpha = 0;
    for (int y = 0; y <= kHeight; ++y) {
        for (int x = 0; x <= kWidth; ++x) {
            if (x == kWidth || y == kHeight) {
                paddingAlpha = std::max(paddingAlpha,
                                        (int)(unsigned char)padded[((size_t)y * (kWidth + 1) + x) * 4 + 3]);
            }
        }
    }
    EXPECT_LT(paddingAlpha, 16) << "opaque padding would be 255";
    fs::remove_all(work);
}

// Five chunks of 40 kept frames (every second one of 400, at 20 a second), in one job and in five: the same
// pictures, the same decoded video with its alpha, which the joined file still declares, and the hashes
// of the plain render.
TEST(AlphaJobs, FiveJobsMakeWhatOneMakes) {
    fs::path work = MakeTempFolder();
    std::vector<std::string> render = {"--seed", "3",     "--frames", "400",    "--every", "2",
                                       "--size", "63x47", "--hash",   "--rate", "20"};
    std::vector<std::string> plain = {"--seed", "3", "--frames", "400", "--every", "2", "--hash"};
    ToolRun hashes = RunTool(plain);
    ASSERT_EQ(hashes.status, 0) << hashes.err;
    std::string decoded[2];
    for (int i = 0; i < 2; ++i) {
        const char* jobs = i ? "5" : "1";
        SCOPED_TRACE(jobs);
        fs::path folder = work / jobs;
        std::vector<std::string> arguments = render;
        arguments.insert(arguments.end(), {"--alpha", "--jobs", jobs, "--out", (folder / "frames").string(), "--video",
                                           (folder / "run.webm").string()});
        ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out == hashes.out);
        EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name:stream_tags="
                                "alpha_mode -of csv=p=0 " +
                                Quoted(folder / "run.webm")),
                  "vp9,1\n");
        decoded[i] = DecodedFrames(Quoted(folder / "run.webm"), "rgba", "-c:v libvpx-vp9");
        EXPECT_EQ(Lines(decoded[i]), 200u);
    }
    EXPECT_TRUE(decoded[0] == decoded[1]);
    int pictures = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(work / "1" / "frames")) {
        std::string name = entry.path().filename().string();
        EXPECT_EQ(ReadWholeFile(entry.path()), ReadWholeFile(work / "5" / "frames" / name)) << name;
        ++pictures;
    }
    EXPECT_EQ(pictures, 200);
    fs::remove_all(work);
}

}  // namespace
