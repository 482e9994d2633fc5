// Fixture of the toolkit-extra tests: the toolkit fixture with a clock that moves only
// when a test advances it, and pointer helpers that deliver a press and a release as
// separate events.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/glim/app/tk_build.h"
#include "tests/toolkit/fixture.h"

class ExtraTest : public ToolkitTest {
  protected:
    plat::sim::Kernel& boot_at(std::uint32_t scale, bool trace = false) {
        if (trace) put("/etc/uitrace", "");
        return boot([scale](plat::sim::Config& c) {
            c.yield_us = 0;
            c.scale = scale;
        });
    }
    void press(std::int64_t x, std::int64_t y) {
        k().pointer(handle(), plat::EV_BUTTON_DOWN, static_cast<int>(x), static_cast<int>(y),
                    plat::PTR_PRIMARY);
    }
    void release(std::int64_t x, std::int64_t y) {
        k().pointer(handle(), plat::EV_BUTTON_UP, static_cast<int>(x), static_cast<int>(y), 0);
    }
    void move(std::int64_t x, std::int64_t y, bool held = false) {
        k().pointer(handle(), plat::EV_MOVE, static_cast<int>(x), static_cast<int>(y),
                    held ? plat::PTR_PRIMARY : 0);
    }
    void TearDown() override {
        if (plat::sim::Kernel::current() != nullptr)
            for (const void* p : owned_) plat::sim::Kernel::current()->unregister_memory(p);
        owned_.clear();
        ToolkitTest::TearDown();
    }
    // Forgets the toolkit and the kernel, to start again (another scale, another root set-up).
    void restart() {
        if (plat::sim::Kernel::current() != nullptr)
            for (const void* p : owned_) plat::sim::Kernel::current()->unregister_memory(p);
        owned_.clear();
        tk_forget_all();
        plat::sim::Kernel::uninstall();
        kernel_ = nullptr;
    }
    // Makes the test's record count as the program's own memory.
    template <class T>
    std::uint64_t own(const T& record) {
        k().register_memory(record.bytes.data(), record.bytes.size());
        owned_.push_back(record.bytes.data());
        return record.word();
    }
    // Press and release in two steps; the two results.
    std::pair<std::int64_t, std::int64_t> click_apart(std::int64_t x, std::int64_t y) {
        press(x, y);
        const std::int64_t a = tk_step();
        release(x, y);
        const std::int64_t b = tk_step();
        return {a, b};
    }
    std::vector<const void*> owned_;
};

// A bitmap icon record: "ZYMB", width, height, then RGBA pixels of one colour.
struct Symbol {
    std::vector<std::uint8_t> bytes;
    Symbol(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
           std::uint8_t a = 255) {
        bytes.resize(12 + static_cast<std::size_t>(w) * h * 4);
        std::memcpy(bytes.data(), "ZYMB", 4);
        std::memcpy(bytes.data() + 4, &w, 4);
        std::memcpy(bytes.data() + 8, &h, 4);
        for (std::size_t i = 12; i + 3 < bytes.size(); i += 4) {
            bytes[i] = r;
            bytes[i + 1] = g;
            bytes[i + 2] = b;
            bytes[i + 3] = a;
        }
    }
    std::uint64_t word() const { return reinterpret_cast<std::uintptr_t>(bytes.data()); }
};
