// The chunks' folder and resuming: each chunk's files, the record of the finished ones and the hashes in order.
#include "frames/chunk_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frames/files.h"

std::string ChunkPath(const RenderRun* run, int chunk, const char* kind) {
    char name[64];
    snprintf(name, sizeof name, "/chunk-%06d.%s", chunk, kind);
    return run->folder + name;
}

std::string ChunkVideoPath(const RenderRun* run, int chunk) {
    return ChunkPath(run, chunk, run->format.extension.c_str());
}

std::string PalettePath(const RenderRun* run) { return run->folder + "/palette.png"; }

// Every file a finished chunk left: its video, its hashes and its pictures.
static std::vector<std::string> ChunkFiles(const RenderRun* run, int chunk) {
    const FramesOptions* options = &run->options;
    std::vector<std::string> files;
    if (options->video && !IsGif(run)) {
        files.push_back(ChunkVideoPath(run, chunk));
    }
    if (options->hash) {
        files.push_back(ChunkPath(run, chunk, "hash"));
    }
    if (options->outDir) {
        int first = ChunkFirstFrame(&run->plan, options, chunk);
        int last = ChunkLastFrame(&run->plan, options, chunk);
        for (int frame = first; frame <= last; ++frame) {
            if (frame % options->every == 0) {
                char name[64];
                FrameFileName(name, sizeof name, frame, options->frames);
                files.push_back(std::string(options->outDir) + "/" + name);
            }
        }
    }
    return files;
}

void ShowReadyHashes(const RenderRun* run, ChunkLedger* ledger) {
    while (run->options.hash && ledger->hashesShown < run->plan.count && ledger->done[(size_t)ledger->hashesShown]) {
        std::string hashes = ReadWholeText(ChunkPath(run, ledger->hashesShown, "hash"));
        if (!ledger->failedHashes &&
            (fwrite(hashes.data(), 1, hashes.size(), stdout) != hashes.size() || fflush(stdout) != 0)) {
            fprintf(stderr, "galaxy-frames: cannot write the hashes: %s\n", strerror(errno));
            ledger->failedHashes = true;
        }
        ++ledger->hashesShown;
    }
}

void NoteChunkDone(const RenderRun* run, ChunkLedger* ledger, int chunk) {
    ledger->done[(size_t)chunk] = true;
    if (!ledger->record.empty()) {
        std::string digest;
        if (DigestFiles(ChunkFiles(run, chunk), &digest)) {
            std::string line = "chunk " + std::to_string(chunk) + " " + digest + "\n";
            int file = open(ledger->record.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (file >= 0) {
                ssize_t written = write(file, line.data(), line.size());
                (void)written;
                close(file);
            }
        }
    }
    ShowReadyHashes(run, ledger);
}

static bool MakeChunkFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        fprintf(stderr, "galaxy-frames: cannot make the folder %s: %s\n", folder.c_str(), strerror(errno));
        return false;
    }
    return true;
}

static bool WriteRecord(const std::string& record, const std::string& text) {
    if (!WriteWholeText(record, text)) {
        fprintf(stderr, "galaxy-frames: cannot write %s: %s\n", record.c_str(), strerror(errno));
        return false;
    }
    return true;
}

bool PrepareChunkFolder(RenderRun* run, int firstChunk, int endChunk, ChunkLedger* ledger) {
    const FramesOptions* options = &run->options;
    std::string base = options->video ? AbsolutePath(options->video) : "";
    if (options->resume) {
        run->folder = base + ".parts";
    } else if (options->video) {
        run->folder = FolderOf(base) + "/.galaxy-frames-" + std::to_string((long)getpid()) + ".parts";
    } else {
        const char* temporary = getenv("TMPDIR");
        if (!MakeOwnFolder(temporary && temporary[0] ? temporary : "/tmp", "galaxy-frames-", &run->folder)) {
            fprintf(stderr, "galaxy-frames: cannot make a temporary folder: %s\n", strerror(errno));
            return false;
        }
    }
    if (!MakeChunkFolder(run->folder)) {
        return false;
    }
    ledger->done.assign((size_t)run->plan.count, false);
    if (!options->resume) {
        return true;
    }
    ledger->record = run->folder + "/record";
    // The pictures and the hashes are the chunks' files too.
    std::string header = RecordHeader(GALAXY_FRAMES_VERSION, run->settings + std::string(" out=") +
                                                                 (options->outDir ? options->outDir : "") +
                                                                 " hash=" + std::to_string(options->hash));
    std::vector<std::string> digests;
    struct stat status;
    int had = stat(ledger->record.c_str(), &status) == 0;
    if (!ReadRecord(ledger->record, header, run->plan.count, &digests)) {
        if (had) {
            fprintf(stderr, "galaxy-frames: %s is of another version or other settings; rendering afresh\n",
                    run->folder.c_str());
        }
        RemoveChunkFolder(run->folder, false);
        return MakeChunkFolder(run->folder) && WriteRecord(ledger->record, header + "\n");
    }
    std::string kept = header + "\n";
    int reused = 0;
    for (int chunk = 0; chunk < run->plan.count; ++chunk) {
        if (digests[(size_t)chunk].empty()) {
            continue;
        }
        std::string digest;
        if (DigestFiles(ChunkFiles(run, chunk), &digest) && digest == digests[(size_t)chunk]) {
            ledger->done[(size_t)chunk] = true;
            kept += "chunk " + std::to_string(chunk) + " " + digest + "\n";
            reused += chunk >= firstChunk && chunk < endChunk;
        } else {
            fprintf(stderr, "galaxy-frames: chunk %d in %s is damaged or missing; rendering it again\n", chunk + 1,
                    run->folder.c_str());
        }
    }
    if (!WriteRecord(ledger->record, kept)) {
        return false;
    }
    if (reused) {
        fprintf(stderr, "galaxy-frames: resuming with %d of %d chunk%s done\n", reused, endChunk - firstChunk,
                endChunk - firstChunk == 1 ? "" : "s");
    }
    return true;
}

void RemoveChunkFolder(const std::string& folder, bool keepFinished) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) {
        return;
    }
    std::vector<std::string> names;
    for (struct dirent* entry; (entry = readdir(listing));) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(listing);
    for (const std::string& name : names) {
        // A finished chunk is named chunk-NNNNNN.*, without the hidden prefix of an unfinished one.
        bool finished = name.compare(0, 6, "chunk-") == 0 || name == "record" || name == "renderer";
        if (!keepFinished || !finished) {
            unlink((folder + "/" + name).c_str());
        }
    }
    if (!keepFinished) {
        rmdir(folder.c_str());
    }
}
