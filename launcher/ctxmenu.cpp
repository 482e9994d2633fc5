// The context-menu model.
#include "launcher/ctxmenu.h"

#include "launcher/catalog.h"
#include "launcher/start.h"
#include "platform/fs.h"

namespace {

// Assembles menus from two tables: entries registered in code, which stay, and entries of the
// configuration file, which every build reads anew. A build filters both by place, passes the
// labels through the message catalog and stores texts and command ids in the same order, so a
// picked position leads back to its command. The item list and the commands therefore describe the
// latest build. A configured entry's id is its table index plus an offset, so it holds only until
// the next load.
struct Registered {
    std::uint64_t place;
    const char* label;
    std::uint64_t command;
    // State bits that must all be set for the entry to show; 0 shows it in every state.
    std::uint64_t mask;
};
Registered g_reg[CTXMENU_REGISTERED];
std::uint64_t g_reg_count = 0;

struct ConfEntry {
    std::uint64_t place;
    char label[32];
    char command[48];
};
ConfEntry g_file[CTXMENU_FILE_ENTRIES];
std::uint64_t g_file_count = 0;

// The built menu.
constexpr std::uint64_t LABEL_BYTES = 500;
// With 63-byte labels, seven items and their separators fill 447 bytes, and the eighth is cut to
// 52 to end at 500. Four more items add only separators, so the text ends at 504, within both
// buffers.
constexpr std::uint64_t LABEL_ITEM_MAX = 63;
char g_label_text[512];
char g_out[520] = {0, 0};
std::uint64_t g_commands[CTXMENU_ITEMS];
std::uint64_t g_item_count = 0;

// The position plus 1 is the place id, so the order must follow the CTX_ constants: "start-tile"
// at 3 gives 4.
const char* const PLACES[6] = {"taskbar",    "taskbar-pin", "window",
                               "start-tile", "desktop",     "explorer"};

// bytes has no terminator, hence the length. The final test rejects a mere prefix: "taskbar" does
// not match "taskbar-pin", whose byte 7 is '-'.
bool eq_word(const char* bytes, std::uint64_t len, const char* word) noexcept {
    for (std::uint64_t i = 0; i < len; ++i) {
        if (word[i] == 0 || word[i] != bytes[i]) return false;
    }
    return word[len] == 0;
}

bool same_text(const char* a, const char* b) noexcept {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Adds one item at text position pos; answers the new position. A control byte inside a
// label becomes a blank: a line feed would otherwise split the label into two items and
// shift every later label against its command, and the others would draw as nothing.
std::uint64_t add_item(std::uint64_t pos, const char* label, std::uint64_t command) noexcept {
    if (g_item_count > 0) g_label_text[pos++] = '\n';
    for (std::uint64_t copied = 0;
         label[copied] != 0 && copied < LABEL_ITEM_MAX && pos < LABEL_BYTES; ++copied) {
        const auto c = static_cast<unsigned char>(label[copied]);
        g_label_text[pos++] = (c < 0x20 || c == 0x7F) ? ' ' : label[copied];
    }
    // Stored even when the label was cut, so later commands keep their positions.
    g_commands[g_item_count++] = command;
    return pos;
}

}  // namespace

void ctxmenu_reset() noexcept {
    g_reg_count = 0;
    g_file_count = 0;
    g_item_count = 0;
    g_out[0] = 0;
    g_out[1] = 0;
}

std::uint64_t ctxmenu_place_id(const char* bytes, std::uint64_t len) noexcept {
    for (std::uint64_t i = 0; i < 6; ++i) {
        if (eq_word(bytes, len, PLACES[i])) return i + 1;
    }
    return 0;
}

void ctxmenu_register(std::uint64_t place, const char* label, std::uint64_t command,
                      std::uint64_t mask) noexcept {
    if (label == nullptr) label = "";
    for (std::uint64_t i = 0; i < g_reg_count; ++i) {
        // The first registration of a place and label wins, even if the command or mask differs.
        if (g_reg[i].place == place && same_text(g_reg[i].label, label)) return;
    }
    if (g_reg_count >= CTXMENU_REGISTERED) return;
    g_reg[g_reg_count++] = Registered{place, label, command, mask};
}

// A line that breaks a rule is skipped whole. For "desktop|Files|/bin/f x" plus a carriage return,
// p1 is 7 and p2 is 13, giving a 5-byte label; trimming the end leaves an 8-byte command. Further
// '|' bytes belong to the command.
void ctxmenu_parse_line(const char* bytes, std::uint64_t len) noexcept {
    if (g_file_count >= CTXMENU_FILE_ENTRIES || len == 0 || bytes[0] == '#') return;
    std::uint64_t p1 = 0;
    while (p1 < len && bytes[p1] != '|') ++p1;
    if (p1 >= len) return;
    std::uint64_t p2 = p1 + 1;
    while (p2 < len && bytes[p2] != '|') ++p2;
    if (p2 >= len) return;
    const std::uint64_t place = ctxmenu_place_id(bytes, p1);
    if (place == 0) return;
    const std::uint64_t label_len = p2 - p1 - 1;
    if (label_len < 1 || label_len > 31) return;
    std::uint64_t cs = p2 + 1, ce = len;
    while (ce > cs && static_cast<unsigned char>(bytes[ce - 1]) <= 0x20) --ce;
    const std::uint64_t cmd_len = ce - cs;
    if (cmd_len < 2 || cmd_len > 47) return;
    // The slot is taken after all checks, so a rejected line uses none; the limits 31 and 47 leave
    // room for the NULs.
    ConfEntry& f = g_file[g_file_count++];
    f.place = place;
    for (std::uint64_t i = 0; i < label_len; ++i) f.label[i] = bytes[p1 + 1 + i];
    f.label[label_len] = 0;
    for (std::uint64_t i = 0; i < cmd_len; ++i) f.command[i] = bytes[cs + i];
    f.command[cmd_len] = 0;
}

void ctxmenu_load() noexcept {
    // Cleared before the open, so an absent file leaves no entries from an earlier read.
    g_file_count = 0;
    char buf[CTXMENU_FILE_MAX + 1];
    const plat::kres fd = plat::sys_open("/etc/ctxmenu.conf", plat::O_RDONLY_);
    if (plat::is_err(fd)) return;
    const plat::kres r = plat::sys_read(fd, buf, CTXMENU_FILE_MAX);
    plat::sys_close(fd);
    if (r <= 0) return;
    const std::uint64_t n = static_cast<std::uint64_t>(r);
    std::uint64_t s = 0;
    while (s < n && g_file_count < CTXMENU_FILE_ENTRIES) {
        std::uint64_t e = s;
        while (e < n && buf[e] != '\n') ++e;
        ctxmenu_parse_line(buf + s, e - s);
        // Steps over the line feed; after a last line without one, s passes n and the loop ends.
        s = e + 1;
    }
}

std::uint64_t ctxmenu_file_count() noexcept {
    return g_file_count;
}

std::uint64_t ctxmenu_build(std::uint64_t place, std::uint64_t state) noexcept {
    ctxmenu_load();
    g_item_count = 0;
    std::uint64_t pos = 0;
    for (std::uint64_t i = 0; i < g_reg_count && g_item_count < CTXMENU_ITEMS; ++i) {
        const Registered& r = g_reg[i];
        // Mask 3 with state 1 gives 1 and hides the entry; state 7 gives 3 and shows it.
        if (r.place == place && (r.mask & state) == r.mask) {
            pos = add_item(pos, catalog_text(r.label), r.command);
        }
    }
    for (std::uint64_t i = 0; i < g_file_count && g_item_count < CTXMENU_ITEMS; ++i) {
        if (g_file[i].place == place) {
            // The id uses the table index, not the menu position: file entry 2 gets 4098 even as
            // the first item shown.
            pos = add_item(pos, catalog_text(g_file[i].label), CTXMENU_FILE_COMMAND + i);
        }
    }
    g_label_text[pos] = 0;
    std::uint64_t k = 0;
    // Separators become terminators here; the two NULs written afterwards end the last label and
    // the list.
    for (; g_label_text[k] != 0; ++k) g_out[k] = g_label_text[k] == '\n' ? 0 : g_label_text[k];
    g_out[k++] = 0;
    g_out[k] = 0;
    return g_item_count;
}

const char* ctxmenu_items() noexcept {
    return g_out;
}

std::int64_t ctxmenu_item_command(std::uint64_t item) noexcept {
    return item < g_item_count ? static_cast<std::int64_t>(g_commands[item]) : -1;
}

bool ctxmenu_is_file_command(std::uint64_t command) noexcept {
    // Covers 4096 to 4103 however many entries are loaded, so callers also compare the index with
    // g_file_count.
    return command >= CTXMENU_FILE_COMMAND && command < CTXMENU_FILE_COMMAND + CTXMENU_FILE_ENTRIES;
}

const char* ctxmenu_file_command(std::uint64_t command) noexcept {
    if (!ctxmenu_is_file_command(command) || command - CTXMENU_FILE_COMMAND >= g_file_count) {
        return "";
    }
    return g_file[command - CTXMENU_FILE_COMMAND].command;
}

std::int64_t ctxmenu_run(std::uint64_t command) noexcept {
    if (!ctxmenu_is_file_command(command)) return -1;
    const std::uint64_t i = command - CTXMENU_FILE_COMMAND;
    // The table may have shrunk since the id was handed out.
    if (i >= g_file_count) return -1;
    return launcher_exec(g_file[i].command, nullptr, 0);
}
