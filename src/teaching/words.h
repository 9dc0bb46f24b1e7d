// Small helpers for the teaching texts, which are written in Russian and in
// English side by side: a count with its noun in the form the number needs.
#pragma once

#include <string>

namespace teaching::words {

// The Russian form for n: `one` for 1, 21, 31...; `few` for 2-4, 22-24...;
// `many` for 0, 5-20, 25-30... ("1 элемент", "3 элемента", "12 элементов").
inline const char* ruForm(long long n, const char* one, const char* few, const char* many) {
    const long long a = n < 0 ? -n : n;
    const long long tens = a % 100, units = a % 10;
    if (tens >= 11 && tens <= 14) return many;
    if (units == 1) return one;
    if (units >= 2 && units <= 4) return few;
    return many;
}
inline std::string ru(long long n, const char* one, const char* few, const char* many) {
    return std::to_string(n) + " " + ruForm(n, one, few, many);
}
// The English count: "1 key", "2 keys", "0 keys".
inline std::string en(long long n, const char* one, const char* other) {
    return std::to_string(n) + " " + (n == 1 || n == -1 ? one : other);
}

}  // namespace teaching::words
