// The file index: the kernel's file table copied, batch by batch, into a fixed index
// that the search finds files in by name. Entries are addressed by their position.
#pragma once

#include <cstdint>

constexpr std::uint64_t FILES_MAX = 4200;
constexpr std::uint64_t FILES_NAME = 24;   // name bytes of one record
constexpr std::uint64_t FILES_BATCH = 63;  // records asked for per batch
// The load also ends after this many batches, so a service that never answers 0
// cannot hold up start-up: every batch that is not the last adds at least one record.
constexpr std::uint64_t FILES_MAX_BATCHES = FILES_MAX;
constexpr std::uint64_t FILES_CHAIN = 24;  // members of a path chain

// Builds the index; answers the entry count. Ends when the service answers 0 or an
// error, when the index is full, or after FILES_MAX_BATCHES batches.
std::uint64_t files_load() noexcept;
std::uint64_t files_count() noexcept;
// Indices of the entries whose name contains the query (ASCII case-insensitively), in
// index order, at most cap; answers the count.
std::uint64_t files_search(const char* query, std::uint64_t* out, std::uint64_t cap) noexcept;
// The entry's name, NUL-terminated (at most 24 bytes).
const char* files_name(std::uint64_t index) noexcept;
// Writes the entry's full path, NUL-terminated and cut to cap - 1 bytes; answers its
// length.
std::uint64_t files_path(std::uint64_t index, char* out, std::uint64_t cap) noexcept;
// Writes the path as files_path does and answers whether it is whole, so that it names
// the entry and no other file: the chain of parents reaches the root (no parent missing
// from the index, not more than FILES_CHAIN members), no member's name fills the
// record's 24 bytes (a longer name arrives cut to them), and nothing was cut to fit cap.
bool files_path_whole(std::uint64_t index, char* out, std::uint64_t cap) noexcept;

// Internal operations, declared for tests.
bool files_add(const void* record) noexcept;
bool files_contains(const char* text, const char* query) noexcept;
unsigned char files_fold(unsigned char b) noexcept;
// Empties the index (tests).
void files_reset() noexcept;
