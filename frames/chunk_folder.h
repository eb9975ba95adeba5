// The chunks' folder of a render: each chunk's files, the chunks done, their --resume record, the hashes.
#pragma once

#include <string>
#include <vector>

#include "frames/run.h"
#include "frames/run_lock.h"

// What the coordinator knows of the chunks: which are done, the record that --resume reads back, and the
// hashes already on standard output.
struct ChunkLedger {
    std::vector<bool> done;  // per chunk
    std::string record;      // the record of finished chunks, for --resume; empty otherwise
    int hashesShown = 0;     // the chunks whose hashes are on standard output
    bool failedHashes = false;
    RunFolder held;        // the chunks' folder, its lock held while the run lives
    RunFolder heldFrames;  // with --out and a video, the folder beside the pictures for their unfinished files
};

// "FOLDER/chunk-000003.hash": a chunk's file of this kind in the run's folder.
std::string ChunkPath(const RenderRun* run, int chunk, const char* kind);
std::string ChunkVideoPath(const RenderRun* run, int chunk);

// A GIF's palette, made by its first pass.
std::string PalettePath(const RenderRun* run);

// Sets up the chunks' folder after removing the leftovers of ended runs from where it goes: beside the
// video, hidden and the run's own, or VIDEO.parts/ to resume, which one live run at a time may use; without
// a video, in the --out folder or in TMPDIR. Fills in the chunks already done, and says how many of the
// run's own, firstChunk to endChunk - 1, it reuses. True when it is ready; prints the reason otherwise.
bool PrepareChunkFolder(RenderRun* run, int firstChunk, int endChunk, ChunkLedger* ledger);

// A chunk is done: into the record, and its hashes out once every one before it is out.
void NoteChunkDone(const RenderRun* run, ChunkLedger* ledger, int chunk);

// The hashes of the finished chunks, in frame order: each chunk's once every one before it is done.
void ShowReadyHashes(const RenderRun* run, ChunkLedger* ledger);

// Removes the files in the chunks' folder, its lock's aside, or with `keepFinished` only what is unfinished.
void EmptyChunkFolder(const std::string& folder, bool keepFinished);

// Ends the run's hold on its folders: removes them with everything in them, or with `keepFinished` keeps
// the resumable folder's finished chunks for the next run.
void CloseChunkFolder(ChunkLedger* ledger, bool keepFinished);
