// Values from outside the program (file names, environment variables,
// options) as the messages show them: no byte of such a value may act on the
// terminal that shows the message, whatever the locale says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace platform {

// `bytes` for a message on a terminal whose locale is UTF-8 or not. C0
// controls and DEL become caret forms (^[ for ESC, ^? for DEL, ^@ for NUL);
// C1 controls become \xNN escapes, raw or UTF-8 encoded, in every locale; in
// a UTF-8 locale so does every byte that is not part of valid UTF-8. The rest
// is kept as it is, in the locale's own encoding.
std::string visibleText(std::string_view bytes, bool utf8Locale);

// A value from outside in a message: visibleText of at most kShownBytes of
// it (cut before a whole character), and "..." after a longer one, so that
// no input makes a message longer than a line or two.
inline constexpr std::size_t kShownBytes = 200;
std::string visibleValue(std::string_view value, bool utf8Locale);
// A value the user gave, quoted for a message in UTF-8, its controls made visible.
std::string quoted(std::string_view value);
// The same in the locale of LC_CTYPE.
std::string shownValue(const std::string& value);

bool isUtf8Codeset(const char* codeset);
// Whether the locale of LC_CTYPE is UTF-8.
bool utf8Locale();

// In a message of code page 866 bytes that ends with an argument code page
// 866 could not hold (and that therefore came as the user's own bytes): where
// that argument begins, the earliest tail of the message that the argument
// starts with. The message's size when it holds no such part.
std::size_t rawArgumentStart(std::string_view message, std::string_view rawArgument);

}  // namespace platform
