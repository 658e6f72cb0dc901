#!/usr/bin/env python3
"""Translator's aid: how the locale texts fit the 320-pixel layout.

Lists, per language, the texts that are more than 1.5 times as wide as their
English original, and the texts that do not fit the place they are drawn in
(buttons, tabs, dialog messages of two lines, tutorial pages). Widths follow
the locale font at size 16: 8 px per half-width glyph, 16 px per full-width
glyph (U+3001 and up), 1 px between glyphs; wrapped blocks break at spaces
and line feeds only, so Japanese and Chinese texts carry their own breaks.

Usage: tests/unit/locale/text_widths.py [LANG...]   (exit status 1 when a text does not fit)
"""
import os
import sys

LOCALES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'locales')


def parse(path):
    """Records of a locale file, by the same rules as the program."""
    table, key, lines = {}, None, []
    with open(path, encoding='utf-8', newline='') as f:
        raw = f.read()
    for line in raw.replace('\r\n', '\n').replace('\r', '\n').split('\n'):
        if len(line) > 2 and line[0] == '[' and line[-1] == ']':
            key, lines = line[1:-1], []
        elif line == '---':
            if key is not None:
                table[key] = '\n'.join(lines)
            key, lines = None, []
        elif key is not None and (lines or line):
            lines.append(line)
    if key is not None:
        table[key] = '\n'.join(lines)
    return table


def advance(ch):
    return 16 if ord(ch) >= 0x3001 else 8


def measure(text, size=16):
    if not text:
        return 0
    s = size / 16
    return int(sum(advance(c) * s for c in text) + (len(text) - 1) * s)


def display_width(text):
    return max(sum(2 if ord(c) >= 0x3001 else 1 for c in line) for line in text.split('\n'))


def wrap(text, width, icon=14):
    """(lines, overflow) of a wrapped block of the given width."""
    lines, cur, over = 1, 0, False
    for i, para in enumerate(text.split('\n')):
        if i:
            lines, cur = lines + 1, 0
        for word in para.replace('%i', ' %i ').split(' '):
            if not word:
                continue
            w = icon if word == '%i' else measure(word)
            sep = (4 if word == '%i' else 8) if cur else 0
            if cur + sep + w > width:
                lines, cur = lines + 1, w
                over = over or w > width
            else:
                cur += sep + w
    return lines, over


# Wrapped blocks: key -> (width in px, most lines that fit; 0 = any number).
BLOCKS = {
    'save_completed_rounds_message': (268, 2), 'all_progress_lost_message': (248, 2),
    'delete_all_data_message': (248, 2), 'delete_session_message': (248, 2),
    'delete_round_message': (248, 2), 'settings_category_practice_desc': (264, 3),
    'settings_category_app_desc': (264, 3), 'settings_category_about_data_desc': (264, 3),
    'about_description': (296, 0), 'history_empty': (296, 0), 'tutorial_step_intro': (296, 0),
    'tutorial_step_method': (296, 0), 'tutorial_step_progressive_speed': (296, 0),
    'tutorial_step_breathe': (296, 0), 'tutorial_step_exhale_hold': (296, 0),
    'tutorial_step_inhale_hold': (296, 0),
}
# Blocks whose lines are broken by hand in every language.
HAND_BROKEN = ('tutorial_step_intro', 'about_description', 'history_empty')
# Single-line texts: key -> room in px at size 16 (or (size, room)).
LINES = {
    'settings_tab_sound': 90, 'settings_tab_appearance': 90, 'settings_tab_language': 90,
    'settings_tab_breathing': 140, 'settings_tab_session': 140, 'settings_tab_data': 140,
    'settings_tab_about': 140, 'cancel_button': 84, 'save_button': 84, 'discard_button': 84,
    'exit_button': 94, 'delete_button': 94, 'exit_session_title': 260,
    'delete_all_data_title': 260, 'delete_history_title': 260, 'hold_display_circle': 136,
    'hold_display_stopwatch': 136, 'tutorial_skip_button': 130, 'tutorial_back_button': 130,
    'tutorial_next_button': 130, 'tutorial_finish_button': 130, 'settings_title': 244,
    'history_title': 244, 'tutorial_title': 244, 'tutorial_method_title': 244,
    'tutorial_progressive_speed_title': 244, 'tutorial_step1_title': 244,
    'tutorial_step2_title': 244, 'tutorial_step3_title': 244, 'import_failed': 290,
    'export_failed': 290, 'no_data_to_export': 290, 'no_data_to_delete': 290,
    'delete_cancelled': 290, 'deleted_sessions': 280, 'settings_category_practice': 264,
    'settings_category_app': 264, 'settings_category_about_data': 264,
    'modify_start_speed_button': 272, 'reset_to_defaults_label': 200,
    'advanced_session_controls_label': 296, 'import_data_button': 272,
    'export_data_button': 272, 'delete_all_data_button': 272,
    'progressive_start_speed_editor_title': 240, 'round_times_title': 280,
    'data_management_label': 296, 'language_picker_title': 296,
    'progressive_speed_label': 296, 'hold_display_label': 296,
    'on_screen_keyboard_label': 250, 'fullscreen_label': 250, 'max_rounds_label': 250,
    'max_breaths_label': 250, 'pause_after_round_label': 250, 'speed_label': 250,
    'volume_label': 250, 'theme_label': 180,
    'play_button': (20, 240), 'breath_button': (20, 240), 'next_button': (20, 240),
    'results_title': (32, 296),
}


def main(argv):
    english = parse(os.path.join(LOCALES, 'en.txt'))
    with open(os.path.join(LOCALES, 'index.txt'), encoding='utf-8') as f:
        codes = [ln.split('|', 1)[0] for ln in f.read().splitlines() if '|' in ln and not ln.startswith('#')]
    failed = False
    for code in argv or codes:
        table = parse(os.path.join(LOCALES, code + '.txt'))
        for key, en in english.items():
            text = table.get(key)
            if text is None:
                continue
            if '\n' not in en and display_width(text) > 1.5 * display_width(en):
                print('%s  long %2d/%-2d  %-36s %s' % (code, display_width(text), display_width(en), key, text))
        for key, (width, most) in BLOCKS.items():
            n, over = wrap(table.get(key, ''), width)
            if over or (most and n > most):
                failed = True
                print('%s  DOES NOT FIT  %s: %d lines%s' % (code, key, n, ', a word overflows' if over else ''))
            # Hand-broken texts: every line the translator wrote must fit on one line.
            if key in HAND_BROKEN or code in ('ja', 'zh'):
                for line in table.get(key, '').split('\n'):
                    if wrap(line, width)[0] > 1:
                        failed = True
                        print('%s  DOES NOT FIT  %s: line wraps: %s' % (code, key, line))
        for key, room in LINES.items():
            size, room = room if isinstance(room, tuple) else (16, room)
            w = max(measure(x, size) for x in table.get(key, '').split('\n'))
            if w > room:
                failed = True
                print('%s  DOES NOT FIT  %s: %d px > %d px' % (code, key, w, room))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
