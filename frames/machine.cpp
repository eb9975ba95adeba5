// The machine's cores and memory, and the share of them a render's workers take.
#include "frames/machine.h"

#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "frames/encoders.h"
#include "frames/readback.h"

// What a worker's ffmpeg holds, in frames of 4 x width x height bytes: the encoder's look-ahead and
// reference frames, measured at 1920 x 1080 and 3840 x 2160 (docs/frames.md).
static const double kEncoderFrames = 40;

// Mesa's software renderer maps about this much address space before the first frame, whatever the size.
static const double kBaseAddressSpace = 1.5 * (1 << 30);
static const double kThreadStack = 8 << 20;

int CoresOfTask(int allowed, const char* cpusPerTask) {
    if (!cpusPerTask || *cpusPerTask < '1' || *cpusPerTask > '9') {
        return allowed;
    }
    char* end = nullptr;
    errno = 0;
    long cpus = strtol(cpusPerTask, &end, 10);
    return *end == 0 && errno == 0 && cpus < allowed ? (int)cpus : allowed;
}

int AllowedCores() {
    cpu_set_t allowed;
    int cores = 1;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = CPU_COUNT(&allowed);
    }
    // Slurm's --cpus-per-task binds no cores where the site has neither task/affinity nor cgroups: the
    // task still sees the whole node, so the count it was given is the limit.
    return CoresOfTask(cores, getenv("SLURM_CPUS_PER_TASK"));
}

int DefaultJobsForCores(int cores) { return cores / 2 > 1 ? cores / 2 : 1; }

int WorkerCoreShare(int jobs) {
    int share = AllowedCores() / (jobs > 0 ? jobs : 1);
    return share > 1 ? share : 1;
}

// The machine's memory, and its address-space limit (-1: none). The test hook
// GALAXY_FRAMES_TEST_MEMORY_BYTES stands for a machine of that much memory and no limit.
static void MachineMemory(double* memory, double* limit) {
    *memory = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGE_SIZE);
    *limit = -1;
    const char* test = getenv("GALAXY_FRAMES_TEST_MEMORY_BYTES");
    struct rlimit space;
    if (test && test[0]) {
        *memory = atof(test);
    } else if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        *limit = (double)space.rlim_cur;
    }
}

// One worker's memory: its frames and, with a video, its encoders': two when it has more than one
// chunk, since one finishes a chunk while the next is fed.
static double WorkerMemoryBytes(const FramesOptions* options, int ring, int encoders) {
    double frame = 4.0 * options->width * options->height;
    return FrameMemoryBytes(options, ring) + (options->video ? encoders * kEncoderFrames * frame : 0);
}

int DefaultJobs(const FramesOptions* options, int todo) {
    int jobs = DefaultJobsForCores(AllowedCores());
    double memory, limit;
    MachineMemory(&memory, &limit);
    // Half the memory at most, since other programs have the rest.
    while (jobs > 1 && jobs * WorkerMemoryBytes(options, kReadBackRing, todo > jobs ? 2 : 1) > memory / 2) {
        --jobs;
    }
    return jobs < todo ? jobs : todo > 0 ? todo : 1;
}

bool FitsInMemory(const FramesOptions* options, int ring, int jobs, int encoders) {
    double need = jobs * WorkerMemoryBytes(options, ring, encoders);
    double memory, limit;
    MachineMemory(&memory, &limit);
    char load[128];
    DescribeFrameLoad(options, load, sizeof load);
    const char* fewer = "try fewer --threads or a smaller --size";
    if (jobs > 1) {
        size_t length = strlen(load);
        snprintf(load + length, sizeof load - length, " in each of %d jobs", jobs);
        fewer = "try fewer --jobs or --threads, or a smaller --size";
    }
    const double gib = (double)(1 << 30);
    if (memory > 0 && need > memory) {
        fprintf(stderr, "galaxy-frames: %s need about %.1f GiB, more than the %.1f GiB of memory here; %s\n", load,
                need / gib, memory / gib, fewer);
        return false;
    }
    int threads = options->threads ? options->threads : DefaultEncoderThreads();
    double address = WorkerMemoryBytes(options, ring, encoders) + kBaseAddressSpace + kThreadStack * (threads + 2);
    if (limit >= 0 && address > limit) {
        fprintf(stderr,
                "galaxy-frames: %s need about %.1f GiB of address space, more than the limit of %.1f GiB "
                "(ulimit -v); raise it, or %s\n",
                load, address / gib, limit / gib, fewer);
        return false;
    }
    return true;
}
