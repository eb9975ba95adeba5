// One process drawing chunks: the scene in its GL context, the read-back, the encoders and finishing videos.
#include "frames/render.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <deque>
#include <string>

#include "frames/encoders.h"
#include "frames/files.h"
#include "frames/headless/headless_gl.h"
#include "frames/readback.h"
#include "frames/star_folder.h"
#include "frames/worker.h"
#include "scene/scene.h"
#include "sim/hash.h"
#include "sim/sim.h"

static void ReportFrames(RenderReports* reports, int frames) {
    if (reports->pipe >= 0) {
        SendWorkerReport(reports->pipe, kReportFrames, frames);
    } else {
        AddProgress(reports->progress, frames);
    }
}

static void ReportChunk(const RenderRun* run, RenderReports* reports, int chunk) {
    if (reports->pipe >= 0) {
        SendWorkerReport(reports->pipe, kReportChunk, chunk);
    } else {
        NoteChunkDone(run, reports->ledger, chunk);
    }
}

// The GL context, the program's own set-up and the seed in place of the clock's, as if the program had
// started then. True when all went well; prints the reason otherwise.
static bool OpenScene(const FramesOptions* options, bool output) {
    if (!OpenHeadlessGl(options->width, options->height)) {
        fprintf(stderr, "galaxy-frames: no headless OpenGL context\n");
        return false;
    }
    ResizeScene(options->width, options->height);
    if (!SetUpSceneWithStarPicture()) {
        CloseHeadlessGl();
        return false;
    }
    SeedRandom(options->seed);
    CreateGalaxySim();
    if (!g_sim || !g_sim->galaxies) {
        fprintf(stderr, "galaxy-frames: out of memory for the scenario\n");
        CloseHeadlessGl();
        return false;
    }
    g_zoom = options->zoom;
    if (output && (!OpenHeadlessRing(kReadBackRing) || !OpenHeadlessReader())) {
        CloseHeadlessGl();
        return false;
    }
    return true;
}

// The drawing's one reader thread, and the ring's buffer that the next frame is drawn into.
struct Drawing {
    FrameReader reader;
    bool readerStarted = false;
    int drawBuffer = 0;
    bool holdAfterFrame = false;  // the test hook's hold, after the chunk's first frame
};

// Draws frames first to last of one chunk (or of a GIF's pass) into its files. The simulation has made
// first - 1 steps. True when all went well.
static bool DrawChunk(const RenderRun* run, const FramesOptions* options, RenderPass pass, int chunk, int first,
                      int last, Drawing* drawing, RenderReports* reports, VideoOutput* finishing) {
    bool output = options->outDir || options->video;
    FrameOutput frameOutput;
    frameOutput.temporaryFolder = run->framesFolder;
    if (options->video) {
        frameOutput.video.shownName = run->options.video;
        // The GIF is the video itself, whose file is written in the run's folder; chunks and the palette are
        // in it already.
        std::string within = pass == kPassGif ? FileNameOf(run->folder) : "";
        if (!PrepareVideoFile(&frameOutput.video, options->video, run->ffmpeg, within)) {
            return false;
        }
        bool palette = pass == kPassPalette;
        std::string word = VideoOutputWord(&frameOutput.video);
        frameOutput.videoWords = EncodeArguments(&run->format, options->width, options->height, run->encoderThreads,
                                                 word, palette ? frameOutput.video.temporaryName : PalettePath(run),
                                                 palette);
    }
    if (output && !StartFrameOutput(&frameOutput, options)) {
        FinishFrameOutput(&frameOutput, false);
        DiscardVideoFile(&frameOutput.video);
        return false;
    }
    if (output && drawing->readerStarted) {
        SwitchFrameReader(&drawing->reader, &frameOutput);
    } else if (output) {
        if (!StartFrameReader(&drawing->reader, &frameOutput)) {
            FinishFrameOutput(&frameOutput, false);
            DiscardVideoFile(&frameOutput.video);
            return false;
        }
        drawing->readerStarted = true;
    }
    FILE* hashes = nullptr;
    std::string hashPath = ChunkPath(run, chunk, "hash");
    bool ok = true;
    if (options->hash) {
        hashes = fopen(hashPath.c_str(), "we");
        if (!hashes) {
            fprintf(stderr, "galaxy-frames: cannot write the hashes: %s\n", strerror(errno));
            ok = false;
        }
    }
    for (int frame = first; ok && !g_stopSignal && frame <= last; ++frame) {
        DrawFrame();
        if (frame % options->every == 0) {
            if (hashes) {
                fprintf(hashes, "%d %016llx\n", frame, (unsigned long long)HashGalaxySim(g_sim));
            }
            if (output) {
                int next = (drawing->drawBuffer + 1) % kReadBackRing;
                ok = HandOnFrame(&drawing->reader, drawing->drawBuffer, frame, next);
                drawing->drawBuffer = next;
            }
        }
        ReportFrames(reports, 1);
        if (drawing->holdAfterFrame) {
            drawing->holdAfterFrame = false;
            HoldForTest();
        }
    }
    ok = ok && !g_stopSignal;
    if (hashes && fclose(hashes) != 0 && ok) {
        fprintf(stderr, "galaxy-frames: cannot write the hashes: %s\n", strerror(errno));
        ok = false;
    }
    if (!ok && options->hash) {
        unlink(hashPath.c_str());
    }
    if (output) {
        ok = DrainFrameReader(&drawing->reader) && ok;
        ok = FinishFrameOutput(&frameOutput, ok, finishing) && ok;
    }
    DiscardVideoFile(&frameOutput.video);
    return ok;
}

// A chunk whose frames are all with its ffmpeg, which is still finishing the file.
struct FinishingChunk {
    int chunk;
    VideoOutput video;
};

// Waits for the finishing chunks, oldest first, until `left` remain, and reports each one made; with
// `keep` false they are stopped and removed instead. False when one could not be made.
static bool FinishChunks(const RenderRun* run, std::deque<FinishingChunk>* finishing, size_t left, bool keep,
                         RenderReports* reports) {
    bool ok = true;
    while (finishing->size() > left) {
        FinishingChunk* oldest = &finishing->front();
        bool made = FinishVideo(&oldest->video, keep && ok) != 0;
        if (made) {
            ReportChunk(run, reports, oldest->chunk);
        }
        ok = ok && (made || !keep);
        finishing->pop_front();
    }
    return ok;
}

bool RenderChunks(const RenderRun* run, const std::vector<int>& chunks, RenderPass pass, RenderReports* reports) {
    const FramesOptions* options = &run->options;
    if (!OpenScene(options, options->outDir || options->video)) {
        return false;
    }
    WriteWholeText(run->folder + "/renderer", HeadlessRendererName());
    Drawing drawing;
    std::deque<FinishingChunk> finishing;
    int stepped = 0;
    bool ok = true;
    bool gif = IsGif(run);
    int hold = TestHoldChunks();
    for (size_t i = 0; ok && !g_stopSignal && i < chunks.size(); ++i) {
        int chunk = chunks[i];
        if ((int)i == hold) {
            // The chunks before are made first, so that exactly `hold` are finished while it holds.
            ok = FinishChunks(run, &finishing, 0, true, reports);
            drawing.holdAfterFrame = ok;
        }
        int first = pass != kPassChunks ? 1 : ChunkFirstFrame(&run->plan, options, chunk);
        int last = pass != kPassChunks ? options->frames : ChunkLastFrame(&run->plan, options, chunk);
        for (; stepped < first - 1; ++stepped) {
            StepGalaxies();
        }
        FramesOptions chunkOptions = *options;
        std::string video;
        if (gif) {
            video = pass == kPassPalette ? PalettePath(run) : options->video;
            chunkOptions.video = video.c_str();
            if (pass == kPassPalette) {
                chunkOptions.outDir = nullptr;
                chunkOptions.hash = false;
            }
        } else if (options->video) {
            video = ChunkVideoPath(run, chunk);
            chunkOptions.video = video.c_str();
        }
        // A chunk's ffmpeg finishes its file while the next chunk is drawn: one finishing at a time.
        VideoOutput handed;
        ok = DrawChunk(run, &chunkOptions, pass, chunk, first, last, &drawing, reports,
                       options->video && !gif ? &handed : nullptr);
        stepped = last;
        if (ok && handed.process >= 0) {
            finishing.push_back(FinishingChunk{chunk, handed});
            ok = FinishChunks(run, &finishing, 1, true, reports);
        } else if (ok && pass != kPassPalette) {
            ReportChunk(run, reports, chunk);
        }
    }
    if (drawing.readerStarted) {
        ok = StopFrameReader(&drawing.reader) && ok;
    }
    ok = FinishChunks(run, &finishing, 0, ok && !g_stopSignal, reports) && ok;
    CloseHeadlessGl();
    return ok && !g_stopSignal;
}
