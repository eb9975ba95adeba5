// A worker, started by the coordinator on its share of the chunks, and the reports it sends through a pipe.
#pragma once

#include <stdint.h>

#include "frames/options.h"

// A report: frames drawn, a chunk finished, or the worker's failure, whose text (`value` bytes) follows it.
// Written whole into the pipe: a failure's text is at most kReportTextBytes.
struct WorkerReport {
    int32_t kind;  // a WorkerReportKind
    int32_t value;
};

enum WorkerReportKind { kReportFrames, kReportChunk, kReportFailure };

enum { kReportTextBytes = 3072 };

// Sends a report; `text` with kReportFailure, null otherwise.
void SendWorkerReport(int pipe, WorkerReportKind kind, int value, const char* text = nullptr);

// Renders the chunks the options give a worker, and reports them. Its exit status.
int RunWorker(const FramesOptions* options);
