// The toolkit's controls, composite widgets and rich text blocks. Every control
// is one immediate-mode call per frame: it reads the mouse, draws itself and
// returns what happened in this frame; values it edits stay with the caller.
// Sizes are window pixels; the calls scale their own logical metrics.
//
// Sections: controls (buttons, check box, switch, sliders, scroll bar, glyphs);
// widgets (dropdown, dialogs, header, tab bar, theme picker, picture panel);
// rich text blocks; test hooks.
#pragma once

#include "plat.h"

// ============================================================================
// Controls
// ============================================================================

// Icon button of a size class (0 small, 1 normal, 2 large, 3 extra large):
// a square of icon + 2 * inset. Draws the texture, or the glyph of icon_number
// when the texture id is 0. 1 when the mouse was released over it.
int kovra_icon_button(int x, int y, int size_class, Texture2D icon, int icon_number, int *out_hovered = nullptr);
// The same with the icon edge and inset given directly.
int kovra_icon_button_sized(int x, int y, int icon_edge, int inset, Texture2D icon, int icon_number,
                            int *out_hovered = nullptr);
// An icon at (x, y) in a small framed square; a click opens url in the
// browser. 1 when a click opened it, -1 when a click found nothing to open
// it with, 0 without a click.
int kovra_link_button(int x, int y, int icon_edge, Texture2D icon, int icon_number, const char *url);
// A text button as wide as its label, centred on cx with its top at y; never
// wider than max_w when that is above 0 (the label shrinks or is cut).
int kovra_pill_button(int cx, int y, const char *label, int *out_hovered = nullptr, int max_w = 0);

enum KovraButtonStyle {
    KOVRA_BUTTON_NORMAL = 0,
    KOVRA_BUTTON_MUTED = 1,  // background-toned face (reset, start speed)
    KOVRA_BUTTON_DANGER = 2, // red face, white label
    KOVRA_BUTTON_QUIET = 3,  // lighter background-toned face
    KOVRA_BUTTON_FLAT = 4,   // no change under the mouse, still clicks
};
// The red faces of a choice that destroys (white labels read on both).
constexpr Color KOVRA_DANGER_FACE{170, 50, 50, 255};
constexpr Color KOVRA_DANGER_HOVER{150, 40, 40, 255};
// A text button of a given rectangle with its label centred.
int kovra_button(int x, int y, int w, int h, const char *label, int style, int *out_hovered = nullptr);

// The mark of the chosen tab or segment among its neighbours: a bar in the
// text colour along the bottom of its face (x, y, w, h), so the choice shows
// without telling the faces' colours apart.
void kovra_draw_selected_mark(int x, int y, int w, int h);

// A check box with a label to its right; only the box is clickable.
// 1 in the frame *value flipped between 0 and 1.
int kovra_checkbox(int x, int y, const char *label, int *value);
// A two-way switch with a label on each half; grows to fit its labels, but
// never wider than max_w when that is above 0 (the labels shrink or are cut
// instead). 1 in the frame *value flipped between 0 and 1.
int kovra_toggle(int x, int y, int w, int h, int *value, const char *left_label, const char *right_label,
                 int max_w = 0);

// Horizontal slider with a label at the top left and the value (with suffix,
// may be null) at the top right. id: non-zero, unique among the sliders on
// screen together. 1 in a frame in which *value changed.
int kovra_slider(int id, int x, int y, int w, const char *label, int min, int max, int *value, const char *suffix);
// Vertical slider centred on cx from y to y + h; the top is max.
int kovra_vslider(int id, int cx, int y, int h, int min, int max, int *value);
// Vertical scroll bar of width S(8); draws nothing and returns 0 when
// max_scroll is below 1. Reads the raw window mouse position.
int kovra_scrollbar(int x, int y, int track_h, int content_h, int *scroll, int max_scroll);

// A small vector picture for icon id `code` in the square (x, y, s, s); unknown
// codes draw a disc.
void kovra_draw_glyph(int code, int x, int y, int s, Color color);
// The glyph code for the toolkit's icon numbers 1..20; 0 (a disc) otherwise.
int kovra_glyph_for_icon(int number);

// What a one-line text field does with its keyboard this frame, one step at a
// time in the order the keys and characters came. Editing and caret keys act
// again on each auto-repeat of a held key; Home, End and Enter act once per
// press, so holding Enter cannot submit twice. Other keys are passed over.
enum KovraFieldStepKind {
    KOVRA_FIELD_CHAR = 0, // a typed character (codepoint); the field decides whether it fits
    KOVRA_FIELD_LEFT,
    KOVRA_FIELD_RIGHT,
    KOVRA_FIELD_HOME,
    KOVRA_FIELD_END,
    KOVRA_FIELD_BACKSPACE,
    KOVRA_FIELD_DELETE,
    KOVRA_FIELD_SUBMIT, // Enter or the keypad's Enter
};
struct KovraFieldStep {
    int kind; // KovraFieldStepKind
    int codepoint;
};
// The field's next step; *next is the reading position, 0 at the start of the
// frame's reading. false when the frame holds no more.
bool kovra_field_next_step(int *next, KovraFieldStep *out);

// ============================================================================
// Composite widgets
// ============================================================================

enum { KOVRA_DROPDOWN_SLOTS = 8 };

// The lasting state of one dropdown, kept in a table of eight slots.
struct DropdownState {
    int id;
    int open;
    int just_opened;          // set when the list opens; cleared by the first list call without a press
    int scroll;               // list scroll in pixels
    int x, y, w, h;           // the field as last drawn; h is also the row height
    const char *const *items; // owned by the caller
    int count;
    int *selected; // the caller's selected index
    int tracking;  // the list call has seen the button held since it went down
    int last_y;    // mouse y where tracking started, then at the last drag step
    int dragging;  // moved more than S(8) since tracking began: scrolls, selects nothing
    int hot;       // the row the keyboard points at while the list is open
    int key_pick;  // Enter or Space chose the hot row; the list call takes it
};

// The slot of id: the existing one, else a fresh one while fewer than eight
// are used, else slot 0 taken over (its other fields kept).
DropdownState *kovra_dropdown_state(int id);
// The closed field. A press toggles the list; the wheel over a closed field
// steps the selection with wrap-around (result 1). A count of 0 draws an empty
// field and ignores the wheel.
int kovra_dropdown(int id, int x, int y, int w, int h, const char *const *items, int count, int *selected);
// The open list's panel, always below the field: its top and height, and the
// height of all rows with their padding (content). Any output may be null.
void kovra_dropdown_geometry(const DropdownState *slot, int *out_top, int *out_height, int *out_content = nullptr);
// The open list, drawn after everything else; 1 in the frame a row is chosen.
int kovra_dropdown_list(int id);
// Closes every open list (Escape, Tab); how many were open.
int kovra_dropdown_close_all();
// 1 when point lies in the panel of any open dropdown list with items.
int kovra_over_open_dropdown(Vector2 point);

// Modal dialog centred on the screen with two buttons; 0 while no button was
// chosen, else 1 (left) or 2 (right). Drawn every frame while it is open.
int kovra_dialog(const char *title, const char *message, const char *left_label, const char *right_label);
// The same where the right button destroys (deletes): a red face, white label.
int kovra_dialog_destructive(const char *title, const char *message, const char *left_label, const char *right_label);
// The same with three buttons; 0, 1, 2 or 3.
int kovra_dialog3(const char *title, const char *message, const char *label1, const char *label2, const char *label3);

// The title and message of the dialog drawn in this frame or the one before
// ("" when none); *serial grows each time a dialog opens or changes its text.
const char *kovra_dialog_text(int *serial);

// The screen header across the top; 1 when its close button was clicked.
int kovra_header(const char *title, int with_close);

// One entry of the tab bar, owned by the caller.
struct TabItem {
    const char *label; // shown only when every label fits
    Texture2D icon;    // id 0: draw the glyph of icon_number
    int icon_number;
    void (*on_click)(void *user_data); // may be null
    void *user_data;
};
// The bar along the bottom of the screen; calls on_click of a clicked tab.
void kovra_tab_bar(const TabItem *items, int count);
// One tab of icon edge `icon_edge`, `width` wide; 1 on a click.
int kovra_tab(int x, int y, int icon_edge, int width, Texture2D icon, int icon_number, const char *label,
              int show_label, int *out_hovered = nullptr);

// Title, a light/dark switch and a grid of the six theme swatches. Any pointer
// may be null. 1 in a frame in which the theme or the variant changed.
int kovra_theme_picker(int x, int y, int width, const char *title, const char *light_label, const char *dark_label,
                       int *theme, int *dark);

// How many bytes of text make its first line within room pixels at size:
// up to the last space that fits, else as many whole characters as fit (text
// without spaces, as Chinese and Japanese are written), at least one.
int kovra_wrap_break(const char *text, int size, int room);
// A framed panel showing a picture scaled to fit, or the placeholder text
// (broken into centred lines when it is wider than the panel).
void kovra_image_panel(Texture2D picture, const char *placeholder, int x, int y, int w, int h);

// The gear (inline icon of dialog messages) and close (header button) textures.
void kovra_set_dialog_icons(Texture2D gear, Texture2D close);

// ============================================================================
// Rich text blocks: wrapped text with line feeds and "%i" inline icons
// ============================================================================

struct RichTextSpec {
    const char *text; // UTF-8; null counts as empty
    Texture2D icon;   // drawn for each "%i"; id 0: the glyph below
    int glyph;        // glyph code for "%i" when the icon id is 0
    int icon_edge;    // not above 0: the block's text size
    int width;        // wrap width; not above 0: neither drawn nor measured
    int size;         // text size; not above 0: kovra_text_size()
    int line_gap;     // extra space between lines; not above 0: S(4)
    Color color;      // text colour and icon tint
};

enum RichTokenKind { RICH_TOKEN_WORD = 0, RICH_TOKEN_ICON = 1, RICH_TOKEN_BREAK = 2 };

struct RichToken {
    int kind;
    char *text; // words only: an owned copy, null when the copy failed
    Texture2D icon;
    int glyph;
    int edge;
    int width; // words: measured width; icons: the edge
};

// A parsed and laid-out block. line_starts holds the index of the first token
// of every line after the first (lines - 1 entries).
struct RichLayout {
    RichToken *tokens;
    int count;
    int lines;
    int *line_starts;
    int size;
    int line_gap;
    int height;
};

// Draws the block with its top-left at (x, *y) and moves *y to the bottom of
// its last line. Nothing for a null y or a width not above 0; *y unchanged for
// an empty text.
void kovra_rich_text_draw(const RichTextSpec &spec, int x, int *y);
// lines * size + (lines - 1) * gap; 0 for an empty text or a width not above 0.
int kovra_rich_text_height(const RichTextSpec &spec);

// The three steps on their own (dialogs use them with their own line gap).
// Layout of an empty or unusable spec is an empty block (count 0, lines 0).
RichLayout kovra_rich_text_layout(const RichTextSpec &spec);
// Draws a laid-out block at (x, y); returns the bottom of its last line.
int kovra_rich_text_render(const RichLayout &layout, int x, int y, Color color);
void kovra_rich_text_free(RichLayout *layout);

// ============================================================================
// Test hooks
// ============================================================================

// Forgets the dropdown slots, the active slider and the scroll-bar drag.
void kovra_widgets_reset();
// The id of the slider being dragged, 0 when none.
int kovra_active_slider();

// ============================================================================
// Keyboard focus
// ============================================================================
//
// Every control asks for focus as it is drawn, so the order of the calls in a
// frame is the order Tab walks. The focused control is remembered as "the
// n-th that asked", which holds for an immediate-mode screen that draws the
// same controls in the same order frame after frame; a new screen starts over
// (kovra_focus_reset). Nothing is shown until the first Tab, so a pointer user
// never sees a ring. Enter or Space activate the focused control, the arrows
// step its value or move along its group; those keys are then the control's,
// and screens leave them alone (kovra_focus_owns_keys).

enum KovraControlKind {
    KOVRA_KIND_NONE = 0,
    KOVRA_KIND_BUTTON,
    KOVRA_KIND_CHECKBOX,
    KOVRA_KIND_SWITCH,
    KOVRA_KIND_SLIDER,
    KOVRA_KIND_DROPDOWN,
    KOVRA_KIND_TAB,
    KOVRA_KIND_LINK,
    KOVRA_KIND_CHOICE, // one of a group of which one is picked (theme swatches, list rows)
    KOVRA_KIND_FIELD,  // a text field: typed text goes to it
};

// What the focused control got this frame; all zero for any other control.
struct KovraFocusHit {
    int focused;
    int activate;   // Enter or Space
    int step;       // arrows: -1 left/up, +1 right/down (not for controls in a group)
    int value_step; // the same for a value: -1 left/down, +1 right/up
    int home;
    int end;
};

// Start of a frame: reads Tab, Shift+Tab, the arrows, Enter and Space.
// tab_taken: the screen keeps Tab for itself in this frame.
void kovra_focus_begin_frame(int tab_taken);
// End of a frame: draws the ring and a hovered control's name, and settles
// what the next frame's keys move through.
void kovra_focus_end_frame();
// A new screen: no control focused (the ring stays shown once it was).
void kovra_focus_reset();
// Forgets the ring too (tests; a fresh start).
void kovra_focus_forget();
int kovra_focus_shown();
// The ring is shown on a control: Enter, Space and the arrows are its keys.
int kovra_focus_owns_keys();
// A name for the next control that asks for focus, for controls without a
// text of their own (icon buttons, switches): read aloud and shown as a
// tooltip after a short hover.
void kovra_name_next(const char *name);
// The name of the header's close button.
void kovra_set_close_name(const char *name);
// Controls declared between these move with the arrows among themselves.
void kovra_group_begin();
void kovra_group_end();
// The controls from here to the end of the frame are a dialog's: the only
// ones Tab reaches while it is shown.
void kovra_focus_modal();
// The next control that asks for focus takes it (a text field as it opens).
void kovra_focus_claim();
// A control of the screen's own asking for focus (list rows and the like).
KovraFocusHit kovra_focus_take(Rectangle area, int kind, const char *label, const char *value, int number);

// The focused control as a reader needs it; serial grows whenever any part of
// it changes (another control, a new value).
struct KovraFocusInfo {
    int serial;
    int kind; // KovraControlKind, KOVRA_KIND_NONE without focus
    const char *label;
    const char *value; // the state as text ("60%", the chosen item, the side of a switch)
    int number;        // a slider's value, 1 for a ticked box or a switch's right side
};
KovraFocusInfo kovra_focus_info();
// Test hook: the rectangle the ring was drawn around this frame (w 0: none).
Rectangle kovra_focus_ring_rect();
// Test hook: the ring shows from now on, as after a first Tab, without
// moving the focus.
void kovra_focus_show_for_test();
