// The chunks' folder and resuming: each chunk's files, the record of the finished ones and the hashes in order.
#include "frames/chunk_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frames/files.h"
#include "frames/run_lock.h"

// Keeps each chunk's files under one naming scheme and tracks finished chunks in a shared
// ChunkLedger. PrepareChunkFolder comes first: it locks the folders, sets run->folder, from which
// the chunks' paths are built, and when resuming refills `done` from the record. NoteChunkDone
// then marks a chunk, appends its digest and lets ShowReadyHashes print whatever has come into
// order. CloseChunkFolder ends the hold, removing the folders or leaving finished chunks for the
// next run.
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
    // A GIF run has no video listed per chunk, so its digest must not ask for one. The order of
    // this list matters too: DigestFiles runs one checksum through the files in turn, when
    // recording and when checking.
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
            // Kept frames are the multiples of `every`. With every 4 and 10 kept frames to a
            // chunk, chunk 1 spans frames 41 to 80 and lists 44, 48 and so on to 80.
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
    // Stops at the first unfinished chunk. If 0 and 2 are done, only 0 is printed; once 1 is done,
    // 1 and 2 follow together. The bound is tested before `done` is indexed.
    while (run->options.hash && ledger->hashesShown < run->plan.count && ledger->done[(size_t)ledger->hashesShown]) {
        std::string hashes = ReadWholeText(ChunkPath(run, ledger->hashesShown, "hash"));
        if (!ledger->failedHashes &&
            (fwrite(hashes.data(), 1, hashes.size(), stdout) != hashes.size() || fflush(stdout) != 0)) {
            fprintf(stderr, "galaxy-frames: cannot write the hashes: %s\n", strerror(errno));
            ledger->failedHashes = true;
        }
        // Advances even after a failed write, or the loop would never end; failedHashes keeps
        // later chunks from being written after the gap.
        ++ledger->hashesShown;
    }
}

void NoteChunkDone(const RenderRun* run, ChunkLedger* ledger, int chunk) {
    ledger->done[(size_t)chunk] = true;
    // Empty unless the run resumes, so other runs keep no record.
    if (!ledger->record.empty()) {
        std::string digest;
        if (DigestFiles(ChunkFiles(run, chunk), &digest)) {
            std::string line = "chunk " + std::to_string(chunk) + " " + digest + "\n";
            // There is no O_CREAT: PrepareChunkFolder has already written the record with its
            // header, without which ReadRecord would refuse it.
            int file = open(ledger->record.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (file >= 0) {
                // The result is dropped because a line that is lost or cut inside its digest fails
                // the check at the next resume, which costs only rendering again.
                ssize_t written = write(file, line.data(), line.size());
                (void)written;
                close(file);
            }
        }
    }
    ShowReadyHashes(run, ledger);
}

static bool WriteRecord(const std::string& record, const std::string& text) {
    if (!WriteWholeText(record, text)) {
        fprintf(stderr, "galaxy-frames: cannot write %s: %s\n", record.c_str(), strerror(errno));
        return false;
    }
    return true;
}

// Where the run's own folder goes: beside the video, since a video's files must share its disk, or else
// beside the pictures, or else in TMPDIR.
static std::string RunFolderParent(const FramesOptions* options) {
    if (options->video) {
        return FolderOf(AbsolutePath(options->video));
    }
    if (options->outDir) {
        return AbsolutePath(options->outDir);
    }
    const char* temporary = getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return temporary && temporary[0] ? temporary : "/tmp";
}

// The run's own folder, or VIDEO.parts/ to resume, each with its lock held; with --out and a video, a
// second one beside the pictures for their files before they take their names.
static bool TakeRunFolders(RenderRun* run, ChunkLedger* ledger) {
    const FramesOptions* options = &run->options;
    std::string parent = RunFolderParent(options);
    std::string pictures = options->outDir ? AbsolutePath(options->outDir) : "";
    SweepLeftovers(parent);
    if (!pictures.empty() && pictures != parent) {
        SweepLeftovers(pictures);
    }
    if (options->resume) {
        // Resuming needs a video, since the folder takes its name from the video's path.
        std::string parts = AbsolutePath(options->video) + ".parts";
        std::string holder;
        if (!LockResumeFolder(parts, &ledger->held, &holder)) {
            // A named holder means that another run has the lock; an empty one means that the
            // folder could not be set up, and errno is reported.
            if (!holder.empty()) {
                fprintf(stderr, "galaxy-frames: %s is in use by %s; run again once it has ended\n", parts.c_str(),
                        holder.c_str());
            } else {
                fprintf(stderr, "galaxy-frames: cannot make the folder %s: %s\n", parts.c_str(), strerror(errno));
            }
            return false;
        }
    } else if (!OpenRunFolder(parent, "run", &ledger->held)) {
        if (options->video) {
            fprintf(stderr, "galaxy-frames: cannot write the video %s into its folder %s: %s\n", options->video,
                    parent.c_str(), strerror(errno));
        } else if (options->outDir) {
            fprintf(stderr, "galaxy-frames: cannot write to the output folder %s: %s\n", options->outDir,
                    strerror(errno));
        } else {
            fprintf(stderr, "galaxy-frames: cannot make a temporary folder in %s: %s\n", parent.c_str(),
                    strerror(errno));
        }
        return false;
    }
    run->folder = ledger->held.path;
    if (pictures.empty()) {
        return true;
    }
    // The run's folder already lies in the pictures' folder, so it can take the unfinished
    // pictures as well. A resumed run still opens a second folder, because VIDEO.parts/ outlives
    // the run while heldFrames is closed with it.
    if (pictures == parent && !options->resume) {
        run->framesFolder = run->folder;
        return true;
    }
    if (!OpenRunFolder(pictures, "frames", &ledger->heldFrames)) {
        fprintf(stderr, "galaxy-frames: cannot write to the output folder %s: %s\n", options->outDir, strerror(errno));
        // The first folder is already held here and has to be given up before failing.
        CloseChunkFolder(ledger, options->resume);
        return false;
    }
    run->framesFolder = ledger->heldFrames.path;
    return true;
}

bool PrepareChunkFolder(RenderRun* run, int firstChunk, int endChunk, ChunkLedger* ledger) {
    const FramesOptions* options = &run->options;
    if (!TakeRunFolders(run, ledger)) {
        return false;
    }
    // Sized for the whole plan, not just firstChunk to endChunk, because chunk numbers index it
    // directly.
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
    // Looked up before reading, to tell a first run, which starts silently, from a record that
    // does not match.
    int had = stat(ledger->record.c_str(), &status) == 0;
    if (!ReadRecord(ledger->record, header, run->plan.count, &digests)) {
        if (had) {
            fprintf(stderr, "galaxy-frames: %s is of another version or other settings; rendering afresh\n",
                    run->folder.c_str());
        }
        // Old chunks go too, so that files made under other settings cannot mix with new ones. The
        // fresh record holds the header alone, ready for NoteChunkDone to append to.
        EmptyChunkFolder(run->folder, false);
        return WriteRecord(ledger->record, header + "\n");
    }
    // The record is rewritten from the chunks that pass, which drops damaged entries and repeated
    // lines.
    std::string kept = header + "\n";
    int reused = 0;
    for (int chunk = 0; chunk < run->plan.count; ++chunk) {
        if (digests[(size_t)chunk].empty()) {
            continue;
        }
        std::string digest;
        if (DigestFiles(ChunkFiles(run, chunk), &digest) && digest == digests[(size_t)chunk]) {
            // Hashes of reused chunks are not printed here; they come out at the next
            // ShowReadyHashes.
            ledger->done[(size_t)chunk] = true;
            kept += "chunk " + std::to_string(chunk) + " " + digest + "\n";
            // Chunks outside the run's own range are marked done but not counted. For the range 4
            // up to 8 with chunks 2, 4 and 5 intact, the message says 2 of 4.
            reused += chunk >= firstChunk && chunk < endChunk;
        } else {
            // Chunks are numbered from 0 in files and the record, but from 1 in this message.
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

void EmptyChunkFolder(const std::string& folder, bool keepFinished) {
    std::vector<std::string> names;
    ListFolder(folder, &names);
    for (const std::string& name : names) {
        // The lock is still held while the folder is emptied, so its file must stay.
        if (name == kLockFileName) {
            continue;
        }
        // A finished chunk is named chunk-NNNNNN.*, apart from what is being written.
        bool finished = name.compare(0, 6, "chunk-") == 0 || name == "record" || name == "renderer";
        // With keepFinished, chunk-000003.hash stays, while palette.png and other names are
        // removed.
        if (!keepFinished || !finished) {
            unlink((folder + "/" + name).c_str());
        }
    }
}

void CloseChunkFolder(ChunkLedger* ledger, bool keepFinished) {
    if (keepFinished) {
        // Done before the release: afterwards another run may take the folder, and this would
        // delete its unfinished files.
        EmptyChunkFolder(ledger->held.path, true);
        ReleaseRunFolder(&ledger->held);
    } else {
        CloseRunFolder(&ledger->held);
    }
    // Reached even when no second folder was opened, so CloseRunFolder has to accept an unused
    // RunFolder.
    CloseRunFolder(&ledger->heldFrames);
}
