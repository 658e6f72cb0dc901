// Wrapped text blocks with line feeds and "%i" inline icons, for dialog
// messages, tutorial steps and explanations. A block is parsed, laid out,
// drawn and freed within one call; texts are a few sentences, so no cache.
// Allocation failures give an empty or shortened block, never an error.
#include <cstdlib>
#include <cstring>
#include <string>

#include "kovra_widgets_internal.h"

// The spec's sizes with their defaults filled in.
struct RichMetrics {
    int size;
    int gap;
    int edge;
};

static RichMetrics rich_metrics(const RichTextSpec &spec) {
    RichMetrics m;
    m.size = kovra_whole_text_size(spec.size > 0 ? spec.size : kovra_text_size());
    m.gap = spec.line_gap > 0 ? spec.line_gap : kovra_scale(4);
    m.edge = spec.icon_edge > 0 ? spec.icon_edge : m.size;
    return m;
}

static bool at_icon(const char *p) { return p[0] == '%' && p[1] == 'i'; }

// One scan of the text. With out null it only counts tokens; otherwise it fills
// them (words copied and measured).
static int scan_tokens(const char *text, const RichTextSpec &spec, const RichMetrics &m, RichToken *out) {
    int n = 0;
    const char *p = text;
    while (*p) {
        if (at_icon(p)) {
            if (out) {
                RichToken &t = out[n];
                t = RichToken{};
                t.kind = RICH_TOKEN_ICON;
                t.icon = spec.icon;
                t.glyph = spec.glyph;
                t.edge = m.edge;
                t.width = m.edge;
            }
            n++;
            p += 2;
        } else if (*p == '\n') {
            if (out) {
                out[n] = RichToken{};
                out[n].kind = RICH_TOKEN_BREAK;
            }
            n++;
            p++;
        } else if (*p == ' ') {
            p++;
        } else {
            const char *start = p;
            while (*p && *p != ' ' && *p != '\n' && !at_icon(p)) p++;
            // A word wider than the block (a sentence of a language written
            // without spaces) is cut where the block's width runs out.
            std::string rest(start, (size_t)(p - start));
            while (!rest.empty()) {
                size_t len = rest.size();
                if (spec.width > 0 && kovra_measure_text(rest.c_str(), m.size) > spec.width) {
                    const int take = kovra_wrap_break(rest.c_str(), m.size, spec.width);
                    if (take > 0 && (size_t)take < len) len = (size_t)take;
                }
                if (out) {
                    RichToken &t = out[n];
                    t = RichToken{};
                    t.kind = RICH_TOKEN_WORD;
                    t.text = (char *)std::malloc(len + 1);
                    if (t.text) {
                        std::memcpy(t.text, rest.data(), len);
                        t.text[len] = '\0';
                        t.width = kovra_measure_text(t.text, m.size);
                    }
                }
                n++;
                rest.erase(0, len);
            }
        }
    }
    return n;
}

static int separator(const RichToken &t, int space_w) { return t.kind == RICH_TOKEN_ICON ? kovra_scale(4) : space_w; }

RichLayout kovra_rich_text_layout(const RichTextSpec &spec) {
    RichLayout out{};
    RichMetrics m = rich_metrics(spec);
    out.size = m.size;
    out.line_gap = m.gap;
    if (spec.width <= 0 || !spec.text || !spec.text[0]) return out;

    int count = scan_tokens(spec.text, spec, m, nullptr);
    if (count == 0) return out;
    out.tokens = (RichToken *)std::calloc((size_t)count, sizeof(RichToken));
    if (!out.tokens) return out;
    out.count = scan_tokens(spec.text, spec, m, out.tokens);
    // A block can start a new line at each token at most once.
    out.line_starts = (int *)std::malloc(sizeof(int) * (size_t)count);
    if (!out.line_starts) {
        kovra_rich_text_free(&out);
        out.size = m.size;
        out.line_gap = m.gap;
        return out;
    }

    int space_w = kovra_measure_text(" ", m.size);
    int starts = 0;
    int line = 0;
    for (int i = 0; i < out.count; i++) {
        const RichToken &t = out.tokens[i];
        if (t.kind == RICH_TOKEN_BREAK) {
            out.line_starts[starts++] = i;
            line = 0;
            continue;
        }
        int sep = line > 0 ? separator(t, space_w) : 0;
        int next = line + sep + t.width;
        // Tested on an empty line too: a too-wide first word gets an empty line before it.
        if (next > spec.width) {
            out.line_starts[starts++] = i;
            line = t.width;
        } else {
            line = next;
        }
    }
    out.lines = starts + 1;
    out.height = out.lines * m.size + (out.lines - 1) * m.gap;
    return out;
}

int kovra_rich_text_render(const RichLayout &layout, int x, int y, Color color) {
    if (layout.count == 0) return y;
    int space_w = kovra_measure_text(" ", layout.size);
    int cur_x = x;
    int cur_y = y;
    int next_line = 0;
    for (int i = 0; i < layout.count; i++) {
        if (next_line < layout.lines - 1 && layout.line_starts[next_line] == i) {
            cur_y += layout.size + layout.line_gap;
            cur_x = x;
            next_line++;
        }
        const RichToken &t = layout.tokens[i];
        if (t.kind == RICH_TOKEN_BREAK) continue;
        if (cur_x > x) cur_x += separator(t, space_w);
        if (t.kind == RICH_TOKEN_WORD) {
            if (t.text) kovra_draw_text(t.text, cur_x, cur_y, layout.size, color);
            cur_x += t.width;
        } else {
            // Icons sit on the line's top edge.
            kovra_draw_icon(t.icon, t.glyph, cur_x, cur_y, t.edge, color);
            cur_x += t.edge;
        }
    }
    return cur_y + layout.size;
}

void kovra_rich_text_free(RichLayout *layout) {
    if (!layout) return;
    if (layout->tokens) {
        for (int i = 0; i < layout->count; i++) std::free(layout->tokens[i].text);
        std::free(layout->tokens);
    }
    std::free(layout->line_starts);
    *layout = RichLayout{};
}

void kovra_rich_text_draw(const RichTextSpec &spec, int x, int *y) {
    if (!y || spec.width <= 0) return;
    RichLayout layout = kovra_rich_text_layout(spec);
    if (layout.count > 0) *y = kovra_rich_text_render(layout, x, *y, spec.color);
    kovra_rich_text_free(&layout);
}

int kovra_rich_text_height(const RichTextSpec &spec) {
    RichLayout layout = kovra_rich_text_layout(spec);
    int h = layout.count > 0 ? layout.height : 0;
    kovra_rich_text_free(&layout);
    return h;
}
