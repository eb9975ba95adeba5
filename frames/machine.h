// What the machine gives a render: its cores, a worker's share of them, and its memory against the need.
#pragma once

#include "frames/options.h"

// The cores this process may use: those it may run on, and no more than SLURM_CPUS_PER_TASK where that
// is a whole number from 1. CoresOfTask is the rule, from the two.
int AllowedCores();
int CoresOfTask(int allowed, const char* cpusPerTask);

// The workers the cores give: one for every two cores, at least one. Each has its share of the cores
// for its rasteriser's threads, and its encoder's threads fill the gaps (docs/benchmarks.md).
int DefaultJobsForCores(int cores);

// One worker's share of the cores when `jobs` of them run: its rasteriser's threads, and what its
// default encoder threads are counted from.
int WorkerCoreShare(int jobs);

// The jobs the cores and memory allow for `todo` chunks, when --jobs does not say.
int DefaultJobs(const FramesOptions* options, int todo);

// Whether `jobs` workers, each holding a read-back ring of `ring` and `encoders` video encoders, fit in the
// machine's memory and its address-space limit. Prints the reason when they do not.
bool FitsInMemory(const FramesOptions* options, int ring, int jobs, int encoders);
