// Key behaviour that the toolkit's code editor and wlib's text editor share, as tables each
// editor's suite runs against its own editor: the key bytes a terminal sends, key cases
// (text, caret and anchor before; keys typed; text, caret and anchor after) and undo/redo
// scripts. A suite passes an adapter with
//   load(text), place(caret, anchor), type(key bytes), text(), caret(), anchor()
// where caret and anchor are (line, byte column) pairs. Cases on which the two editors
// differ stay in the suite of their own editor.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "lib/wlib/keys.h"

namespace ktest {

using EditorPos = std::pair<std::uint64_t, std::uint64_t>;

// Key bytes as the window service delivers them; the key decoder turns the modifier
// parameter (2 Shift, 5 Ctrl) into held modifiers.
namespace edkeys {
inline const std::string UP = "\x1b[A", DOWN = "\x1b[B", RIGHT = "\x1b[C", LEFT = "\x1b[D";
inline const std::string HOME = "\x1b[H", END = "\x1b[F", DEL = "\x1b[3~", PGUP = "\x1b[5~",
                         PGDN = "\x1b[6~";
inline const std::string SHIFT_LEFT = "\x1b[1;2D", SHIFT_RIGHT = "\x1b[1;2C",
                         SHIFT_DOWN = "\x1b[1;2B", CTRL_LEFT = "\x1b[1;5D",
                         CTRL_RIGHT = "\x1b[1;5C", CTRL_HOME = "\x1b[1;5H", CTRL_END = "\x1b[1;5F",
                         CTRL_UP = "\x1b[1;5A", CTRL_DOWN = "\x1b[1;5B";
inline const std::string UNDO = "\x1a", REDO = "\x19", COPY = "\x03", CUT = "\x18", PASTE = "\x16",
                         ALL = "\x01", BS = "\x08", ENTER = "\r", TAB = "\t";
}  // namespace edkeys

// Feeds key bytes through the key decoder, so that Shift and Ctrl are held as typed, and
// hands each decoded key to `key`; leaves no modifier behind.
template <class KeyFn>
void decode_keys(const std::string& bytes, KeyFn key) {
    for (unsigned char b : bytes) {
        const std::uint64_t code = keys_decode(b);
        if (code != 0) key(code);
    }
    keys_decode('\0');
}

struct EditorKeyCase {
    const char* name;
    std::string before;
    EditorPos caret, anchor;
    std::string keys;
    std::string after;
    EditorPos caret_after, anchor_after;
};

// Loads each case, places the caret and anchor, types the keys and checks the result.
template <class Editor>
void run_key_cases(Editor& ed, std::span<const EditorKeyCase> cases) {
    for (const EditorKeyCase& c : cases) {
        ed.load(c.before);
        ed.place(c.caret, c.anchor);
        ed.type(c.keys);
        EXPECT_EQ(ed.text(), c.after) << c.name;
        EXPECT_EQ(ed.caret(), c.caret_after) << c.name;
        EXPECT_EQ(ed.anchor(), c.anchor_after) << c.name;
    }
}

// The key cases both editors agree on (views of at least two rows).
inline std::span<const EditorKeyCase> shared_key_cases() {
    using namespace edkeys;
    static const EditorKeyCase cases[] = {
        // Typing.
        {"typing", "", {0, 0}, {0, 0}, "abc", "abc", {0, 3}, {0, 3}},
        {"typed bytes 128..255", "", {0, 0}, {0, 0}, "\xC3\xA9", "\xC3\xA9", {0, 2}, {0, 2}},
        {"typing replaces a selection", "hello", {0, 4}, {0, 1}, "J", "hJo", {0, 2}, {0, 2}},
        {"typing over a leftward selection", "abcd", {0, 1}, {0, 3}, "X", "aXd", {0, 2}, {0, 2}},
        {"control bytes insert nothing", "ab", {0, 1}, {0, 1}, "\x02\x07", "ab", {0, 1}, {0, 1}},
        {"0x02 and 0x1f insert nothing", "ab", {0, 1}, {0, 1}, "\x02\x1f", "ab", {0, 1}, {0, 1}},
        // Enter and Tab.
        {"enter keeps the indent",
         "    word",
         {0, 8},
         {0, 8},
         ENTER,
         "    word\n    ",
         {1, 4},
         {1, 4}},
        {"enter on a blank line", "  ", {0, 2}, {0, 2}, ENTER, "  \n", {1, 0}, {1, 0}},
        {"enter on blanks and a tab", "  \t ", {0, 4}, {0, 4}, ENTER, "  \t \n", {1, 0}, {1, 0}},
        {"enter splits", "abcd", {0, 2}, {0, 2}, ENTER, "ab\ncd", {1, 0}, {1, 0}},
        {"enter splits after one letter", "ab", {0, 1}, {0, 1}, ENTER, "a\nb", {1, 0}, {1, 0}},
        {"enter replaces a selection", "abcd", {0, 3}, {0, 1}, ENTER, "a\nd", {1, 0}, {1, 0}},
        {"tab inserts spaces", "x", {0, 0}, {0, 0}, TAB, "    x", {0, 4}, {0, 4}},
        // Backspace and Delete.
        {"two backspaces", "abc", {0, 3}, {0, 3}, BS + BS, "a", {0, 1}, {0, 1}},
        {"backspace and the 0x7f byte", "abc", {0, 3}, {0, 3}, BS + "\x7f", "a", {0, 1}, {0, 1}},
        {"backspace joins lines", "ab\ncd", {1, 0}, {1, 0}, BS, "abcd", {0, 2}, {0, 2}},
        {"backspace at the start", "ab", {0, 0}, {0, 0}, BS, "ab", {0, 0}, {0, 0}},
        {"backspace over a whole character", "a\xC3\xA9", {0, 3}, {0, 3}, BS, "a", {0, 1}, {0, 1}},
        {"delete over a whole character", "a\xC3\xA9!", {0, 1}, {0, 1}, DEL, "a!", {0, 1}, {0, 1}},
        {"delete joins lines", "ab\ncd", {0, 2}, {0, 2}, DEL, "abcd", {0, 2}, {0, 2}},
        {"delete at the very end", "ab", {0, 2}, {0, 2}, DEL, "ab", {0, 2}, {0, 2}},
        {"delete at the last line's end", "ab\ncd", {1, 2}, {1, 2}, DEL, "ab\ncd", {1, 2}, {1, 2}},
        {"delete a selection across lines", "abc\ndef", {1, 1}, {0, 1}, DEL, "aef", {0, 1}, {0, 1}},
        {"delete across three lines", "ab\ncd\nef", {0, 1}, {2, 1}, DEL, "af", {0, 1}, {0, 1}},
        // Home and End.
        {"home toggles with the indent", "  x", {0, 2}, {0, 2}, HOME, "  x", {0, 0}, {0, 0}},
        {"home from the end", "  x", {0, 3}, {0, 3}, HOME, "  x", {0, 2}, {0, 2}},
        {"home twice from the end", "  x", {0, 3}, {0, 3}, HOME + HOME, "  x", {0, 0}, {0, 0}},
        {"home twice from the indent", "  x", {0, 2}, {0, 2}, HOME + HOME, "  x", {0, 2}, {0, 2}},
        {"end", "abc\nd", {0, 1}, {0, 1}, END, "abc\nd", {0, 3}, {0, 3}},
        {"end on the last line", "ab\ncde", {1, 0}, {1, 0}, END, "ab\ncde", {1, 3}, {1, 3}},
        {"ctrl-end", "ab\ncde", {0, 1}, {0, 1}, CTRL_END, "ab\ncde", {1, 3}, {1, 3}},
        {"ctrl-home", "ab\ncde", {1, 2}, {1, 2}, CTRL_HOME, "ab\ncde", {0, 0}, {0, 0}},
        // Left and Right, with and without Shift.
        {"left over a whole character",
         "\xC3\xA9",
         {0, 2},
         {0, 2},
         LEFT,
         "\xC3\xA9",
         {0, 0},
         {0, 0}},
        {"left over two bytes", "a\xC3\xA9", {0, 3}, {0, 3}, LEFT, "a\xC3\xA9", {0, 1}, {0, 1}},
        {"left at a line start", "ab\nc", {1, 0}, {1, 0}, LEFT, "ab\nc", {0, 2}, {0, 2}},
        {"left wraps to the line above", "ab\ncd", {1, 0}, {1, 0}, LEFT, "ab\ncd", {0, 2}, {0, 2}},
        {"right at a line end", "ab\nc", {0, 2}, {0, 2}, RIGHT, "ab\nc", {1, 0}, {1, 0}},
        {"right wraps to the next line", "ab\ncd", {0, 2}, {0, 2}, RIGHT, "ab\ncd", {1, 0}, {1, 0}},
        {"left collapses to the start", "abcd", {0, 3}, {0, 1}, LEFT, "abcd", {0, 1}, {0, 1}},
        {"right collapses to the end", "abcd", {0, 1}, {0, 3}, RIGHT, "abcd", {0, 3}, {0, 3}},
        {"shift-left extends",
         "abcd",
         {0, 2},
         {0, 2},
         SHIFT_LEFT + SHIFT_LEFT,
         "abcd",
         {0, 0},
         {0, 2}},
        {"shift-right extends", "abcd", {0, 1}, {0, 1}, SHIFT_RIGHT, "abcd", {0, 2}, {0, 1}},
        {"shift-right extends twice",
         "abcd",
         {0, 1},
         {0, 1},
         SHIFT_RIGHT + SHIFT_RIGHT,
         "abcd",
         {0, 3},
         {0, 1}},
        // Words.
        {"ctrl-right by word", "foo bar", {0, 0}, {0, 0}, CTRL_RIGHT, "foo bar", {0, 4}, {0, 4}},
        {"ctrl-right over an underscore and a digit",
         "foo bar_1  baz",
         {0, 0},
         {0, 0},
         CTRL_RIGHT,
         "foo bar_1  baz",
         {0, 4},
         {0, 4}},
        {"ctrl-right at a line end",
         "ab\ncd",
         {0, 2},
         {0, 2},
         CTRL_RIGHT,
         "ab\ncd",
         {1, 0},
         {1, 0}},
        {"ctrl-right over multibyte letters",
         "\xC3\xA9t\xC3\xA9 x",
         {0, 0},
         {0, 0},
         CTRL_RIGHT,
         "\xC3\xA9t\xC3\xA9 x",
         {0, 6},
         {0, 6}},
        {"ctrl-left by word", "foo bar", {0, 7}, {0, 7}, CTRL_LEFT, "foo bar", {0, 4}, {0, 4}},
        {"ctrl-left over two blanks",
         "foo bar_1  baz",
         {0, 14},
         {0, 14},
         CTRL_LEFT,
         "foo bar_1  baz",
         {0, 11},
         {0, 11}},
        {"ctrl-left twice",
         "foo bar_1  baz",
         {0, 14},
         {0, 14},
         CTRL_LEFT + CTRL_LEFT,
         "foo bar_1  baz",
         {0, 4},
         {0, 4}},
        {"ctrl-left at column 0", "ab\ncd", {1, 0}, {1, 0}, CTRL_LEFT, "ab\ncd", {0, 2}, {0, 2}},
        // Up, Down and Page Up.
        {"up at the top", "ab", {0, 1}, {0, 1}, UP, "ab", {0, 1}, {0, 1}},
        {"up from the first of two lines", "ab\ncd", {0, 1}, {0, 1}, UP, "ab\ncd", {0, 1}, {0, 1}},
        {"down at the bottom", "ab", {0, 1}, {0, 1}, DOWN, "ab", {0, 1}, {0, 1}},
        {"down to a shorter line", "abcd\nx", {0, 3}, {0, 3}, DOWN, "abcd\nx", {1, 1}, {1, 1}},
        {"shift-down extends", "ab\ncd", {0, 1}, {0, 1}, SHIFT_DOWN, "ab\ncd", {1, 1}, {0, 1}},
        {"shift-down extends to a shorter line",
         "abcd\nxyz",
         {0, 2},
         {0, 2},
         SHIFT_DOWN,
         "abcd\nxyz",
         {1, 2},
         {0, 2}},
        {"page up past the top", "a\nb\nc", {1, 0}, {1, 0}, PGUP, "a\nb\nc", {0, 0}, {0, 0}},
        // Select all.
        {"select all", "ab\ncd", {0, 1}, {0, 1}, ALL, "ab\ncd", {1, 2}, {0, 0}},
        {"select all, longer last line", "ab\ncde", {0, 1}, {0, 1}, ALL, "ab\ncde", {1, 3}, {0, 0}},
        {"select all then type", "ab\ncd", {0, 1}, {0, 1}, ALL + "z", "z", {0, 1}, {0, 1}},
        {"select all of a longer text then type",
         "ab\ncde",
         {0, 1},
         {0, 1},
         ALL + "z",
         "z",
         {0, 1},
         {0, 1}},
    };
    return cases;
}

// One step of a script: keys typed, then the whole text expected.
struct EditorStep {
    std::string keys;
    std::string want;
};

// Types the steps in order; stops at the first text that differs, as later steps build on it.
template <class Editor>
void run_steps(Editor& ed, std::span<const EditorStep> steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ed.type(steps[i].keys);
        const std::string got = ed.text();
        EXPECT_EQ(got, steps[i].want) << "step " << i;
        if (got != steps[i].want) return;
    }
}

// After "abc.de" was typed into an empty text (two undo steps, before "a" and before "."):
// undo goes back step by step and stops at the start, redo comes back and stops at the end.
inline std::span<const EditorStep> undo_redo_steps() {
    using namespace edkeys;
    static const EditorStep steps[] = {{UNDO, "abc"}, {UNDO, ""},       {UNDO, ""},
                                       {REDO, "abc"}, {REDO, "abc.de"}, {REDO, "abc.de"}};
    return steps;
}

// A word byte typed after an undo starts a step of its own: it drops the redo states and
// can be undone and redone like any other.
template <class Editor>
void check_typing_after_undo(Editor& ed) {
    using namespace edkeys;
    static const EditorStep steps[] = {
        {UNDO, "abc"}, {"x", "abcx"}, {REDO, "abcx"}, {UNDO, "abc"}, {REDO, "abcx"}};
    ed.load("");
    ed.type("abc.de");
    run_steps(ed, steps);
}

// A load starts a new document: the earlier document's undo and redo states are gone, so
// neither undo nor redo brings its text back, and the first edit after the load undoes to
// the loaded text.
template <class Editor>
void check_load_starts_a_new_history(Editor& ed) {
    using namespace edkeys;
    static const EditorStep old_doc[] = {{"abc.de", "abc.de"}, {UNDO, "abc"}};
    static const EditorStep new_doc[] = {{UNDO, "new"}, {REDO, "new"}, {END + "!", "new!"},
                                         {UNDO, "new"}, {UNDO, "new"}, {REDO, "new!"},
                                         {REDO, "new!"}};
    ed.load("");
    run_steps(ed, old_doc);  // leaves an undo and a redo state behind
    ed.load("new");
    run_steps(ed, new_doc);
}

}  // namespace ktest
