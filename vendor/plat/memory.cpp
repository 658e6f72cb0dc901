// Fresh memory in large blocks, taken in with one call instead of one page
// fault per page. On the virtual machines this program is often run on, a
// page fault costs ten microseconds or more, so the 4 MB font texture alone
// took 12-15 ms of start-up in faults; asking the kernel to fill the block at
// once costs a tenth of that. Nothing else changes: the blocks are plain
// malloc blocks, freed and resized by the C library as before.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "plat_internal.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it, harmlessly
#endif

namespace plat::detail {

namespace {

// Below this, a block is mostly in pages already faulted in by its
// neighbours, and the extra call would cost more than it saves.
constexpr size_t PREFAULT_MIN_BYTES = 64 * 1024;

std::atomic<bool> g_populate_refused{false};

// The reserved block (reserve_texture_memory): anonymous memory written
// through once on a thread of its own, handed to the first large SDL
// allocation that fits. Touched only under the lock once active.
constexpr size_t RESERVE_MIN_REQUEST = 1024 * 1024;
std::atomic<bool> g_reserve_active{false};
std::mutex g_reserve_lock;
// Joined at exit at the latest, even when the program ends before using it.
struct ReserveThread {
    std::thread thread;
    ~ReserveThread() {
        if (thread.joinable()) thread.join();
    }
} g_reserve_thread;
std::atomic<void *> g_reserve{nullptr}; // set by the thread when written
size_t g_reserve_size = 0;
bool g_reserve_taken = false;

void reserve_ready() {
    if (g_reserve_thread.thread.joinable()) g_reserve_thread.thread.join();
}

void reserve_drop() {
    if (void *r = g_reserve.exchange(nullptr)) munmap(r, g_reserve_size);
    g_reserve_taken = false;
    g_reserve_active.store(false);
}

// The reserved block when it is free and fits, else null.
void *take_reserve(size_t size) {
    if (size < RESERVE_MIN_REQUEST || !g_reserve_active.load()) return nullptr;
    std::lock_guard<std::mutex> lock(g_reserve_lock);
    reserve_ready();
    if (!g_reserve.load() || g_reserve_taken || size > g_reserve_size) return nullptr;
    g_reserve_taken = true;
    return g_reserve.load();
}

// Only a block handed out can be passed back, so no lock is needed to tell.
bool is_reserve(void *p) { return p && g_reserve_active.load() && p == g_reserve.load(); }

void *sdl_malloc(size_t size) {
    if (void *r = take_reserve(size)) return r;
    return populated(std::malloc(size), size);
}

void *sdl_calloc(size_t count, size_t size) {
    // The reserved block is zero: written with zeros, never used before.
    if (count && size <= SIZE_MAX / count)
        if (void *r = take_reserve(count * size)) return r;
    void *p = std::calloc(count, size);
    // calloc has already refused an overflowing product.
    return p ? populated(p, count * size) : nullptr;
}

void *sdl_realloc(void *p, size_t size) {
    if (is_reserve(p)) {
        std::lock_guard<std::mutex> lock(g_reserve_lock);
        if (size <= g_reserve_size) return p;
        void *grown = std::malloc(size);
        if (!grown) return nullptr; // the old block stays valid, as realloc's
        std::memcpy(grown, p, g_reserve_size);
        reserve_drop();
        return populated(grown, size);
    }
    return populated(std::realloc(p, size), size);
}

void sdl_free(void *p) {
    if (is_reserve(p)) {
        std::lock_guard<std::mutex> lock(g_reserve_lock);
        reserve_drop();
        return;
    }
    std::free(p);
}

} // namespace

void *populated(void *block, size_t size) {
#ifdef __linux__
    if (!block || size < PREFAULT_MIN_BYTES || g_populate_refused.load(std::memory_order_relaxed)) return block;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(block) + size) & ~(page - 1);
    // Whole pages inside the block only: the pages at its edges may be
    // shared with other blocks, and those are in use anyway.
    if (end > begin && madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE) != 0 &&
        errno == EINVAL)
        g_populate_refused.store(true, std::memory_order_relaxed); // a kernel without it: stop asking
#else
    (void)size;
#endif
    return block;
}

} // namespace plat::detail

namespace plat {

void reserve_texture_memory(int width, int height) {
#ifdef __linux__
    if (width <= 0 || height <= 0) return;
    detail::install_memory_functions();
    std::lock_guard<std::mutex> lock(detail::g_reserve_lock);
    if (detail::g_reserve_active.load()) return;
    // The texture's pixels plus room for SDL's alignment of them.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 4096;
    detail::g_reserve_size = bytes;
    detail::g_reserve_taken = false;
    detail::g_reserve_active.store(true);
    detail::g_reserve_thread.thread = std::thread([bytes] {
        void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        // Writing is what takes the pages in, here rather than on the
        // thread that makes the texture.
        std::memset(p, 0, bytes);
        detail::g_reserve.store(p);
    });
#else
    (void)width;
    (void)height;
#endif
}

void release_reserved_memory() {
    if (!detail::g_reserve_active.load()) return;
    std::lock_guard<std::mutex> lock(detail::g_reserve_lock);
    detail::reserve_ready();
    if (!detail::g_reserve_taken) detail::reserve_drop();
}

} // namespace plat

namespace plat::detail {

void install_memory_functions() {
    // SDL's own allocations include the software renderer's textures and
    // surfaces, the largest fresh blocks at start-up. Its default functions
    // are the C library's, so blocks allocated before this call are freed
    // correctly after it.
    static bool installed = false;
    if (installed) return;
    installed = SDL_SetMemoryFunctions(sdl_malloc, sdl_calloc, sdl_realloc, sdl_free) == 0;
}

} // namespace plat::detail
