// SDL's memory functions: taken only before SDL's first allocation (SDL's
// own rule: blocks it holds must be freed by the functions that made them),
// and plain C library blocks, so X11 or any other library may free a block
// SDL made and SDL one that came from elsewhere. Each case runs in a fresh
// process, where SDL has allocated nothing yet.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "plat.h"

namespace {

class MemoryFunctionsTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MemoryFunctionsTest, TakenBeforeSdlsFirstAllocationAndBlocksAreTheCLibrarys) {
    EXPECT_EXIT(
        {
            SDL_malloc_func before = nullptr;
            SDL_malloc_func after = nullptr;
            SDL_GetMemoryFunctions(&before, nullptr, nullptr, nullptr);
            if (!plat::install_memory_functions()) std::exit(2);
            SDL_GetMemoryFunctions(&after, nullptr, nullptr, nullptr);
            if (after == before) std::exit(3);
            // Large (populated) and small blocks cross between SDL and libc.
            for (size_t size : {size_t(100), size_t(4) << 20}) {
                void *a = SDL_malloc(size);
                void *b = std::malloc(size);
                if (!a || !b) std::exit(4);
                std::memset(a, 1, size);
                std::free(a);
                SDL_free(b);
            }
            void *c = SDL_calloc(1 << 20, 1);
            void *d = SDL_realloc(c, 2 << 20);
            std::free(d);
            std::exit(plat::install_memory_functions() ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MemoryFunctionsTest, RefusedOnceSdlHasAllocated) {
    EXPECT_EXIT(
        {
            SDL_malloc_func before = nullptr;
            SDL_malloc_func after = nullptr;
            SDL_GetMemoryFunctions(&before, nullptr, nullptr, nullptr);
            SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1"); // allocates
            if (SDL_GetNumAllocations() == 0) std::exit(2);
            if (plat::install_memory_functions()) std::exit(3);
            SDL_GetMemoryFunctions(&after, nullptr, nullptr, nullptr);
            std::exit(after == before ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
