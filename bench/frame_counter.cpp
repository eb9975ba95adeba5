// A preloaded counter of the program's shown frames and live GL contexts, for the soak runs; it can
// also keep unloaded libraries mapped, so that a leak checker can still name them at exit.
// The program has no counter of its own to show; it is watched at the stand-in's SDL calls instead.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

struct SDL_Window;
typedef void* SDL_GLContext;

// The words of the file named by GALAXIES_FRAME_COUNTER, read from outside while the program runs:
// frames shown, the wall-clock time of the first (ns), live and made GL contexts, and the C heap's
// bytes in use and bytes held from the system, over all its arenas.
enum { kSwaps, kFirstSwapNs, kLiveContexts, kContextsMade, kHeapInUse, kHeapHeld, kWords };

static volatile uint64_t* s_words = nullptr;
static bool s_tried = false;

static volatile uint64_t* Words() {
    if (s_tried) return s_words;
    s_tried = true;
    const char* path = getenv("GALAXIES_FRAME_COUNTER");
    if (!path) return nullptr;
    int file = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (file < 0) return nullptr;
    if (ftruncate(file, sizeof(uint64_t) * kWords) == 0) {
        void* map = mmap(nullptr, sizeof(uint64_t) * kWords, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (map != MAP_FAILED) s_words = static_cast<volatile uint64_t*>(map);
    }
    close(file);
    return s_words;
}

template <typename Fn>
static Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

extern "C" {

// SDL and the GL loader close the driver libraries with the last window; their leaks would then
// show as allocated from an unknown module, which no suppression can name.
int dlclose(void* handle) {
    static int (*next)(void*) = Next<int (*)(void*)>("dlclose");
    static const bool keep = getenv("GALAXIES_KEEP_LIBRARIES") != nullptr;
    return keep ? 0 : next(handle);
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*next)(SDL_Window*) = Next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    next(window);
    volatile uint64_t* words = Words();
    if (!words) return;
    // The first frame counts as shown once its swap has returned.
    if (words[kSwaps] == 0) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        words[kFirstSwapNs] = uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
    }
    words[kSwaps] = words[kSwaps] + 1;
    // Walking every arena takes their locks; once every 64 frames costs nothing that shows. The first
    // frame of each new context is read too, so that a reading taken just after a window change is of
    // the new window, not of the old one.
    static uint64_t s_readForContext = 0;
    if (words[kSwaps] % 64 == 1 || s_readForContext != words[kContextsMade]) {
        s_readForContext = words[kContextsMade];
        struct mallinfo2 heap = mallinfo2();
        words[kHeapInUse] = heap.uordblks + heap.hblkhd;
        words[kHeapHeld] = heap.arena + heap.hblkhd;
    }
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
    static SDL_GLContext (*next)(SDL_Window*) = Next<SDL_GLContext (*)(SDL_Window*)>("SDL_GL_CreateContext");
    SDL_GLContext context = next(window);
    volatile uint64_t* words = Words();
    if (context && words) {
        words[kLiveContexts] = words[kLiveContexts] + 1;
        words[kContextsMade] = words[kContextsMade] + 1;
    }
    return context;
}

void SDL_GL_DeleteContext(SDL_GLContext context) {
    static void (*next)(SDL_GLContext) = Next<void (*)(SDL_GLContext)>("SDL_GL_DeleteContext");
    next(context);
    volatile uint64_t* words = Words();
    if (context && words) words[kLiveContexts] = words[kLiveContexts] - 1;
}
}
