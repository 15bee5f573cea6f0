// Texts in fixed-width fields, as the door's files and records hold them:
// NUL-terminated within the field, cut to fit, and never read past the
// field even when a damaged file left one without its terminator. Letters
// are compared and upper-cased as ASCII only; other bytes stay as they are.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace qsotrak {

// Stores `text` into a field of `width` bytes, cut to width - 1 characters
// and NUL-terminated. Bytes after the terminator are left as they were.
void store_text(char* field, size_t width, const char* text);
template <size_t N>
void store_text(char (&field)[N], const char* text) {
  store_text(field, N, text);
}

// The text held in a field: up to its terminator, or the whole field.
template <size_t N>
std::string_view field_text(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

// The length of that text, for a printf "%.*s".
template <size_t N>
int field_length(const char (&field)[N]) {
  return static_cast<int>(strnlen(field, N));
}

// The ASCII letter a-z as A-Z; every other byte as it is.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr int ascii_upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The case-insensitive comparison of texts, folding only the ASCII letters:
// whether `a` and `b` are equal, and whether `text` ends with `suffix`.
bool equal_folded(std::string_view a, std::string_view b);
bool ends_with_folded(std::string_view text, std::string_view suffix);
// equal_folded of two NUL-terminated texts.
inline bool names_equal(const char* a, const char* b) { return equal_folded(a, b); }
// Whether `text` begins with `prefix`, folding only the ASCII letters.
bool starts_with_folded(const char* text, const char* prefix);

}  // namespace qsotrak
