// Chunks of kept frames, their record for a resumed run, and the label of a part.
#include "frames/chunks.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>

// Divides a render into chunks by integer arithmetic, and writes chunk state as text that a later
// run can parse: digests, record lines, chunk lists and part labels. Chunks count from 0, frames
// and parts from 1. PlanChunks must run first, as the frame bounds rest on its plan. For 103
// frames, every 5 and 8 kept frames to a chunk, it keeps 20 and rounds up to 3 chunks.
ChunkPlan PlanChunks(const FramesOptions* options, int chunkFrames) {
    ChunkPlan plan;
    plan.kept = options->frames / options->every;
    plan.chunkFrames = chunkFrames > 0 ? chunkFrames : kPlainChunkFrames;
    plan.count = (plan.kept + plan.chunkFrames - 1) / plan.chunkFrames;
    return plan;
}

// With every 5 and 8 kept frames to a chunk, chunk 1 starts at 1 * 8 * 5 + 1 = 41, just after
// chunk 0 ends at 40.
int ChunkFirstFrame(const ChunkPlan* plan, const FramesOptions* options, int chunk) {
    return chunk * plan->chunkFrames * options->every + 1;
}

// The last chunk ends at the render's own last frame: of 103 frames, chunk 2 covers 81 to 103, not
// 81 to 120.
int ChunkLastFrame(const ChunkPlan* plan, const FramesOptions* options, int chunk) {
    return chunk + 1 >= plan->count ? options->frames : (chunk + 1) * plan->chunkFrames * options->every;
}

// Part `index` gets the chunks from *first up to but not including *end. Ten chunks in 3 parts
// give 0-3, 3-6 and 6-10, so neighbours meet without gap or overlap. With more parts than chunks
// some are empty. The product is taken in long long so that it cannot overflow an int.
void PartChunks(int count, int index, int parts, int* first, int* end) {
    *first = (int)((long long)count * (index - 1) / parts);
    *end = (int)((long long)count * index / parts);
}

std::string ChunkList(const std::vector<int>& chunks) {
    std::string text;
    for (int chunk : chunks) {
        text += (text.empty() ? "" : ",") + std::to_string(chunk);
    }
    return text;
}

std::vector<int> ParseChunkList(const char* text) {
    std::vector<int> chunks;
    const char* at = text;
    while (*at) {
        char* end = nullptr;
        long chunk = strtol(at, &end, 10);
        // Refuses text without a number, as in "3,,5", and checks the range before the cast to
        // int. One bad entry empties the whole result, which then looks the same as that of an
        // empty text.
        if (end == at || chunk < 0 || chunk > 100000000 || (*end && *end != ',')) {
            return std::vector<int>();
        }
        chunks.push_back((int)chunk);
        // Steps over a comma but stays on the terminating zero, so "3,5," is accepted as 3 and 5.
        at = *end ? end + 1 : end;
    }
    return chunks;
}

// One CRC and one total length run through the files as if joined, so the order of paths counts. A
// file holding "123456789" gives cbf43926-9; an empty list gives 00000000-0. On failure *digest is
// left as it was.
bool DigestFiles(const std::vector<std::string>& paths, std::string* digest) {
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned long long length = 0;
    std::vector<unsigned char> buffer(1 << 16);
    for (const std::string& path : paths) {
        int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            return false;
        }
        for (ssize_t got; (got = read(file, buffer.data(), buffer.size())) != 0;) {
            if (got < 0) {
                close(file);
                return false;
            }
            crc = crc32(crc, buffer.data(), (uInt)got);
            length += (unsigned long long)got;
        }
        close(file);
    }
    char text[64];
    snprintf(text, sizeof text, "%08lx-%llu", (unsigned long)crc, length);
    *digest = text;
    return true;
}

// ReadRecord compares this with a single line, so a newline in either value would keep it from
// ever matching.
std::string RecordHeader(const std::string& version, const std::string& settings) {
    return "galaxy-frames " + version + " " + settings;
}

bool ReadRecord(const std::string& path, const std::string& header, int count, std::vector<std::string>* digests) {
    // Filled before the file is opened, so the caller has `count` entries even on failure; an
    // empty one means not recorded.
    digests->assign((size_t)count, std::string());
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line) || line != header) {
        return false;
    }
    while (std::getline(file, line)) {
        int chunk = -1;
        char digest[64];
        // Lines that do not parse or name a chunk out of range are skipped. For a repeated chunk
        // the later line wins.
        if (sscanf(line.c_str(), "chunk %d %63s", &chunk, digest) == 2 && chunk >= 0 && chunk < count) {
            (*digests)[(size_t)chunk] = digest;
        }
    }
    return true;
}

// The label's fields are separated by ';', which the values cannot hold.
static std::string LabelValue(std::string text) {
    for (char& c : text) {
        // The replacement is not undone on reading: "a;b" comes back as "a,b".
        c = c == ';' || c == '\n' || c == '\r' ? ',' : c;
    }
    return text;
}

std::string FormatPartLabel(const PartLabel* label) {
    return "galaxy-frames part;part=" + std::to_string(label->index) + "/" + std::to_string(label->parts) +
           ";chunks=" + std::to_string(label->chunks) + ";version=" + LabelValue(label->version) +
           ";settings=" + LabelValue(label->settings) + ";renderer=" + LabelValue(label->renderer) +
           ";encoder=" + LabelValue(label->encoder);
}

bool ParsePartLabel(const std::string& text, PartLabel* label) {
    const std::string start = "galaxy-frames part;";
    if (text.compare(0, start.size(), start) != 0) {
        return false;
    }
    *label = PartLabel();
    size_t at = start.size();
    bool havePart = false, haveVersion = false, haveSettings = false;
    // An `at` equal to the size is an empty last field; after the last field, `at` is one past the
    // size and the loop ends.
    while (at <= text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string field = text.substr(at, end - at);
        // Only the first '=' splits, so "settings=a=1" gives the value "a=1". A field without one
        // is all key, with an empty value.
        size_t equals = field.find('=');
        std::string key = field.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : field.substr(equals + 1);
        if (key == "part") {
            // "2/4" passes; "0/4" and "5/4" do not.
            havePart = sscanf(value.c_str(), "%d/%d", &label->index, &label->parts) == 2 && label->index >= 1 &&
                       label->index <= label->parts;
        } else if (key == "chunks") {
            int chunks = atoi(value.c_str());
            label->chunks = chunks > 0 ? chunks : 0;
        } else if (key == "version") {
            label->version = value;
            haveVersion = true;
        } else if (key == "settings") {
            label->settings = value;
            haveSettings = true;
        } else if (key == "renderer") {
            label->renderer = value;
        } else if (key == "encoder") {
            label->encoder = value;
        }
        at = end + 1;
    }
    // Chunks, renderer and encoder may be absent and keep their defaults, and unknown keys are
    // ignored. A false result here can leave the label partly filled.
    return havePart && haveVersion && haveSettings;
}
