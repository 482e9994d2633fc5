/*
 * Maps a block of Unicode character data, fills it from a constant table and answers mirroring,
 * bracket and Arabic form queries by code point. The queries binary-search sorted lists inside the
 * block, reading it word by word through ucd_u64. A null block or a missing entry reads as 0,
 * which each query turns into its own fallback: the code point itself or 0.
 */
#include "lib/glim/unicode/ucd.h"

#include "lib/glim/unicode/ucd_table.h"
#include "platform/memory.h"

static_assert(UCD_TABLE_WORDS == UCD_BLOCK_WORDS);
// The ligature list, one 8-byte word per entry, must end exactly where the block ends.
static_assert(UCD_LIG_OFF + 8 * UCD_LIG_COUNT == UCD_BLOCK_BYTES);

UcdBlock* ucd_create() {
    const plat::kres r =
        plat::sys_mmap(0, UCD_BLOCK_BYTES, plat::PROT_RW, plat::MAP_ANON_PRIVATE, -1, 0);
    if (r <= 0) return nullptr;
    auto* block = reinterpret_cast<UcdBlock*>(static_cast<plat::kword>(r));
    ucd_fill(block);
    return block;
}

void ucd_destroy(UcdBlock* block) {
    if (block == nullptr) return;
    plat::sys_munmap(plat::ptr(block), UCD_BLOCK_BYTES);
}

void ucd_fill(UcdBlock* block) {
    if (block == nullptr) return;
    for (std::uint64_t i = 0; i < UCD_TABLE_WORDS; ++i) {
        // Zero words are skipped because fresh anonymous pages already read as zero. Refilling a
        // block that holds other data would leave old values at those positions.
        if (UCD_TABLE[i] != 0) ucd_store(block, i, UCD_TABLE[i]);
    }
}

std::uint8_t ucd_u8(const UcdBlock* block, std::uint64_t index) {
    if (block == nullptr || index >= UCD_BLOCK_BYTES) return 0;
    return block->bytes[index];
}

std::uint16_t ucd_u16(const UcdBlock* block, std::uint64_t index) {
    // The index counts 16-bit units, not bytes, hence the halved limit.
    if (block == nullptr || index >= UCD_BLOCK_BYTES / 2) return 0;
    std::uint16_t v;
    std::memcpy(&v, block->bytes + 2 * index, 2);
    return v;
}

std::uint64_t ucd_u64(const UcdBlock* block, std::uint64_t index) {
    if (block == nullptr || index >= UCD_BLOCK_WORDS) return 0;
    std::uint64_t v;
    std::memcpy(&v, block->bytes + 8 * index, 8);
    return v;
}

void ucd_store(UcdBlock* block, std::uint64_t word_index, std::uint64_t value) {
    if (block == nullptr || word_index >= UCD_BLOCK_WORDS) return;
    std::memcpy(block->bytes + 8 * word_index, &value, 8);
}

namespace {

// Binary search of a sorted list of `count` entries, `stride` words apart, from word
// `first`; the key is the entry's first word masked. Returns the entry's word index or
// the all-ones value.
std::uint64_t ucd_search(const UcdBlock* block, std::uint64_t first, std::uint64_t count,
                         std::uint64_t stride, std::uint64_t mask, std::uint64_t key) {
    // The candidates are the half-open range lo to hi, so an empty list falls straight through to
    // all ones. The masked keys must ascend.
    std::uint64_t lo = 0, hi = count;
    while (lo < hi) {
        const std::uint64_t mid = (lo + hi) / 2;
        const std::uint64_t at = first + mid * stride;
        const std::uint64_t k = ucd_u64(block, at) & mask;
        if (k == key) return at;
        if (k < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return ~std::uint64_t{0};
}

}  // namespace

std::uint64_t ucd_mirror_find(const UcdBlock* block, std::uint32_t cp) {
    if (block == nullptr || cp >= UCD_CP_LIMIT) return 0;
    const std::uint64_t at =
        ucd_search(block, UCD_MIRROR_OFF / 8, UCD_MIRROR_COUNT, 1, 0x1FFFFF, cp);
    return at == ~std::uint64_t{0} ? 0 : ucd_u64(block, at);
}

std::uint32_t ucd_mirror(const UcdBlock* block, std::uint32_t cp) {
    const std::uint64_t e = ucd_mirror_find(block, cp);
    // Bits 21 to 41 hold the mirror: an entry with 0x29 there returns 0x29.
    return e == 0 ? cp : static_cast<std::uint32_t>((e >> 21) & 0x1FFFFF);
}

std::uint32_t ucd_bracket_type(const UcdBlock* block, std::uint32_t cp) {
    return static_cast<std::uint32_t>((ucd_mirror_find(block, cp) >> 42) & 3);
}

std::uint32_t ucd_paired_bracket(const UcdBlock* block, std::uint32_t cp) {
    const std::uint64_t e = ucd_mirror_find(block, cp);
    // An entry can have a mirror yet bracket type 0; such a character has no paired bracket.
    if (((e >> 42) & 3) == 0) return 0;
    return static_cast<std::uint32_t>((e >> 21) & 0x1FFFFF);
}

std::uint32_t ucd_bracket_canonical(const UcdBlock* block, std::uint32_t cp) {
    const auto canon = static_cast<std::uint32_t>((ucd_mirror_find(block, cp) >> 44) & 0xFFFF);
    // A stored 0 means the character is its own canonical form.
    return canon == 0 ? cp : canon;
}

std::uint32_t ucd_arabic_form(const UcdBlock* block, std::uint32_t cp, std::uint32_t form) {
    // Forms above 3 have no slot in the record (the word-0 shift would pass 64 bits).
    if (block == nullptr || cp > 0xFFFF || form > 3) return 0;
    // Records are two words long, so the stride is 2 and the key is the low 16 bits of the first
    // word.
    const std::uint64_t at = ucd_search(block, UCD_FORM_OFF / 8, UCD_FORM_COUNT, 2, 0xFFFF, cp);
    if (at == ~std::uint64_t{0}) return 0;
    if (form == 3) return static_cast<std::uint32_t>(ucd_u64(block, at + 1));
    // Forms 0 to 2 sit above the key: form 1 shifts by 32 and takes bits 32 to 47. Form 3 no
    // longer fits and fills the second word.
    return static_cast<std::uint32_t>((ucd_u64(block, at) >> ((form + 1) * 16)) & 0xFFFF);
}

std::uint32_t ucd_lam_alef(const UcdBlock* block, std::uint32_t first, std::uint32_t second,
                           std::uint32_t which) {
    if (block == nullptr || which > 1 || first > 0xFFFF || second > 0xFFFF) return 0;
    // The second character takes the high half, so 0x0644 then 0x0622 gives 0x06220644. The list
    // must therefore be sorted by second character, then by first.
    const std::uint64_t key = first | (static_cast<std::uint64_t>(second) << 16);
    const std::uint64_t at = ucd_search(block, UCD_LIG_OFF / 8, UCD_LIG_COUNT, 1, 0xFFFFFFFF, key);
    if (at == ~std::uint64_t{0}) return 0;
    return static_cast<std::uint32_t>((ucd_u64(block, at) >> (32 + 16 * which)) & 0xFFFF);
}
