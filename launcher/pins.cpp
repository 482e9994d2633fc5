// Start pins, taskbar pins and the launcher's settings files.
#include "launcher/pins.h"

#include "launcher/apps.h"
#include "launcher/launcher.h"
#include "platform/fs.h"

namespace {

const char STARTPINS[] = "/etc/startpins.conf";
const char STARTPINS_TMP[] = "/etc/.startpins.conf.new";
const char TASKBAR[] = "/etc/taskbar.conf";
const char TASKBAR_TMP[] = "/etc/.taskbar.conf.new";
constexpr plat::kword NEW_FILE_MODE = 0644;

bool starts_pins_key(const unsigned char* p) noexcept {
    return p[0] == 'p' && p[1] == 'i' && p[2] == 'n' && p[3] == 's' && p[4] == '=';
}

// Reads once, at most cap bytes; answers the bytes read or the open or read error.
plat::kres read_once(const char* path, void* buf, std::uint64_t cap) noexcept {
    const plat::kres fd = plat::sys_open(path, plat::O_RDONLY_);
    if (plat::is_err(fd)) return fd;
    const plat::kres r = plat::sys_read(fd, buf, cap);
    plat::sys_close(fd);
    return r;
}

// Writes until all bytes are written, a write fails or writes nothing.
bool write_all(plat::kres fd, const void* buf, std::uint64_t n) noexcept {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        const plat::kres r = plat::sys_write(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::uint64_t>(r);
    }
    return true;
}

plat::kres open_new(const char* tmp) noexcept {
    return plat::sys_open(tmp, plat::O_WRONLY_ | plat::O_CREAT_ | plat::O_TRUNC_, NEW_FILE_MODE);
}

// Closes the temporary file and, when everything was written, renames it over the
// target. When the write, the close or the rename failed, the target stays as it was and
// the temporary file is removed.
void commit(plat::kres fd, bool ok, const char* tmp, const char* path) noexcept {
    const bool closed = !plat::is_err(plat::sys_close(fd));
    if (closed && ok && !plat::is_err(plat::sys_rename(tmp, path))) return;
    plat::sys_unlink(tmp);
}

// Buffered output into the temporary file.
struct Out {
    plat::kres fd = -1;
    bool ok = true;
    char buf[256];
    std::uint64_t len = 0;

    void flush() noexcept {
        if (ok && len > 0) ok = write_all(fd, buf, len);
        len = 0;
    }
    void put(char c) noexcept {
        if (len == sizeof buf) flush();
        buf[len++] = c;
    }
    void text(const char* s, std::uint64_t n) noexcept {
        for (std::uint64_t i = 0; i < n; ++i) put(s[i]);
    }
};

// Walks the taskbar file byte by byte, finds its first pins line (at a line start) and
// decides about the new id. With an Out it also writes the new content: every byte as
// it was, with the id inserted at the end of the pins line's value, or a new pins line
// appended. A "\r\n" line end keeps the '\r' out of the value, so the id goes before it
// and an id listed last is still recognised.
struct PinsLineScan {
    const char* id = nullptr;
    std::uint64_t id_len = 0;
    Out* out = nullptr;

    int phase = 0;   // 0 looking for the line, 1 in its value, 2 past it
    int prefix = 0;  // bytes of "pins=" matched since the line start; -1 none
    bool pending_cr = false;
    bool nonempty = false;
    std::uint64_t commas = 0;
    bool present = false;
    std::uint64_t ent_len = 0;
    bool ent_eq = true;
    bool refused = false;  // the id was present or the line full when its value ended
    std::uint64_t n = 0;
    unsigned char last = 0;

    void emit(char c) noexcept {
        if (out != nullptr) out->put(c);
    }
    void end_entry() noexcept {
        if (ent_eq && ent_len == id_len) present = true;
        ent_len = 0;
        ent_eq = true;
    }
    void value_byte(unsigned char b) noexcept {
        nonempty = true;
        if (b == ',') {
            end_entry();
            ++commas;
            return;
        }
        if (ent_len >= id_len || static_cast<unsigned char>(id[ent_len]) != b) ent_eq = false;
        ++ent_len;
    }
    std::uint64_t entries() const noexcept { return nonempty ? commas + 1 : 0; }
    void end_value() noexcept {
        if (nonempty) end_entry();
        phase = 2;
        if (present || entries() >= TASKBAR_PINS_MAX) {
            refused = true;
            return;
        }
        if (nonempty) emit(',');
        if (out != nullptr) out->text(id, id_len);
    }
    void feed(unsigned char b) noexcept {
        ++n;
        last = b;
        if (phase == 1) {
            if (pending_cr) {
                pending_cr = false;
                if (b == '\n') {
                    end_value();
                    emit('\r');
                    emit('\n');
                    return;
                }
                value_byte('\r');
                emit('\r');
            }
            if (b == '\r') {
                pending_cr = true;
                return;
            }
            if (b == '\n') {
                end_value();
                emit('\n');
                return;
            }
            value_byte(b);
            emit(static_cast<char>(b));
            return;
        }
        emit(static_cast<char>(b));
        if (phase != 0) return;
        if (b == '\n') {
            prefix = 0;
        } else if (prefix >= 0) {
            prefix = b == "pins="[prefix] ? prefix + 1 : -1;
            if (prefix == 5) phase = 1;
        }
    }
    void finish() noexcept {
        if (phase == 1) {
            if (pending_cr) {
                pending_cr = false;
                value_byte('\r');
                emit('\r');
            }
            end_value();
        } else if (phase == 0) {
            // No pins line: append one.
            if (n > 0 && last != '\n') emit('\n');
            if (out != nullptr) {
                out->text("pins=", 5);
                out->text(id, id_len);
            }
            emit('\n');
        }
    }
    bool writes() const noexcept { return !refused; }
};

// Feeds the whole taskbar file to the scan; false on an open or read error.
bool scan_taskbar(PinsLineScan* scan, unsigned char* buf) noexcept {
    const plat::kres fd = plat::sys_open(TASKBAR, plat::O_RDONLY_);
    if (plat::is_err(fd)) return false;
    bool ok = true;
    for (;;) {
        const plat::kres r = plat::sys_read(fd, buf, TASKBAR_PIN_CHUNK);
        if (plat::is_err(r)) {
            ok = false;
            break;
        }
        if (r == 0) break;
        for (plat::kres i = 0; i < r; ++i) scan->feed(buf[i]);
    }
    plat::sys_close(fd);
    if (ok) scan->finish();
    return ok;
}

}  // namespace

bool launcher_key_eq(const char* bytes, std::uint64_t len, const char* key) noexcept {
    for (std::uint64_t i = 0; i < len; ++i) {
        if (key[i] == 0 || key[i] != bytes[i]) return false;
    }
    return key[len] == 0;
}

void launcher_pin_id(std::uint64_t app, char out[24]) noexcept {
    const char* name = apps_bundle_name(app);
    std::uint64_t k = 0;
    while (k < 23 && name[k] != 0 && name[k] != '.') {
        out[k] = name[k];
        ++k;
    }
    out[k] = 0;
}

bool launcher_pin_id_writable(const char* id) noexcept {
    if (id[0] == 0) return false;
    for (const char* p = id; *p != 0; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == ',' || c == '=') return false;
    }
    return true;
}

void launcher_pins_load() noexcept {
    LauncherState& st = launcher_state();
    unsigned char buf[PINS_READ_MAX + 1] = {};
    const plat::kres r = read_once(STARTPINS, buf, PINS_READ_MAX);
    if (r != plat::e::NOENT && plat::is_err(r)) {
        // Only a missing file means no pins. A file that is there but could not be read
        // is kept as it is: an unpin would otherwise replace it with the all-apps list.
        st.pins_unreadable = true;
        launcher_log("launcher: startpins fehler=");
        launcher_log_num(r);
        launcher_log_end();
        return;
    }
    if (r < 6) return;
    const std::uint64_t n = static_cast<std::uint64_t>(r);
    std::uint64_t p = 0;
    bool found = false;
    for (; p + 5 <= n; ++p) {
        if ((p == 0 || buf[p - 1] == '\n') && starts_pins_key(buf + p)) {
            found = true;
            break;
        }
    }
    if (!found) return;
    st.pins_loaded = true;
    st.pin_count = 0;
    std::uint64_t q = p + 5;
    while (q < n && buf[q] != '\n' && st.pin_count < LAUNCHER_PINS) {
        char* slot = st.pin_ids[st.pin_count];
        std::uint64_t k = 0;
        while (q < n && k < LAUNCHER_PIN_ID - 1 && buf[q] != ',' && buf[q] != '\n') {
            slot[k++] = static_cast<char>(buf[q++]);
        }
        slot[k] = 0;
        if (k > 0) ++st.pin_count;
        if (q < n && buf[q] == ',') ++q;
    }
}

void launcher_pins_save() noexcept {
    const LauncherState& st = launcher_state();
    char buf[600] = {};
    std::uint64_t k = 0;
    for (const char* p = "pins="; *p != 0; ++p) buf[k++] = *p;
    for (std::uint64_t i = 0; i < st.pin_count && i < LAUNCHER_PINS; ++i) {
        if (i > 0) buf[k++] = ',';
        for (std::uint64_t j = 0; j < LAUNCHER_PIN_ID - 1 && st.pin_ids[i][j] != 0; ++j) {
            buf[k++] = st.pin_ids[i][j];
        }
    }
    buf[k++] = '\n';
    const plat::kres fd = open_new(STARTPINS_TMP);
    if (plat::is_err(fd)) return;
    commit(fd, write_all(fd, buf, k), STARTPINS_TMP, STARTPINS);
}

void launcher_unpin(std::uint64_t app) noexcept {
    LauncherState& st = launcher_state();
    // The pins file could not be read: the change is refused and the file left alone.
    if (st.pins_unreadable) return;
    char id[LAUNCHER_PIN_ID];
    launcher_pin_id(app, id);
    if (!st.pins_loaded) {
        // Seed from the whole all-apps list; ids that cannot be written are left out.
        st.pin_count = 0;
        for (std::uint64_t i = 0; i < st.all_apps_count && i < LAUNCHER_ALL_APPS; ++i) {
            if (st.pin_count >= LAUNCHER_PINS) break;
            char* slot = st.pin_ids[st.pin_count];
            launcher_pin_id(st.all_apps[i], slot);
            if (launcher_pin_id_writable(slot)) ++st.pin_count;
        }
        st.pins_loaded = true;
    }
    std::uint64_t kept = 0;
    for (std::uint64_t i = 0; i < st.pin_count; ++i) {
        if (launcher_key_eq(id, __builtin_strlen(id), st.pin_ids[i])) continue;
        if (kept != i) __builtin_memcpy(st.pin_ids[kept], st.pin_ids[i], LAUNCHER_PIN_ID);
        ++kept;
    }
    st.pin_count = kept;
    launcher_pins_save();
}

void launcher_taskbar_pin(std::uint64_t app) noexcept {
    char id[LAUNCHER_PIN_ID];
    launcher_pin_id(app, id);
    // An id that would add keys or entries to the taskbar's file is never written.
    if (!launcher_pin_id_writable(id)) return;
    unsigned char buf[1400];

    PinsLineScan look;
    look.id = id;
    look.id_len = __builtin_strlen(id);
    if (!scan_taskbar(&look, buf) || !look.writes()) return;

    Out out;
    out.fd = open_new(TASKBAR_TMP);
    if (plat::is_err(out.fd)) return;
    PinsLineScan write;
    write.id = id;
    write.id_len = look.id_len;
    write.out = &out;
    const bool read_ok = scan_taskbar(&write, buf);
    out.flush();
    commit(out.fd, read_ok && out.ok && write.writes(), TASKBAR_TMP, TASKBAR);
}

void launcher_taskbar_conf_load() noexcept {
    LauncherState& st = launcher_state();
    unsigned char buf[TASKBAR_CONF_MAX + 1] = {};
    const plat::kres r = read_once(TASKBAR, buf, TASKBAR_CONF_MAX);
    if (r <= 0) return;
    const std::uint64_t n = static_cast<std::uint64_t>(r);
    std::uint64_t s = 0;
    while (s < n) {
        std::uint64_t e = s;
        while (e < n && buf[e] != '\n') ++e;
        std::uint64_t eq = s;
        while (eq < e && buf[eq] != '=') ++eq;
        if (eq < e) {
            const char* key = reinterpret_cast<const char*>(buf + s);
            const std::uint64_t klen = eq - s;
            std::uint64_t v = eq + 1, vlen = 0, num = 0, digits = 0;
            while (v + vlen < e && buf[v + vlen] != '\r' && vlen < 23) {
                const unsigned char c = buf[v + vlen];
                if (c >= '0' && c <= '9') {
                    // Saturates: a number this long is out of range anyway.
                    num = num > 100000 ? num : num * 10 + (c - '0');
                    ++digits;
                }
                ++vlen;
            }
            if (launcher_key_eq(key, klen, "align")) {
                if (launcher_key_eq(reinterpret_cast<const char*>(buf + v), vlen, "center")) {
                    st.taskbar_centered = true;
                }
            } else if (launcher_key_eq(key, klen, "height")) {
                if (digits > 0 && num > 0 && num < 400) st.taskbar_height = num;
            }
        }
        s = e + 1;
    }
}

void launcher_style_load() noexcept {
    unsigned char buf[STARTMENU_READ_MAX + 1] = {};
    const plat::kres r = read_once("/etc/startmenu.conf", buf, STARTMENU_READ_MAX);
    if (r < 10) return;
    const std::uint64_t n = static_cast<std::uint64_t>(r);
    static const char word[] = "style=list";
    for (std::uint64_t p = 0; p + 10 <= n; ++p) {
        std::uint64_t i = 0;
        while (i < 10 && buf[p + i] == static_cast<unsigned char>(word[i])) ++i;
        if (i == 10) {
            launcher_state().tile_style = 0;
            return;
        }
    }
}
