// The worksheet in the format its file's name asks for: the JSON that the
// page and the grading read, Moodle XML and GIFT for a quiz's question bank,
// and an HTML sheet to print. The last three are in one language; the JSON
// carries both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "teaching/worksheet.h"

namespace teaching {

enum class SheetFormat : std::uint8_t { json, moodleXml, gift, html };

struct SheetFormatName {
    const char* ending;  // of the file's name, compared without regard to case
    SheetFormat format;
    const char* what;
};
inline constexpr SheetFormatName kSheetFormats[] = {
    {".json", SheetFormat::json, "JSON"},
    {".xml", SheetFormat::moodleXml, "Moodle XML"},
    {".gift", SheetFormat::gift, "GIFT"},
    {".html", SheetFormat::html, "a sheet to print"},
};

// The format a file's name ends in; none for another ending.
std::optional<SheetFormat> sheetFormat(std::string_view path);
// ".json (JSON), .xml (Moodle XML), ... or .html (...)", for a refusal.
std::string sheetFormatList();

struct Sheet {
    std::uint64_t seed;
    std::string id;       // the question set's, or empty
    std::string student;  // --student's name, or empty
    Lang lang;            // the language of every format but JSON
    zolt::Constants constants = zolt::kAsWritten;  // a variant's, named in the JSON
};

// The worksheet with its answers in the format.
std::string sheetText(SheetFormat format, const Sheet& sheet, const std::vector<Question>& questions);

}  // namespace teaching
