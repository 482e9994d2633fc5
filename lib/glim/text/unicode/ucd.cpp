#include "lib/glim/text/unicode/ucd.h"

// Placeholder until the property tables land: no block, so complex text stays off.
UcdBlock* ucd_create() { return nullptr; }
void ucd_destroy(UcdBlock*) {}
