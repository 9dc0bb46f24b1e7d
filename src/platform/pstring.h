// Length-prefixed strings of the original language runtime: a length byte and
// up to Capacity characters of code page 866. Storing a longer text keeps its
// leftmost characters. No dynamic memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

template <std::size_t Capacity = 255>
struct PString {
    static_assert(Capacity >= 1 && Capacity <= 255);

    std::uint8_t length = 0;
    std::array<std::uint8_t, Capacity> chars{};

    PString() = default;

    // From raw code page 866 bytes (a string literal of the program's own texts
    // is written as escaped bytes).
    PString(std::string_view bytes) { assign(bytes); }  // NOLINT: implicit on purpose

    template <std::size_t Other>
    PString(const PString<Other>& other) {  // NOLINT
        assign(other.view());
    }

    void assign(std::string_view bytes) {
        const std::size_t n = bytes.size() < Capacity ? bytes.size() : Capacity;
        std::memcpy(chars.data(), bytes.data(), n);
        length = static_cast<std::uint8_t>(n);
    }

    void append(std::string_view bytes) {
        std::size_t room = Capacity - length;
        std::size_t n = bytes.size() < room ? bytes.size() : room;
        std::memcpy(chars.data() + length, bytes.data(), n);
        length = static_cast<std::uint8_t>(length + n);
    }

    void append(std::uint8_t c) {
        if (length < Capacity) chars[length++] = c;
    }

    template <std::size_t Other>
    void append(const PString<Other>& other) {
        append(other.view());
    }

    // 1-based, as the original indexes its strings.
    std::uint8_t at(std::size_t i) const { return chars[i - 1]; }

    std::string_view view() const {
        return {reinterpret_cast<const char*>(chars.data()), length};
    }

    friend bool operator==(const PString& a, const PString& b) { return a.view() == b.view(); }
};

using String = PString<255>;

}  // namespace platform
