// A worker: its share of the cores, its chunks drawn in order, and its reports and failure to the coordinator.
#include "frames/worker.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frames/coordinator_tie.h"
#include "frames/files.h"
#include "frames/machine.h"
#include "frames/render.h"
#include "frames/run.h"

void SendWorkerReport(int pipe, WorkerReportKind kind, int value, const char* text) {
    // One write, so that the reports of several workers never interleave. Only a failure's text is copied
    // beside the record; a frame's report, one a frame, goes from the stack.
    WorkerReport report = {kind, value};
    const void* bytes = &report;
    size_t size = sizeof report;
    std::vector<char> withText;
    if (text) {
        withText.resize(sizeof report + (size_t)value);
        memcpy(withText.data(), &report, sizeof report);
        memcpy(withText.data() + sizeof report, text, (size_t)value);
        bytes = withText.data();
        size = withText.size();
    }
    // A coordinator that reads no more has ended: the worker stops, as at SIGTERM.
    if (!WriteAllBytes(pipe, bytes, size) && errno == EPIPE) {
        g_stopSignal = SIGPIPE;
    }
}

// What the worker wrote to its standard error, which is kept in `said`, up to kReportTextBytes.
static std::string SaidText(int said) {
    fflush(stderr);
    std::string text(kReportTextBytes, '\0');
    ssize_t got = pread(said, &text[0], text.size(), 0);
    text.resize(got > 0 ? (size_t)got : 0);
    return text;
}

int RunWorker(const FramesOptions* options) {
    if (!TieToCoordinator(options->workerCoordinator)) {
        return 1;
    }
    // The coordinator checked everything; the worker renders its chunks and reports them.
    RenderRun run;
    if (!SetUpRun(options, &run)) {
        return 1;
    }
    run.folder = options->workerFolder ? options->workerFolder : ".";
    run.framesFolder = options->workerFramesFolder ? options->workerFramesFolder : "";
    int pipe = options->workerReport;
    // The report is this process's alone: its ffmpeg must not hold it open.
    fcntl(pipe, F_SETFD, FD_CLOEXEC);
    if (!options->threads) {
        run.options.threads = EncoderThreadsForCores(WorkerCoreShare(options->jobs));
    }
    // Its messages go to the coordinator, which tells the first failure once, however many workers meet it.
    int said = memfd_create("galaxy-frames-worker-messages", MFD_CLOEXEC);
    if (said >= 0) {
        fflush(stderr);
        dup2(said, 2);
    }
    RenderReports reports;
    reports.pipe = pipe;
    bool ok = RenderChunks(&run, ParseChunkList(options->workerChunks), kPassChunks, &reports);
    if (said >= 0 && !g_stopSignal) {
        std::string text = SaidText(said);
        if (!text.empty()) {
            SendWorkerReport(pipe, kReportFailure, (int)text.size(), text.c_str());
        }
    }
    return g_stopSignal ? 128 + g_stopSignal : ok ? 0 : 1;
}
