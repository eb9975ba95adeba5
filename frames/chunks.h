// galaxy-frames' chunks: the kept frames in runs of fixed length that workers render apart and the video
// joins, the record of finished ones that a resumed run reuses, and the words a part carries.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "frames/options.h"

// Kept frames in a chunk when there is no video to set it.
enum { kPlainChunkFrames = 120 };

struct ChunkPlan {
    int kept;         // kept frames in the whole render
    int chunkFrames;  // kept frames in each chunk but the last
    int count;
};

ChunkPlan PlanChunks(const FramesOptions* options, int chunkFrames);

// The frames chunk `chunk` draws, first to last: from the one after the previous chunk's last kept
// frame to its own last kept one, or to the last frame of the run for the last chunk.
int ChunkFirstFrame(const ChunkPlan* plan, const FramesOptions* options, int chunk);
int ChunkLastFrame(const ChunkPlan* plan, const FramesOptions* options, int chunk);

// Part `index` of `parts` (1 to parts) has chunks first to end - 1: the chunks shared as evenly as can be.
void PartChunks(int count, int index, int parts, int* first, int* end);

// A run of whole numbers as "0,3,6" and back; empty when the text is not one.
std::string ChunkList(const std::vector<int>& chunks);
std::vector<int> ParseChunkList(const char* text);

// The digest of these files' bytes one after the other (a CRC-32 and the length); false when one
// cannot be read.
bool DigestFiles(const std::vector<std::string>& paths, std::string* digest);

// The record of a resumable run: its first line names the tool and the settings, each further line a
// finished chunk and its digest.
std::string RecordHeader(const std::string& version, const std::string& settings);

// Reads the record; false when it is missing or of another version or other settings. `digests` gets
// each finished chunk's digest, empty for the others.
bool ReadRecord(const std::string& path, const std::string& header, int count, std::vector<std::string>* digests);

// The words a part carries in its file: which part of which render, and what made it.
struct PartLabel {
    int index = 0;
    int parts = 0;
    int chunks = 0;  // the whole render's, which tell the parts that have none; 0 when unknown
    std::string version;
    std::string settings;
    std::string renderer;
    std::string encoder;
};

std::string FormatPartLabel(const PartLabel* label);
bool ParsePartLabel(const std::string& text, PartLabel* label);
