// Event types of the scene's listener dispatch.
#pragma once

#include <cstdint>

// The type-mask bit of an event type 0..31; any other type has no bit (0).
std::uint32_t ui_event_bit(std::int32_t type);
