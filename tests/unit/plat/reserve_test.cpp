// The reserved texture memory: handed to the first large SDL allocation that
// fits, zero and writable; resized and freed like any SDL block; never to a
// small or a too-large request; given back when unused.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "plat.h"

namespace {

constexpr int SIDE = 512;                          // a 1 MB texture
constexpr size_t PIXELS = size_t(SIDE) * SIDE * 4; // its bytes
constexpr size_t LARGE = 1024 * 1024;              // "a megabyte or more"

bool all_zero(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i]) return false;
    return true;
}

class ReserveTest : public ::testing::Test {
  protected:
    void TearDown() override { plat::release_reserved_memory(); }
};

TEST_F(ReserveTest, TheFirstLargeFittingAllocationGetsItZeroed) {
    plat::reserve_texture_memory(SIDE, SIDE);
    void *small = SDL_malloc(100); // never the reserve
    void *too_big = SDL_malloc(PIXELS * 2);
    void *a = SDL_malloc(PIXELS);
    void *b = SDL_malloc(PIXELS);
    ASSERT_TRUE(small && too_big && a && b);
    EXPECT_NE(a, b);
    // The reserve is whole pages of its own, so it starts on a page.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 4096, 0u) << "the first fitting block is the reserve";
    EXPECT_TRUE(all_zero(a, PIXELS));
    std::memset(a, 0xab, PIXELS); // writable through to its end
    std::memset(b, 0xcd, PIXELS);
    EXPECT_EQ(static_cast<unsigned char *>(a)[PIXELS - 1], 0xab);
    SDL_free(small);
    SDL_free(too_big);
    SDL_free(a);
    SDL_free(b);
    // Gone once freed: later blocks are ordinary ones and work.
    void *c = SDL_malloc(PIXELS);
    ASSERT_NE(c, nullptr);
    std::memset(c, 1, PIXELS);
    SDL_free(c);
}

TEST_F(ReserveTest, CallocAndReallocTreatItAsAnyBlock) {
    plat::reserve_texture_memory(SIDE, SIDE);
    auto *z = static_cast<unsigned char *>(SDL_calloc(PIXELS / 4, 4));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 4096, 0u) << "calloc takes the reserve too";
    EXPECT_TRUE(all_zero(z, PIXELS));
    for (size_t i = 0; i < PIXELS; i++) z[i] = (unsigned char)(i * 31);
    // Smaller: the same block. Larger than the reserve: moved, contents kept.
    EXPECT_EQ(SDL_realloc(z, LARGE), z);
    auto *grown = static_cast<unsigned char *>(SDL_realloc(z, PIXELS * 3));
    ASSERT_NE(grown, nullptr);
    bool kept = true;
    for (size_t i = 0; i < LARGE; i++) kept = kept && grown[i] == (unsigned char)(i * 31);
    EXPECT_TRUE(kept);
    std::memset(grown, 0, PIXELS * 3);
    SDL_free(grown);
}

TEST_F(ReserveTest, UnusedReserveIsGivenBackAndAllocationsGoOn) {
    plat::reserve_texture_memory(SIDE, SIDE);
    plat::release_reserved_memory();
    std::vector<void *> blocks;
    for (int i = 0; i < 3; i++) {
        blocks.push_back(SDL_malloc(PIXELS));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), i, PIXELS);
    }
    for (void *p : blocks) SDL_free(p);
    // Nonsense sizes reserve nothing.
    plat::reserve_texture_memory(0, 100);
    plat::reserve_texture_memory(-5, 5);
    void *p = SDL_malloc(PIXELS);
    ASSERT_NE(p, nullptr);
    SDL_free(p);
}

} // namespace
