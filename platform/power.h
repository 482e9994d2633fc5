// Power: sync, reboot, the power-key poll (standby and the third action are session
// selectors, see process.h).
#pragma once

#include "platform/kcall.h"
#include "platform/process.h"

namespace plat {

constexpr kword REBOOT_CMD_POWER_OFF = 0x4321FEDC, REBOOT_CMD_RESTART = 0x01234567;
inline kres sys_sync() noexcept { return lcall(L_SYNC); }
inline kres sys_reboot(kword cmd) noexcept { return lcall(L_REBOOT, cmd); }

constexpr kword POWERKEY_SEL = 54;
// Non-zero: the power key was pressed once since the last poll.
inline kres k_power_key() noexcept { return kcall(K_POWERKEY, POWERKEY_SEL, 0, 0); }

}  // namespace plat
