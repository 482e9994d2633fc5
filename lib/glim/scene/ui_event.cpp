#include "lib/glim/scene/ui_event.h"

std::uint32_t ui_event_bit(std::int32_t type) {
    // Shifting by a negative or too large count is undefined; such types match nothing.
    if (type < 0 || type > 31) return 0;
    return 1u << type;
}
