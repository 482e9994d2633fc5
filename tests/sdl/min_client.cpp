// A minimal client program for the SDL front-end's tests: one window with a shared pixel
// buffer through the platform, a plain frame (a bar over a light fill), running until
// the window service closes the window. Its fixed look lets the tests check pixels.
#include <cstdint>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/memory.h"
#include "platform/sim/sim.h"
#include "platform/window.h"

namespace {

constexpr std::uint32_t WIN_W = 480, WIN_H = 360;
constexpr std::uint32_t FILL = 0x00F3F3F3, BAR = 0x000067C0;

void client_paint(std::uint32_t* px, std::uint32_t w, std::uint32_t h) {
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) px[y * w + x] = y < 40 ? BAR : FILL;
    }
}

}  // namespace

std::uint64_t client_main() {
    const std::uint64_t bytes = std::uint64_t{WIN_W} * WIN_H * 4;
    std::uint32_t* px = nullptr;
    plat::kres fd = plat::sys_memfd_create(nullptr, plat::MFD_KELVRA);
    if (!plat::is_err(fd) && !plat::is_err(plat::sys_ftruncate(fd, bytes))) {
        const plat::kres m = plat::sys_mmap(0, bytes, plat::PROT_RW, plat::MAP_SHARED_, fd, 0);
        if (!plat::is_err(m) && m > 0) px = reinterpret_cast<std::uint32_t*>(m);
    }
    const plat::kword fd_plus1 = (px != nullptr) ? static_cast<plat::kword>(fd) + 1 : 0;
    const plat::kres h = plat::win_create(40, 40, WIN_W, WIN_H, "Start", fd_plus1);
    if (!plat::is_err(fd)) plat::sys_close(fd);
    if (plat::is_err(h) || h == 0) return 1;
    const auto handle = static_cast<plat::kword>(h);
    if (px != nullptr && plat::win_query(handle, plat::Q_SHARED_OK) == 1) {
        client_paint(px, WIN_W, WIN_H);
        plat::win_present(handle, 0, 0, WIN_W, WIN_H);
    }
    for (;;) {
        plat::WlibOsEvent ev{};
        bool any = false;
        for (int i = 0; i < 64 && plat::win_next_event(handle, &ev) == 1; ++i) {
            any = true;
            if (ev.type == plat::EV_CLOSE) return 0;
        }
        if (!any) plat::sleep_ms(10);
    }
}

int main(int argc, char** argv) {
    if (!plat::sim::boot(argc, argv)) return 1;
    return plat::sim::finish(client_main());
}
