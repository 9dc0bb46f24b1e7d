// The PC keyboard's keys, once: their scan code set 1 make codes, the names
// zolt-sim's --key and the trace give them, the browser's KeyboardEvent.code
// for each and the characters they carry on the US layout. The terminal's key
// decoder, zolt-sim, the trace and the browser module all look keys up here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform::keys {

// The E0h-prefixed keys carry this bit above their make code.
inline constexpr int kExtended = 0x100;

struct Key {
    int code;                // the make code, kExtended | code for the E0h-prefixed keys
    std::string_view name;   // as --key takes it and the trace shows it; "" for none
    std::string_view event;  // the browser's KeyboardEvent.code
    char plain = 0;          // what it types on the US layout, unshifted and shifted; 0 for none
    char shifted = 0;
};

inline constexpr Key kKeys[] = {
    {0x01, "Esc", "Escape"},
    {0x02, "1", "Digit1", '1', '!'},
    {0x03, "2", "Digit2", '2', '@'},
    {0x04, "3", "Digit3", '3', '#'},
    {0x05, "4", "Digit4", '4', '$'},
    {0x06, "5", "Digit5", '5', '%'},
    {0x07, "6", "Digit6", '6', '^'},
    {0x08, "7", "Digit7", '7', '&'},
    {0x09, "8", "Digit8", '8', '*'},
    {0x0A, "9", "Digit9", '9', '('},
    {0x0B, "0", "Digit0", '0', ')'},
    {0x0C, "", "Minus", '-', '_'},
    {0x0D, "", "Equal", '=', '+'},
    {0x0E, "", "Backspace"},
    {0x0F, "", "Tab"},
    {0x10, "Q", "KeyQ", 'q', 'Q'},
    {0x11, "W", "KeyW", 'w', 'W'},
    {0x12, "E", "KeyE", 'e', 'E'},
    {0x13, "R", "KeyR", 'r', 'R'},
    {0x14, "T", "KeyT", 't', 'T'},
    {0x15, "Y", "KeyY", 'y', 'Y'},
    {0x16, "U", "KeyU", 'u', 'U'},
    {0x17, "I", "KeyI", 'i', 'I'},
    {0x18, "O", "KeyO", 'o', 'O'},
    {0x19, "P", "KeyP", 'p', 'P'},
    {0x1A, "", "BracketLeft", '[', '{'},
    {0x1B, "", "BracketRight", ']', '}'},
    {0x1C, "", "Enter"},
    {0x1D, "", "ControlLeft"},
    {0x1E, "A", "KeyA", 'a', 'A'},
    {0x1F, "S", "KeyS", 's', 'S'},
    {0x20, "D", "KeyD", 'd', 'D'},
    {0x21, "F", "KeyF", 'f', 'F'},
    {0x22, "G", "KeyG", 'g', 'G'},
    {0x23, "H", "KeyH", 'h', 'H'},
    {0x24, "J", "KeyJ", 'j', 'J'},
    {0x25, "K", "KeyK", 'k', 'K'},
    {0x26, "L", "KeyL", 'l', 'L'},
    {0x27, "", "Semicolon", ';', ':'},
    {0x28, "", "Quote", '\'', '"'},
    {0x29, "", "Backquote", '`', '~'},
    {0x2A, "", "ShiftLeft"},
    {0x2B, "", "Backslash", '\\', '|'},
    {0x2C, "Z", "KeyZ", 'z', 'Z'},
    {0x2D, "X", "KeyX", 'x', 'X'},
    {0x2E, "C", "KeyC", 'c', 'C'},
    {0x2F, "V", "KeyV", 'v', 'V'},
    {0x30, "B", "KeyB", 'b', 'B'},
    {0x31, "N", "KeyN", 'n', 'N'},
    {0x32, "M", "KeyM", 'm', 'M'},
    {0x33, "", "Comma", ',', '<'},
    {0x34, "", "Period", '.', '>'},
    {0x35, "", "Slash", '/', '?'},
    {0x36, "", "ShiftRight"},
    {0x37, "", "NumpadMultiply"},
    {0x38, "", "AltLeft"},
    {0x39, "", "Space", ' '},
    {0x3A, "", "CapsLock"},
    {0x3B, "", "F1"},
    {0x3C, "", "F2"},
    {0x3D, "", "F3"},
    {0x3E, "", "F4"},
    {0x3F, "", "F5"},
    {0x40, "", "F6"},
    {0x41, "", "F7"},
    {0x42, "", "F8"},
    {0x43, "", "F9"},
    {0x44, "", "F10"},
    {0x45, "", "NumLock"},
    {0x46, "", "ScrollLock"},
    {0x47, "", "Numpad7"},
    {0x48, "", "Numpad8"},
    {0x49, "", "Numpad9"},
    {0x4A, "", "NumpadSubtract"},
    {0x4B, "", "Numpad4"},
    {0x4C, "", "Numpad5"},
    {0x4D, "", "Numpad6"},
    {0x4E, "", "NumpadAdd"},
    {0x4F, "", "Numpad1"},
    {0x50, "", "Numpad2"},
    {0x51, "", "Numpad3"},
    {0x52, "", "Numpad0"},
    {0x53, "", "NumpadDecimal"},
    {0x56, "", "IntlBackslash"},
    {0x57, "", "F11"},
    {0x58, "", "F12"},
    {kExtended | 0x1C, "", "NumpadEnter"},
    {kExtended | 0x1D, "", "ControlRight"},
    {kExtended | 0x35, "", "NumpadDivide"},
    {kExtended | 0x38, "", "AltRight"},
    {kExtended | 0x47, "", "Home"},
    {kExtended | 0x48, "", "ArrowUp"},
    {kExtended | 0x49, "", "PageUp"},
    {kExtended | 0x4B, "", "ArrowLeft"},
    {kExtended | 0x4D, "", "ArrowRight"},
    {kExtended | 0x4F, "", "End"},
    {kExtended | 0x50, "", "ArrowDown"},
    {kExtended | 0x51, "", "PageDown"},
    {kExtended | 0x52, "", "Insert"},
    {kExtended | 0x53, "", "Delete"},
    {kExtended | 0x5B, "", "MetaLeft"},
    {kExtended | 0x5C, "", "MetaRight"},
    {kExtended | 0x5D, "", "ContextMenu"},
};

// The key the browser calls `event` (KeyboardEvent.code); -1 for none.
constexpr int forEvent(std::string_view event) {
    for (const Key& k : kKeys)
        if (k.event == event) return k.code;
    return -1;
}

// The key that has a name of the table (no E0h ones), by its name.
constexpr int named(std::string_view name) {
    for (const Key& k : kKeys)
        if (!k.name.empty() && k.name == name) return k.code;
    return -1;
}

inline constexpr std::uint8_t kEsc = named("Esc");
inline constexpr std::uint8_t kBackspace = forEvent("Backspace");
inline constexpr std::uint8_t kTab = forEvent("Tab");
inline constexpr std::uint8_t kEnter = forEvent("Enter");
inline constexpr std::uint8_t kSpace = forEvent("Space");

namespace detail {

inline constexpr std::array<std::uint8_t, 128> kUsKeys = [] {
    std::array<std::uint8_t, 128> keys{};
    for (const Key& k : kKeys) {
        if (k.plain) keys[static_cast<unsigned char>(k.plain)] = static_cast<std::uint8_t>(k.code);
        if (k.shifted) keys[static_cast<unsigned char>(k.shifted)] = static_cast<std::uint8_t>(k.code);
    }
    return keys;
}();

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `typed` spells `name` as it is, all in small letters or all in capitals.
constexpr bool spells(std::string_view typed, std::string_view name) {
    if (typed.size() != name.size()) return false;
    bool same = true, small = true, capitals = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        same = same && typed[i] == name[i];
        small = small && typed[i] == lower(name[i]);
        capitals = capitals && typed[i] == upper(name[i]);
    }
    return same || small || capitals;
}

constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace detail

// The key that carries the printable ASCII character `c` on the US layout,
// shifted or not; 0 for any other character.
constexpr std::uint8_t usKey(char32_t c) { return c < detail::kUsKeys.size() ? detail::kUsKeys[c] : 0; }

// A byte as 0xNN: "0x" and one or more hexadecimal digits of either case (so
// leading zeros too), at most FFh; -1 for anything else.
constexpr int hexByte(std::string_view text) {
    if (text.size() < 3 || text.substr(0, 2) != "0x") return -1;
    int value = 0;
    for (const char c : text.substr(2)) {
        const int d = detail::hexDigit(c);
        if (d < 0) return -1;
        value = value * 16 + d;
        if (value > 0xFF) return -1;
    }
    return value;
}

// What --key makes of a key name: the make code, or -1 when it refuses the
// name. A name of the table is taken as written, all in small letters or all
// in capitals (Esc, esc, ESC; A, a); 0xNN is a raw make code.
struct NameLookup {
    int code = -1;
    bool raw = false;  // the 0xNN form, refused or not
};
constexpr NameLookup lookUpName(std::string_view typed) {
    if (typed.size() > 2 && typed.substr(0, 2) == "0x") return {hexByte(typed), true};
    for (const Key& k : kKeys)
        if (!k.name.empty() && detail::spells(typed, k.name)) return {k.code};
    return {};
}

// The name of a make code (the first spelling --key takes); "" for none.
constexpr std::string_view nameOf(int code) {
    for (const Key& k : kKeys)
        if (k.code == code) return k.name;
    return {};
}

// What the browser module exports: the make code --key gives `name` (-1
// where --key refuses it), and the key of a KeyboardEvent.code (-1 for none).
constexpr int keyCode(const char* name) { return name ? lookUpName(name).code : -1; }
constexpr int keyForEventCode(const char* event) { return event ? forEvent(event) : -1; }

}  // namespace platform::keys
