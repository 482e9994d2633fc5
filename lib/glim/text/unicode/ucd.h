// The Unicode property block: bidi classes, joining types, mirroring, brackets and
// Arabic presentation forms in one small mapped block per painter.
#pragma once

#include <cstdint>

struct UcdBlock;

// Maps and fills a new block; null on failure.
UcdBlock* ucd_create();
void ucd_destroy(UcdBlock* block);
