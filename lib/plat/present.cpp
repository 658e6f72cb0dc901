// What a frame draws is kept as a list of commands and handed to SDL only at
// the end of the frame, and only when it differs from the picture on screen:
// a hash of the command stream (commands, their vertices and indices, the
// textures they use) is compared with the last presented frame's. A screen
// that stands still then costs its logic and nothing of the renderer's time.
// The window being exposed, resized or otherwise disturbed always redraws.
#include <cstdint>
#include <cstring>

#include "plat_internal.h"

namespace plat::detail {

namespace {

enum CommandKind : uint32_t { CMD_GEOMETRY = 1, CMD_CLIP = 2, CMD_NO_CLIP = 3, CMD_CLEAR = 4 };

struct Command {
    CommandKind kind;
    SDL_Texture *texture;
    int vert_off, vert_count;
    int index_off, index_count;
    SDL_Rect rect;
    Color color;
};

struct Recorder {
    std::vector<Command> commands;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    size_t replayed; // commands already handed to SDL this frame
    bool in_frame;   // between begin_drawing and end_drawing
    bool skipped;    // the last end_drawing left the screen as it was
    uint64_t hash;   // this frame's stream so far
    uint64_t shown;  // the stream of the picture on screen
    bool have_shown; // false until something was presented, and after any disturbance
    uint64_t texture_epoch;
    int shown_w, shown_h;
    long long presented;
};

Recorder g_rec{};

// FNV-1a over 32-bit words: the stream is a few ten thousand words a frame,
// so this costs microseconds.
constexpr uint64_t FNV_OFFSET = 1469598103934665603ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

void mix_words(const void *data, size_t bytes) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    uint64_t h = g_rec.hash;
    size_t n = bytes / 4;
    for (size_t i = 0; i < n; i++) {
        uint32_t w;
        std::memcpy(&w, p + i * 4, 4);
        h = (h ^ w) * FNV_PRIME;
    }
    for (size_t i = n * 4; i < bytes; i++) h = (h ^ p[i]) * FNV_PRIME;
    g_rec.hash = h;
}

void mix_value(uint64_t v) { mix_words(&v, sizeof v); }

void replay(size_t from) {
    SDL_Renderer *r = state().renderer;
    if (!r) return;
    for (size_t i = from; i < g_rec.commands.size(); i++) {
        const Command &c = g_rec.commands[i];
        switch (c.kind) {
        case CMD_GEOMETRY:
            SDL_RenderGeometry(r, c.texture, g_rec.verts.data() + c.vert_off, c.vert_count,
                               c.index_count > 0 ? g_rec.indices.data() + c.index_off : nullptr, c.index_count);
            break;
        case CMD_CLIP: SDL_RenderSetClipRect(r, &c.rect); break;
        case CMD_NO_CLIP: SDL_RenderSetClipRect(r, nullptr); break;
        case CMD_CLEAR:
            SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderClear(r);
            break;
        }
    }
}

// Outside a frame nothing is recorded: calls then draw straight away, as
// they always did.
void push(const Command &c) {
    g_rec.commands.push_back(c);
    if (!g_rec.in_frame) {
        replay(g_rec.commands.size() - 1);
        g_rec.commands.pop_back();
        return;
    }
    mix_value(c.kind);
}

} // namespace

void record_geometry(SDL_Texture *tex, const SDL_Vertex *verts, int nverts, const int *indices, int nindices) {
    if (!verts || nverts <= 0) return;
    Command c{};
    c.kind = CMD_GEOMETRY;
    c.texture = tex;
    c.vert_off = static_cast<int>(g_rec.verts.size());
    c.vert_count = nverts;
    c.index_off = static_cast<int>(g_rec.indices.size());
    c.index_count = indices ? nindices : 0;
    g_rec.verts.insert(g_rec.verts.end(), verts, verts + nverts);
    if (c.index_count > 0) g_rec.indices.insert(g_rec.indices.end(), indices, indices + nindices);
    push(c);
    if (!g_rec.in_frame) {
        g_rec.verts.resize(c.vert_off);
        g_rec.indices.resize(c.index_off);
        return;
    }
    mix_value(reinterpret_cast<uintptr_t>(tex));
    mix_words(verts, sizeof(SDL_Vertex) * nverts);
    if (c.index_count > 0) mix_words(indices, sizeof(int) * nindices);
}

void record_clip(const SDL_Rect *rect) {
    Command c{};
    c.kind = rect ? CMD_CLIP : CMD_NO_CLIP;
    if (rect) c.rect = *rect;
    push(c);
    if (rect && g_rec.in_frame) mix_words(rect, sizeof *rect);
}

void record_clear(Color color) {
    Command c{};
    c.kind = CMD_CLEAR;
    c.color = color;
    push(c);
    if (g_rec.in_frame) mix_words(&color, sizeof color);
}

void texture_changing() {
    // A texture about to be freed or changed may sit in commands not yet
    // drawn: draw them now, with the texture as it was.
    if (g_rec.in_frame && g_rec.replayed < g_rec.commands.size()) {
        replay(g_rec.replayed);
        g_rec.replayed = g_rec.commands.size();
    }
    g_rec.texture_epoch++;
}

void force_redraw() { g_rec.have_shown = false; }

void frame_record_reset() { g_rec = Recorder{}; }

void frame_record_begin() {
    g_rec.commands.clear();
    g_rec.verts.clear();
    g_rec.indices.clear();
    g_rec.replayed = 0;
    g_rec.in_frame = true;
    g_rec.skipped = false;
    g_rec.hash = FNV_OFFSET;
    mix_value(g_rec.texture_epoch);
}

bool frame_record_end() {
    auto &p = state();
    g_rec.in_frame = false;
    int w = 0, h = 0;
    if (p.renderer) SDL_GetRendererOutputSize(p.renderer, &w, &h);
    // Read back part way through the frame: SDL already holds part of it.
    bool started = g_rec.replayed > 0;
    if (!started && g_rec.have_shown && g_rec.hash == g_rec.shown && w == g_rec.shown_w && h == g_rec.shown_h) {
        g_rec.skipped = true;
        return false;
    }
    replay(g_rec.replayed);
    g_rec.replayed = g_rec.commands.size();
    SDL_RenderPresent(p.renderer);
    g_rec.shown = g_rec.hash;
    g_rec.have_shown = true;
    g_rec.shown_w = w;
    g_rec.shown_h = h;
    g_rec.presented++;
    return true;
}

void frame_record_before_read() {
    if (g_rec.in_frame) {
        // Read part way through a frame: what was drawn so far must be there.
        replay(g_rec.replayed);
        g_rec.replayed = g_rec.commands.size();
    } else if (g_rec.skipped) {
        // The picture on screen is this frame's, but after a present the
        // renderer's back buffer need not hold it any more.
        replay(0);
        g_rec.skipped = false;
    }
}

long long frames_presented() { return g_rec.presented; }

} // namespace plat::detail
