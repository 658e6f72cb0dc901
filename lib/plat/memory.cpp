// Fresh memory in large blocks, taken in with one call instead of one page
// fault per page. On the virtual machines this program is often run on, a
// page fault costs ten microseconds or more, so a 4 MB texture cost a dozen
// milliseconds of start-up in faults; asking the kernel to fill the block at
// once costs a tenth of that. Nothing else changes: the blocks are plain
// malloc blocks, freed and resized by the C library, so a block SDL hands to
// another library (or takes from one) may be freed by either side.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "plat.h"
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

void *sdl_malloc(size_t size) { return populated(std::malloc(size), size); }

void *sdl_calloc(size_t count, size_t size) {
    void *p = std::calloc(count, size);
    // calloc has already refused an overflowing product.
    return p ? populated(p, count * size) : nullptr;
}

void *sdl_realloc(void *p, size_t size) { return populated(std::realloc(p, size), size); }

void sdl_free(void *p) { std::free(p); }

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

bool install_memory_functions() {
    // SDL's own allocations include the software renderer's textures and
    // surfaces, the largest fresh blocks at start-up. Swapping the functions
    // under blocks SDL already holds is outside its contract, so a late call
    // changes nothing.
    static bool installed = false;
    if (installed) return true;
    if (SDL_GetNumAllocations() != 0) return false;
    installed =
        SDL_SetMemoryFunctions(detail::sdl_malloc, detail::sdl_calloc, detail::sdl_realloc, detail::sdl_free) == 0;
    return installed;
}

} // namespace plat
