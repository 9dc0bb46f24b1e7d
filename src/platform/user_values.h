// Values users give both programs in options and environment variables. The
// numbers among them have one grammar: decimal digits only (no sign, no
// space, no other base, no exponent), a decimal fraction where a quantity may
// have one, and a range that is checked, never clamped to.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::values {

// DIGITS, from `min` to `max`, every 64-bit value exactly; nullopt for
// anything else.
std::optional<std::uint64_t> whole(std::string_view text, std::uint64_t min, std::uint64_t max);
// Seconds: DIGITS or DIGITS.DIGITS, from 0 to `max`, as the nearest double;
// nullopt for anything else.
std::optional<double> seconds(std::string_view text, double max);

// An environment variable's value as given: set and not empty. An empty
// variable means the same as an unset one, for every variable.
inline bool given(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace platform::values
