#pragma once
#include <cstdint>

namespace engine {

// A reference to a display object that knows when the object is gone.
// The generation makes a handle to a freed slot stay empty even after the
// slot is reused by a newer object.
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object

    [[nodiscard]] bool empty() const { return generation == 0; }
    explicit operator bool() const { return !empty(); }
    friend bool operator==(Handle a, Handle b) = default;
};

}  // namespace engine
