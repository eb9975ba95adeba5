// One process drawing a render's chunks: the GL context, the read-back and the encoders of each chunk.
#pragma once

#include <vector>

#include "frames/chunk_folder.h"
#include "frames/progress.h"
#include "frames/run.h"

// What a chunk's drawing makes: the chunks' own files, or one of a GIF's two passes over the whole render.
enum RenderPass {
    kPassChunks,
    kPassPalette,  // the GIF's palette, from every kept frame
    kPassGif,      // the GIF, with that palette
};

// Where the drawing's reports go: a worker's pipe to the coordinator, or else the coordinator's own progress
// and ledger, when it draws.
struct RenderReports {
    int pipe = -1;
    Progress* progress = nullptr;
    ChunkLedger* ledger = nullptr;
};

// Each chunk in turn, the simulation stepped without drawing to the chunk's first frame. True when every
// chunk was made and no signal stopped it.
bool RenderChunks(const RenderRun* run, const std::vector<int>& chunks, RenderPass pass, RenderReports* reports);
