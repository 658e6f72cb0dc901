// The composite widgets that cover whole regions of a screen: modal dialogs,
// the screen header, the bottom tab bar, the theme picker and the picture
// panel. They are pure immediate-mode calls built from the button family.
//
// Sections: toolkit icons; dialogs; header; tab bar; theme picker; picture panel.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kovra_keys.h"
#include "kovra_widgets_internal.h"

// Draws each widget and takes its input in the same call, working from back to front and reporting
// a click as the return value. Colours come from kovra_colors() and sizes from kovra_scale() on
// each call, so a new theme or window size shows on the next draw. The dialog and header calls
// also use the icons stored in the shared state by kovra_set_dialog_icons. Dialogs alone keep
// memory between frames: dialog_ex records its text under a frame number, which
// kovra_dialog_frame_done must advance once per frame for an opening dialog to be told from one
// still on screen.
static Rectangle rect(int x, int y, int w, int h) { return Rectangle{(float)x, (float)y, (float)w, (float)h}; }

static int max_int(int a, int b) { return a > b ? a : b; }

// ---- toolkit icons --------------------------------------------------------------

void kovra_set_dialog_icons(Texture2D gear, Texture2D close) {
    // Only the texture handles are stored, so both textures have to stay loaded for as long as
    // dialogs and headers are drawn. The gear goes into the text of a dialog message, the close
    // picture onto the button of kovra_header_close.
    KovraState &s = kovra_state();
    s.dialog_gear = gear;
    s.dialog_close = close;
}

// ---- dialogs ----------------------------------------------------------------------

struct DialogShape {
    // All three are pixels, already scaled by the caller. The two widths are upper limits:
    // dialog_ex narrows the box to the window and the buttons to the box, while the gap is used as
    // given.
    int box_w;
    int button_w;
    int gap;
};

// Button faces of a dialog: the page's button, the circle's colour for the
// suggested way on, or red with a white label for a choice that destroys.
enum DialogFace { FACE_BUTTON = 0, FACE_CIRCLE = 1, FACE_DANGER = 2 };

// The dialog drawn last, for reading it out once as it opens.
struct DialogSeen {
    std::string text;
    // Goes up when a dialog opens or its text changes, so a reader that remembers the last value
    // knows whether the text still has to be read out.
    int serial = 0;
    int frame = -1; // kovra focus frame it was last drawn in
};
DialogSeen g_dialog_seen;
int g_frame_number = 0;

static void note_dialog(const char *title, const char *message) {
    // Joins both parts into one spoken text: "Quit" and "Save first?" give "Quit. Save first?".
    // Without a title the message stands alone, with no leading full stop.
    std::string text = title ? title : "";
    if (message && message[0]) text += std::string(text.empty() ? "" : ". ") + message;
    // A dialog is new when none was drawn in the frame before or its text changed.
    if (g_dialog_seen.frame != g_frame_number - 1 || g_dialog_seen.text != text) g_dialog_seen.serial++;
    // Stored only after the comparison above, which needs the values of the previous draw.
    g_dialog_seen.text = text;
    g_dialog_seen.frame = g_frame_number;
}

// Call once per frame, after the frame's dialogs are drawn. If a frame is missed, or counted
// twice, the stored frame is no longer exactly one behind at the next draw, and a dialog that
// merely stayed open gets a new serial.
void kovra_dialog_frame_done() { g_frame_number++; }

// Gives the text of the dialog on screen, or an empty string when there is none. Two frame numbers
// are accepted so that it works on either side of kovra_dialog_frame_done: a dialog drawn in frame
// 7 still matches after the counter moves to 8. The pointer leads into the stored string and holds
// only until the next dialog is drawn; serial may be null.
const char *kovra_dialog_text(int *serial) {
    if (serial) *serial = g_dialog_seen.serial;
    return g_dialog_seen.frame == g_frame_number - 1 || g_dialog_seen.frame == g_frame_number
               ? g_dialog_seen.text.c_str()
               : "";
}

// Shared body of the three dialog calls. The message is laid out before anything of the box is
// drawn, because its height decides the box height and so the position of the buttons. Returns the
// clicked button counted from 1, or 0 while none is clicked. The arrays labels and faces need
// count entries each, and count must be above zero because the button width is divided by it.
static int dialog_ex(const DialogShape &shape, const char *title, const char *message, const char *const *labels,
                     const int *faces, int count) {
    note_dialog(title, message);
    KovraColors k = kovra_colors();
    KovraState &s = kovra_state();
    int sw = kovra_screen_width();
    int sh = kovra_screen_height();
    int size = kovra_text_size();

    plat::draw_rectangle(0, 0, sw, sh, Color{0, 0, 0, 180});
    kovra_probe_cover(0, 0, sw, sh);
    // The box grows to its text (a long reason, a long language): never
    // shorter than its usual 160, never narrower than the window allows.
    const int box_w = std::min(shape.box_w, sw - 2 * kovra_scale(8));
    RichTextSpec spec{};
    spec.text = message;
    spec.icon = s.dialog_gear;
    spec.glyph = 10;
    spec.icon_edge = size;
    spec.width = box_w - kovra_scale(32);
    spec.size = size;
    // Wrapped lines of one message sit about 1.3 text sizes apart, so a
    // sentence that wraps still reads as one paragraph.
    spec.line_gap = (size * 3 + 5) / 10;
    spec.color = k.text;
    RichLayout layout = kovra_rich_text_layout(spec);
    int button_h = kovra_scale_clamped(36, 32, 40);
    const int text_top = kovra_scale(32);
    // The sum is the space above the message, the message, a gap, the buttons and the bottom
    // margin. At scale one a message 30 high needs 32 + 30 + 16 + 36 + 16 = 130, so the box stays
    // at 160; one 90 high makes it 190.
    int box_h = std::max(kovra_scale(160), text_top + layout.height + kovra_scale(16) + button_h + kovra_scale(16));
    int left = (sw - box_w) / 2;
    // A box taller than the window starts at the top edge, so the title and the start of the
    // message stay visible.
    int top = std::max(0, (sh - box_h) / 2);
    plat::draw_rectangle(left, top, box_w, box_h, k.button);
    kovra_draw_raised(left, top, box_w, box_h, k.button);
    kovra_probe_panel(left, top, box_w, box_h); // every text after it lies inside

    if (title) {
        int tw = kovra_measure_text(title, size);
        kovra_draw_text(title, left + std::max(kovra_scale(8), (box_w - tw) / 2), top + kovra_scale(12), size, k.text);
    }

    kovra_rich_text_render(layout, left + kovra_scale(16), top + text_top, k.text);
    kovra_rich_text_free(&layout);

    int button_y = top + box_h - button_h - kovra_scale(16);
    // Buttons shrink when the row would not leave about 8 on either side. At scale one
    // kovra_dialog3 asks for 90 in a box of 300, but (300 - 16 - 16) / 3 gives 89; the row is then
    // 283 wide and starts 8 inside the box.
    const int button_w = std::min(shape.button_w, (box_w - kovra_scale(16) - (count - 1) * shape.gap) / count);
    int row_w = count * button_w + (count - 1) * shape.gap;
    int bx = left + (box_w - row_w) / 2;
    int result = 0;
    kovra_focus_modal();
    kovra_group_begin();
    for (int i = 0; i < count; i++) {
        // Dialog buttons sit above everything, so open lists do not block them.
        KovraFace face{faces[i] == FACE_CIRCLE ? k.disc : k.button, k.button_hover, 40, true, false};
        // The theme's text colour suits the normal faces because kovra_set_colors tests it against
        // the button colours and adjusts disc to it, which is why the circle face uses disc and
        // not circle. The red faces are fixed and take no part in that test, so they bring their
        // own white label.
        Color label_color = k.text;
        if (faces[i] == FACE_DANGER) {
            face.idle = KOVRA_DANGER_FACE;
            face.hover = KOVRA_DANGER_HOVER;
            label_color = WHITE;
        }
        KovraClick c = kovra_button_frame(bx, button_y, button_w, button_h, KOVRA_HOVER_EDGE, false, face, labels[i]);
        if (c.clicked) result = i + 1;
        const int pad = kovra_scale(4);
        kovra_draw_text_in(labels[i] ? labels[i] : "", bx + pad, button_y, button_w - 2 * pad, button_h, size,
                           label_color, 1);
        bx += button_w + shape.gap;
    }
    kovra_group_end();
    return result;
}

// Returns 1 for the left button, 2 for the right one and 0 while the dialog is still waiting. The
// right button carries the suggested face.
int kovra_dialog(const char *title, const char *message, const char *left_label, const char *right_label) {
    const char *labels[2] = {left_label, right_label};
    const int faces[2] = {FACE_BUTTON, FACE_CIRCLE};
    DialogShape shape{kovra_scale(280), kovra_scale(100), kovra_scale(12)};
    return dialog_ex(shape, title, message, labels, faces, 2);
}

// Same size and same return values as kovra_dialog, so the two can be swapped at a call; only the
// right button turns red.
int kovra_dialog_destructive(const char *title, const char *message, const char *left_label, const char *right_label) {
    const char *labels[2] = {left_label, right_label};
    const int faces[2] = {FACE_BUTTON, FACE_DANGER};
    DialogShape shape{kovra_scale(280), kovra_scale(100), kovra_scale(12)};
    return dialog_ex(shape, title, message, labels, faces, 2);
}

// Returns 1, 2 or 3 from left to right, or 0 while waiting. The middle button is the suggested
// one.
int kovra_dialog3(const char *title, const char *message, const char *label1, const char *label2, const char *label3) {
    const char *labels[3] = {label1, label2, label3};
    const int faces[3] = {FACE_BUTTON, FACE_CIRCLE, FACE_BUTTON};
    DialogShape shape{kovra_scale(300), kovra_scale(90), kovra_scale(8)};
    return dialog_ex(shape, title, message, labels, faces, 3);
}

// ---- header -------------------------------------------------------------------------

int kovra_header(const char *title, int with_close) {
    KovraColors k = kovra_colors();
    int sw = kovra_screen_width();
    int height = kovra_header_height();
    plat::draw_rectangle(0, 0, sw, height, kovra_darken(k.background, 14));
    plat::draw_line(0, height - 1, sw, height - 1, kovra_darken(k.background, 42));

    // Must match the position used in kovra_header_close, since the title's room is measured from
    // it. At scale one in a window 400 wide the button starts at 352 and the title may run from 16
    // to 340, which leaves 12 between them.
    int close_x = sw - kovra_scale(40) - kovra_scale(8);
    int room = with_close ? close_x - kovra_scale(16) - kovra_scale(12) : sw - 2 * kovra_scale(16);
    if (title) {
        kovra_draw_text_in(title, kovra_scale(16), 0, room, height, kovra_text_size(), k.text, 0);
    }
    if (!with_close) return 0;
    return kovra_header_close();
}

// Draws the button alone, so a screen can place it over a bar of its own. The return value is that
// of the icon button, and kovra_header passes it on unchanged.
int kovra_header_close() {
    kovra_name_next(kovra_close_name());
    return kovra_icon_button(kovra_screen_width() - kovra_scale(40) - kovra_scale(8), kovra_scale(8), 0,
                             kovra_state().dialog_close, 2);
}

// ---- tab bar --------------------------------------------------------------------------

int kovra_tab(int x, int y, int icon_edge, int width, Texture2D icon, int icon_number, const char *label,
              int show_label, int *out_hovered) {
    KovraColors k = kovra_colors();
    int pad = kovra_scale(6);
    int height = icon_edge + 2 * pad;
    // Tabs live at the bottom edge, away from any list, so they do not consult lists.
    KovraClick c =
        kovra_button_frame(x, y, width, height, KOVRA_HOVER_STRICT, false, kovra_face_model(40), label, KOVRA_KIND_TAB);
    bool labelled = show_label && label && label[0];
    int size = kovra_text_size();
    // Icon and label keep their spacing and sit as one group in the middle of
    // the tab, like a lone icon does; a tab exactly as wide as its content
    // starts the icon at pad from its left.
    int content = icon_edge + 2 * pad;
    if (labelled) content += kovra_scale(10) + kovra_measure_text(label, size);
    // With an icon of 30, padding of 6 and a label 40 wide, the content is 30 + 12 + 10 + 40 = 92.
    // In a tab 120 wide the shift is 14, so the icon starts at 20 and the label at 66. A tab
    // narrower than its content gets no shift and starts at the left padding.
    int shift = width > content ? (width - content) / 2 : 0;
    int icon_x = x + pad + shift;
    kovra_draw_icon(icon, kovra_glyph_for_icon(icon_number), icon_x, y + pad, icon_edge, k.icon);
    if (labelled)
        kovra_draw_text(label, x + icon_edge + 2 * pad + kovra_scale(10) + shift,
                        kovra_text_center_y(label, y, height, size), size, k.text);
    if (out_hovered) *out_hovered = c.hovered;
    return c.clicked;
}

// Has to add up the same parts as the content width in kovra_tab, or the row is planned with
// widths that its tabs do not fill. A null or empty label counts as no label in both.
static int tab_width(const TabItem &item, int icon_edge, bool with_label) {
    int w = 2 * kovra_scale(6) + icon_edge;
    if (with_label && item.label && item.label[0])
        w += kovra_scale(10) + kovra_measure_text(item.label, kovra_text_size());
    return w;
}

void kovra_tab_bar(const TabItem *items, int count) {
    KovraColors k = kovra_colors();
    int sw = kovra_screen_width();
    int bar_h = kovra_scale_clamped(58, 54, 66);
    int bar_top = kovra_screen_height() - bar_h;
    int icon_edge = kovra_scale_clamped(30, 28, 44);
    int tab_h = icon_edge + kovra_scale(12);
    int margin = kovra_scale(16);
    int gap = kovra_scale(10);
    int room = sw - 2 * margin;

    plat::draw_rectangle(0, bar_top, sw, bar_h, kovra_darken(k.background, 10));
    plat::draw_line(0, bar_top, sw, bar_top, kovra_darken(k.background, 42));
    if (!items || count <= 0) return;

    // Labels are shown only when every tab fits with its label.
    int with_labels = (count - 1) * gap;
    int icons_only = (count - 1) * gap;
    for (int i = 0; i < count; i++) {
        with_labels += tab_width(items[i], icon_edge, true);
        icons_only += tab_width(items[i], icon_edge, false);
    }
    // Asks for more than a bare fit: count + 1 further gaps must be free, so labels do not crowd
    // each other. At scale one with a room of 368, three tabs of 92 and two gaps make 296, and 296
    // + 40 still fits. The 72 left over then widen each tab by 24.
    bool show = with_labels + (count + 1) * gap <= room;
    int used = show ? with_labels : icons_only;

    // The spare room is shared out evenly; the remainder centres the row.
    int extra = max_int(0, room - used);
    int each = extra / count;
    int rem = extra % count;
    int left = margin + (room - (used + count * each)) / 2 + rem / 2;
    int top = bar_top + (bar_h - tab_h) / 2;
    kovra_group_begin();
    for (int i = 0; i < count; i++) {
        const TabItem &item = items[i];
        int w = tab_width(item, icon_edge, show) + each;
        // The tab is drawn even when it has no callback, because kovra_tab is evaluated first. A
        // callback runs in the middle of the row, before the tabs to its right are drawn, so items
        // must remain valid until the loop ends.
        if (kovra_tab(left, top, icon_edge, w, item.icon, item.icon_number, item.label, show) && item.on_click)
            item.on_click(item.user_data);
        left += w + gap;
    }
    kovra_group_end();
}

// ---- theme picker -------------------------------------------------------------------------

static Color swatch_color(int theme, int dark) {
    Color c;
    // Swatches take their colour from the compiled-in table, so they can be drawn without any
    // theme scope being loaded.
    if (kovra_builtin_color(theme, dark, "circle", &c)) return c;
    return kovra_theme_color(kovra_theme_scope_name(theme, dark), "circle");
}

int kovra_theme_picker(int x, int y, int width, const char *title, const char *light_label, const char *dark_label,
                       int *theme, int *dark) {
    KovraColors k = kovra_colors();
    int size = kovra_text_size();
    // Both pointers may be null; a choice then shows for this frame only. An index out of range is
    // drawn as theme 0 but not written back. The picker changes no colours itself: on a return of
    // 1 the caller has to apply the theme, and choosing the current theme again also returns 1.
    int current = theme ? *theme : 0;
    if (current < 0 || current >= KOVRA_THEME_COUNT) current = 0;
    int variant = dark ? *dark : 0;
    int result = 0;

    kovra_draw_text(title ? title : "Theme", x, y, size, k.text);
    if (!light_label) light_label = "Light";
    if (!dark_label) dark_label = "Dark";

    // Both halves get the width of the longer label. At scale one, labels of 40 and 36 give 32 +
    // 80 = 112, while two of 30 give 92 and are raised to 100. The limit to the picker's width
    // comes last, so it wins over that minimum.
    int switch_w =
        kovra_scale(32) + 2 * max_int(kovra_measure_text(light_label, size), kovra_measure_text(dark_label, size));
    if (switch_w < kovra_scale(100)) switch_w = kovra_scale(100);
    if (switch_w > width) switch_w = width;
    kovra_name_next(title ? title : "Theme");
    if (kovra_toggle(x + width - switch_w - kovra_scale(8), y - kovra_scale(2), switch_w, kovra_scale(28), &variant,
                     light_label, dark_label)) {
        if (dark) *dark = variant;
        result = 1;
    }

    // Grid: as many columns (3, 2 or 1) as the width holds, centred.
    int diameter = kovra_scale(36);
    int radius = diameter / 2;
    int col_gap = kovra_scale(20);
    // A column is as wide as the longest theme name plus some air, or the circle if that is wider,
    // so neighbouring names do not touch. At scale one, names up to 60 wide give columns of 72:
    // three need 40 + 216 = 256, two need 164, so a width of 200 holds two.
    int col_w = diameter;
    for (int i = 0; i < KOVRA_THEME_COUNT; i++)
        col_w = max_int(col_w, kovra_measure_text(kovra_theme_display_name(i), size) + kovra_scale(12));
    int cols = 1;
    if (2 * col_gap + 3 * col_w <= width)
        cols = 3;
    else if (col_gap + 2 * col_w <= width)
        cols = 2;
    int grid_w = cols * col_w + (cols - 1) * col_gap;
    int left = x + (width - grid_w) / 2;
    // Measured from one circle's centre to the next. The name ends radius + 14 + size below its
    // centre, which leaves 16 before the circle of the row beneath.
    int row_h = kovra_scale(16) + diameter + kovra_scale(14) + size;
    int hit_side = diameter + kovra_scale(8);

    // Input first for all swatches, so the ring marks the theme chosen this frame.
    int cx[KOVRA_THEME_COUNT], cy[KOVRA_THEME_COUNT];
    kovra_group_begin();
    for (int i = 0; i < KOVRA_THEME_COUNT; i++) {
        cx[i] = left + (i % cols) * (col_w + col_gap) + col_w / 2;
        cy[i] = y + kovra_scale(64) + (i / cols) * row_h;
        const Rectangle area = rect(cx[i] - hit_side / 2, cy[i] - hit_side / 2, hit_side, hit_side);
        KovraPointer p = kovra_pointer(area, KOVRA_HOVER_EDGE, true);
        const KovraFocusHit f =
            kovra_focus_take(area, KOVRA_KIND_CHOICE, kovra_theme_display_name(i), nullptr, i == current ? 1 : 0);
        if (p.pressed || f.activate) {
            current = i;
            if (theme) *theme = i;
            result = 1;
        }
    }
    kovra_group_end();
    for (int i = 0; i < KOVRA_THEME_COUNT; i++) {
        plat::draw_circle(cx[i], cy[i], (float)radius, swatch_color(i, variant));
        if (i == current)
            plat::draw_circle_lines(cx[i], cy[i], (float)(radius + kovra_scale(2)), k.text);
        else
            plat::draw_circle_lines(cx[i], cy[i], (float)(radius + kovra_scale(1)), k.edge);
        const char *name = kovra_theme_display_name(i);
        if (!name) continue;
        kovra_draw_text(name, cx[i] - kovra_measure_text(name, size) / 2, cy[i] + radius + kovra_scale(14), size,
                        k.text);
    }
    return result;
}

// ---- picture panel --------------------------------------------------------------------------

int kovra_wrap_break(const char *text, int size, int room) {
    if (!text || !text[0]) return 0;
    const int n = static_cast<int>(std::strlen(text));
    int last_fit = 0, last_space = -1;
    std::string prefix;
    for (int i = 1; i <= n; i++) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so a prefix that ends before one
        // would split it.
        if (i < n && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue; // inside a character
        prefix.assign(text, static_cast<size_t>(i));
        if (kovra_measure_text(prefix.c_str(), size) > room) {
            if (last_space > 0) return last_space;
            return last_fit > 0 ? last_fit : i;
        }
        last_fit = i;
        if (i < n && text[i] == ' ') last_space = i;
    }
    return n;
}

void kovra_image_panel(Texture2D picture, const char *placeholder, int x, int y, int w, int h) {
    KovraColors k = kovra_colors();
    plat::draw_rectangle(x, y, w, h, kovra_darken(k.background, 12));
    kovra_draw_inset(x, y, w, h, 45, 35);
    if (picture.id != 0 && picture.width > 0 && picture.height > 0) {
        float sx = (float)w / (float)picture.width;
        float sy = (float)h / (float)picture.height;
        // The smaller factor lets the whole picture fit without distortion, and small pictures are
        // enlarged too. A 400 by 100 picture in a 200 by 100 panel is scaled by 0.5 to 200 by 50,
        // with 25 free above and below.
        float scale = sx < sy ? sx : sy;
        float dw = (float)picture.width * scale;
        float dh = (float)picture.height * scale;
        Rectangle dest{(float)x + ((float)w - dw) / 2.0f, (float)y + ((float)h - dh) / 2.0f, dw, dh};
        plat::draw_texture_pro(picture, Rectangle{0, 0, (float)picture.width, (float)picture.height}, dest,
                               Vector2{0, 0}, 0.0f, WHITE);
    } else if (placeholder) {
        // A sentence in place of the picture breaks into centred lines.
        const int size = kovra_text_size(), room = w - 2 * kovra_scale(8), line_h = kovra_scale(20);
        // All lines are collected before the first is drawn, because their number decides where
        // the block starts.
        std::vector<std::string> lines;
        for (const char *p = placeholder; *p;) {
            // The loop ends only because this is never zero while text remains. The spaces at the
            // break are skipped afterwards, so the next line does not begin with a blank and sit
            // off centre.
            int take = kovra_wrap_break(p, size, room);
            lines.emplace_back(p, static_cast<size_t>(take));
            p += take;
            while (*p == ' ') p++;
        }
        const int n = static_cast<int>(lines.size());
        for (int i = 0; i < n; i++) {
            const char *line = lines[i].c_str();
            // Centres the block as a whole: three lines of 20 in a panel 100 high start at 50 - 30
            // = 20 and follow at 40 and 60.
            const int top = y + h / 2 - n * line_h / 2 + i * line_h;
            kovra_draw_text(line, x + w / 2 - kovra_measure_text(line, size) / 2,
                            kovra_text_center_y(line, top, line_h, size), size, k.text);
        }
    }
}
