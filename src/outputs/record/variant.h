// A run's constants in words: the one table of their names (zolt-sim's
// --NAME, a link's NAME=, a challenge's "variant" fields), what each takes,
// its reader, and the text that names a variant in the figures, the trace,
// the worksheet and on the page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "state/constants.h"

namespace record {

struct ConstantName {
    const char* name;   // "pause"
    const char* value;  // the value's name in a help line ("MS")
    // How a value is written: a whole number, whole numbers separated by
    // commas (an array in JSON) or a word (a string in JSON).
    enum class Form : std::uint8_t { number, list, word } form;
};
std::span<const ConstantName> constantNames();
// What a value of `name` must be, to end "VALUE is not ..." or "--NAME
// takes ...": "a whole number of ms from 0 to 60000".
std::string takes(std::string_view name);
const ConstantName* constantNamed(std::string_view name);

// Sets the constant `name` from `text`; false, changing nothing, when the
// name is not one of the table's or the text is not what it takes.
bool setConstant(zolt::Constants& constants, std::string_view name, std::string_view text);

// The constants that differ from the program's, as the options and links
// write them: "pause=200 quanta=1,1,1,1"; empty for the program as written.
std::string variantText(const zolt::Constants& constants);
// The same as a JSON object, {"pause":200,"quanta":[1,1,1,1]}; numbers as
// numbers, the rule as its name.
std::string variantJson(const zolt::Constants& constants);

}  // namespace record
