// The coordinator: checks before drawing, the plan, its workers and their reports, progress, the joined video.
#include "frames/coordinator.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frames/chunk_folder.h"
#include "frames/files.h"
#include "frames/machine.h"
#include "frames/parts.h"
#include "frames/progress.h"
#include "frames/readback.h"
#include "frames/render.h"
#include "frames/run.h"
#include "frames/run_lock.h"
#include "frames/star_folder.h"
#include "frames/worker.h"

// What the coordinator follows while its workers draw.
struct Coordination {
    RenderRun run;
    ChunkLedger ledger;
    Progress progress;
};

// This program's own path, for its workers.
static std::string OwnPath() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    path[length] = 0;
    return path;
}

struct Worker {
    pid_t pid;
    int status;  // the exit status, -1 while it runs
};

// Starts a worker on these chunks, its reports on `report`. -1 when it could not start. Called on the main
// thread only: a worker's parent-death signal comes when the thread that spawned it ends.
static pid_t StartWorker(const RenderRun* run, int count, char** given, const std::vector<int>& chunks, int jobs,
                         int report) {
    std::string self = OwnPath();
    std::vector<std::string> words;
    words.push_back(self);
    for (int i = 0; i < count; ++i) {
        words.push_back(given[i]);
    }
    words.insert(words.end(),
                 {"--jobs", std::to_string(jobs), "--worker-chunks", ChunkList(chunks), "--worker-folder", run->folder,
                  "--worker-report", "3", "--worker-coordinator", std::to_string((long)getpid())});
    if (!run->framesFolder.empty()) {
        words.insert(words.end(), {"--worker-frames-folder", run->framesFolder});
    }
    std::vector<char*> arguments = SpawnArguments(words);
    // The cores are shared: each worker's rasteriser gets its share, unless the user set it.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        environment.push_back(*variable);
    }
    if (!getenv("LP_NUM_THREADS")) {
        environment.push_back("LP_NUM_THREADS=" + std::to_string(WorkerCoreShare(jobs)));
    }
    std::vector<char*> settings;
    for (std::string& setting : environment) {
        settings.push_back(&setting[0]);
    }
    settings.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report, 3);
    pid_t child = -1;
    int failed = posix_spawn(&child, self.c_str(), &actions, nullptr, arguments.data(), settings.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        fprintf(stderr, "galaxy-frames: cannot start a worker: %s\n", strerror(failed));
        return -1;
    }
    return child;
}

// Takes the whole reports at the front of `pending`: frames to the progress, chunks to the ledger, and the
// first failure to standard error, once.
static void TakeReports(Coordination* c, std::vector<char>* pending, bool* toldFailure) {
    size_t used = 0;
    while (used + sizeof(WorkerReport) <= pending->size()) {
        WorkerReport report;
        memcpy(&report, &(*pending)[used], sizeof report);
        size_t length = report.kind == kReportFailure && report.value > 0 ? (size_t)report.value : 0;
        if (used + sizeof report + length > pending->size()) {
            break;
        }
        if (report.kind == kReportFrames) {
            AddProgress(&c->progress, report.value);
        } else if (report.kind == kReportChunk && report.value >= 0 && report.value < c->run.plan.count) {
            NoteChunkDone(&c->run, &c->ledger, report.value);
        } else if (report.kind == kReportFailure && !*toldFailure) {
            fwrite(&(*pending)[used + sizeof report], 1, length, stderr);
            *toldFailure = true;
        }
        used += sizeof report + length;
    }
    pending->erase(pending->begin(), pending->begin() + (long)used);
}

// Runs `jobs` workers on the chunks to do, dealt out in turn, and follows their reports. True when every one
// of them finished its chunks.
static bool RunWorkers(Coordination* c, int count, char** given, const std::vector<int>& todo, int jobs) {
    if (!StarPictureReadable()) {
        return false;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        fprintf(stderr, "galaxy-frames: cannot start the workers: %s\n", strerror(errno));
        return false;
    }
    std::vector<Worker> workers;
    for (int w = 0; w < jobs; ++w) {
        std::vector<int> share;
        for (size_t i = (size_t)w; i < todo.size(); i += (size_t)jobs) {
            share.push_back(todo[i]);
        }
        pid_t pid = StartWorker(&c->run, count, given, share, jobs, ends[1]);
        if (pid < 0) {
            break;
        }
        workers.push_back(Worker{pid, -1});
    }
    close(ends[1]);
    bool ok = (int)workers.size() == jobs;
    bool forwarded = false;
    size_t running = workers.size();
    if (!ok) {
        for (Worker& worker : workers) {
            kill(worker.pid, SIGTERM);
        }
        forwarded = true;
    }
    std::vector<char> pending;
    bool toldFailure = false;
    bool open = true;
    while (running > 0 || open) {
        if (g_stopSignal && !forwarded) {
            // A terminal's Ctrl-C reaches the workers by itself; a signal sent to this process alone is passed on.
            for (Worker& worker : workers) {
                if (worker.status < 0) {
                    kill(worker.pid, g_stopSignal);
                }
            }
            forwarded = true;
        }
        if (open) {
            struct pollfd wait = {ends[0], POLLIN, 0};
            int ready = poll(&wait, 1, 100);
            if (ready > 0) {
                char buffer[4096];
                ssize_t got = read(ends[0], buffer, sizeof buffer);
                if (got > 0) {
                    pending.insert(pending.end(), buffer, buffer + got);
                    TakeReports(c, &pending, &toldFailure);
                } else if (got == 0) {
                    open = false;
                }
            }
        } else {
            struct timespec pause = {0, 20 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        for (Worker& worker : workers) {
            int status = 0;
            if (worker.status < 0 && waitpid(worker.pid, &status, WNOHANG) == worker.pid) {
                worker.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                --running;
                if (WIFSIGNALED(status) && !forwarded) {
                    fprintf(stderr, "galaxy-frames: a worker was ended by signal %d (%s)\n", WTERMSIG(status),
                            strsignal(WTERMSIG(status)));
                }
                if (worker.status != 0 && !forwarded) {
                    // One worker's failure, which it reports, ends the others.
                    for (Worker& other : workers) {
                        if (other.status < 0) {
                            kill(other.pid, SIGTERM);
                        }
                    }
                    forwarded = true;
                }
                ok = ok && worker.status == 0;
            }
        }
    }
    close(ends[0]);
    return ok;
}

// Before any work: the video's folder must take files, since the chunks go there, and ffmpeg must write the
// format into a file of its extension, tried with one frame in a folder of its own beside the video. A
// folder that --out is still to make is tried through the nearest one there is. Its exit status when it
// cannot, 0 when it can.
static int CheckVideoOutput(const RenderRun* run) {
    std::string folder = FolderOf(AbsolutePath(run->options.video));
    struct stat status;
    while (folder != "/" && stat(folder.c_str(), &status) != 0 && errno == ENOENT) {
        folder = FolderOf(folder);
    }
    RunFolder probeFolder;
    if (!OpenRunFolder(folder, "probe", &probeFolder)) {
        fprintf(stderr, "galaxy-frames: cannot write the video %s into its folder %s: %s\n", run->options.video,
                folder.c_str(), strerror(errno));
        return 1;
    }
    bool ok = true;
    if (run->format.kind == kVideoH264In) {
        std::string probe = probeFolder.path + "/probe." + run->format.extension;
        std::string out;
        struct stat file;
        ok = RunForOutput(run->ffmpeg, ProbeArguments(&run->format, "file:" + probe), &out) &&
             stat(probe.c_str(), &file) == 0 && file.st_size > 0;
    }
    CloseRunFolder(&probeFolder);
    if (!ok) {
        fprintf(stderr, "galaxy-frames: ffmpeg cannot write a video into a .%s file; use .mp4, .webm, .gif or .mkv\n",
                run->format.extension.c_str());
        return 2;
    }
    return 0;
}

int RunCoordinator(const FramesOptions* options, int count, char** words) {
    Coordination c;
    RenderRun* run = &c.run;
    if (!SetUpRun(options, run)) {
        return 1;
    }
    bool gif = IsGif(run);
    int firstChunk = 0, endChunk = run->plan.count;
    if (options->partCount) {
        PartChunks(run->plan.count, options->partIndex, options->partCount, &firstChunk, &endChunk);
        // A video of no frame is no video (ffmpeg cannot write a readable empty WebM), so a part with no
        // chunk is no file, and the join knows from the other parts' labels that it has none.
        if (firstChunk == endChunk) {
            fprintf(stderr, "galaxy-frames: part %d of %d gets none of the render's %d chunk%s; it writes no file\n",
                    options->partIndex, options->partCount, run->plan.count, run->plan.count == 1 ? "" : "s");
            return 0;
        }
    }
    if (options->video) {
        int refused = CheckVideoOutput(run);
        if (refused) {
            return refused;
        }
    }
    int chunks = endChunk - firstChunk;
    int jobs = options->jobs ? options->jobs : DefaultJobs(options, chunks);
    // No more workers than chunks, and a GIF's two passes are one process's.
    jobs = gif ? 1 : jobs < chunks ? jobs : chunks;
    if (!FitsInMemory(options, kReadBackRing, jobs, chunks > jobs ? 2 : 1)) {
        return 1;
    }
    if (options->outDir && !PrepareOutFolder(options->outDir)) {
        return 1;
    }
    if (!PrepareChunkFolder(run, firstChunk, endChunk, &c.ledger)) {
        return 1;
    }
    VideoOutput final;
    if (options->video && !gif && !PrepareVideoFile(&final, options->video, run->ffmpeg, FileNameOf(run->folder))) {
        CloseChunkFolder(&c.ledger, options->resume);
        return 1;
    }
    std::vector<int> todo;
    int framesLeft = 0;
    for (int chunk = firstChunk; chunk < endChunk; ++chunk) {
        if (!c.ledger.done[(size_t)chunk]) {
            todo.push_back(chunk);
            framesLeft += ChunkLastFrame(&run->plan, options, chunk) - ChunkFirstFrame(&run->plan, options, chunk) + 1;
        }
    }
    c.ledger.hashesShown = firstChunk;
    StartProgress(&c.progress, ChooseProgressMode(isatty(2), options->quiet, options->progress),
                  gif ? 2 * options->frames : framesLeft);
    ShowReadyHashes(run, &c.ledger);
    RenderReports reports;
    reports.progress = &c.progress;
    reports.ledger = &c.ledger;
    // Workers when there are two chunks or more for two jobs or more; this process draws otherwise.
    int workers = jobs < (int)todo.size() ? jobs : (int)todo.size();
    bool ok = true;
    if (gif) {
        ok = RenderChunks(run, {0}, kPassPalette, &reports) && RenderChunks(run, {0}, kPassGif, &reports);
    } else if (workers > 1) {
        ok = RunWorkers(&c, count, words, todo, workers);
    } else if (!todo.empty()) {
        ok = RenderChunks(run, todo, kPassChunks, &reports);
    }
    EndProgress(&c.progress);
    ok = ok && !g_stopSignal && !c.ledger.failedHashes;
    if (ok && options->video && !gif) {
        std::vector<std::string> files;
        for (int chunk = firstChunk; chunk < endChunk; ++chunk) {
            files.push_back(ChunkVideoPath(run, chunk));
        }
        std::string label = options->partCount ? LabelOfPart(run) : "";
        ok = JoinChunks(&final, files, &run->format, label, run->folder + "/chunks.txt");
    }
    DiscardVideoFile(&final);
    int stopped = g_stopSignal;
    // An interrupted run to be resumed keeps its finished chunks; anything else leaves nothing.
    CloseChunkFolder(&c.ledger, options->resume && !ok);
    if (stopped) {
        fprintf(stderr, "galaxy-frames: stopped by %s; %s\n", stopped == SIGINT ? "SIGINT" : "SIGTERM",
                options->resume ? "the finished chunks are kept for --resume, the unfinished files removed"
                                : "the unfinished files are removed");
        return 128 + stopped;
    }
    return ok ? 0 : 1;
}
