// The file index.
#include "launcher/files.h"

#include "launcher/apps.h"
#include "platform/fileindex.h"

namespace {

struct Entry {
    char name[FILES_NAME + 1];  // always NUL-terminated, also for a 24-byte name
    std::uint8_t kind;
    std::uint32_t id;
    std::uint32_t parent;
};
Entry g_entries[FILES_MAX];
std::uint64_t g_count = 0;
plat::FileEntry g_batch[FILES_BATCH];
std::uint64_t g_cursor = 0;

constexpr std::uint8_t KIND_DIR = 2;

// The first directory entry, in index order, with this id; FILES_MAX when none.
std::uint64_t find_dir(std::uint32_t id) noexcept {
    for (std::uint64_t i = 0; i < g_count; ++i) {
        if (g_entries[i].id == id && g_entries[i].kind == KIND_DIR) return i;
    }
    return FILES_MAX;
}

}  // namespace

void files_reset() noexcept {
    g_count = 0;
    g_cursor = 0;
}

std::uint64_t files_count() noexcept {
    return g_count;
}

unsigned char files_fold(unsigned char b) noexcept {
    return apps_fold(b);
}

bool files_contains(const char* text, const char* query) noexcept {
    return apps_contains(text, query);
}

bool files_add(const void* record) noexcept {
    if (g_count >= FILES_MAX) return false;
    const plat::FileEntry* r = static_cast<const plat::FileEntry*>(record);
    Entry& e = g_entries[g_count++];
    std::uint64_t k = 0;
    for (; k < FILES_NAME && r->name[k] != 0; ++k) e.name[k] = r->name[k];
    e.name[k] = 0;
    e.id = static_cast<std::uint32_t>(r->id);
    e.parent = static_cast<std::uint32_t>(r->parent);
    e.kind = r->kind;
    return true;
}

std::uint64_t files_load() noexcept {
    g_count = 0;
    plat::k_fidx_ctl(2);
    plat::k_fidx_ctl(3);
    g_cursor = 0;
    for (std::uint64_t batch = 0; batch < FILES_MAX_BATCHES && g_count < FILES_MAX; ++batch) {
        const plat::kres n = plat::k_fidx_batch(&g_cursor, g_batch, FILES_BATCH);
        if (n <= 0) break;  // 0: no more; an error ends the load too
        const std::uint64_t take = static_cast<std::uint64_t>(n) < FILES_BATCH
                                       ? static_cast<std::uint64_t>(n)
                                       : FILES_BATCH;
        for (std::uint64_t i = 0; i < take; ++i) files_add(&g_batch[i]);
    }
    return g_count;
}

std::uint64_t files_search(const char* query, std::uint64_t* out, std::uint64_t cap) noexcept {
    if (query == nullptr) query = "";
    std::uint64_t n = 0;
    for (std::uint64_t i = 0; i < g_count && n < cap; ++i) {
        if (files_contains(g_entries[i].name, query)) out[n++] = i;
    }
    return n;
}

const char* files_name(std::uint64_t index) noexcept {
    return index < g_count ? g_entries[index].name : "";
}

namespace {

// Writes the entry's path, cut to cap - 1 bytes, and answers its length; *whole tells
// whether it is the entry's real path: the chain of parents reaches the root, no member
// has a name that fills the record's 24 bytes (such a name may have been cut) or that
// is not a plain name (empty, ".", ".." or holding a '/'), and no byte was cut.
std::uint64_t build_path(std::uint64_t index, char* out, std::uint64_t cap, bool* whole) noexcept {
    *whole = false;
    if (cap == 0) return 0;
    if (index >= g_count) {
        out[0] = 0;
        return 0;
    }
    std::uint64_t chain[FILES_CHAIN];
    std::uint64_t len = 0;
    chain[len++] = index;
    std::uint64_t cur = index;
    while (len < FILES_CHAIN && g_entries[cur].parent > 1) {
        const std::uint64_t p = find_dir(g_entries[cur].parent);
        if (p == FILES_MAX) break;
        chain[len++] = p;
        cur = p;
    }
    const bool rooted = g_entries[cur].parent <= 1;
    bool cut = false, strange = false;
    std::uint64_t k = 0;
    for (std::uint64_t m = len; m > 0; --m) {
        const char* name = g_entries[chain[m - 1]].name;
        if (k + 1 < cap) {
            out[k++] = '/';
        } else {
            cut = true;
        }
        std::uint64_t i = 0;
        for (; name[i] != 0; ++i) {
            if (name[i] == '/') strange = true;
            if (k + 1 < cap) {
                out[k++] = name[i];
            } else {
                cut = true;
            }
        }
        if (i >= FILES_NAME) cut = true;
        // An empty name, "." or ".." would make the path name another entry.
        if (i == 0 || (name[0] == '.' && (i == 1 || (i == 2 && name[1] == '.')))) strange = true;
    }
    out[k] = 0;
    *whole = rooted && !cut && !strange;
    return k;
}

}  // namespace

std::uint64_t files_path(std::uint64_t index, char* out, std::uint64_t cap) noexcept {
    bool whole = false;
    return build_path(index, out, cap, &whole);
}

bool files_path_whole(std::uint64_t index, char* out, std::uint64_t cap) noexcept {
    bool whole = false;
    build_path(index, out, cap, &whole);
    return whole;
}
