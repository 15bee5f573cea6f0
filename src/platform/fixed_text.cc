/*
 * Copies text into bounded fields and compares strings byte by byte, folding ASCII case.
 */
#include "platform/fixed_text.h"

namespace qsotrak {

void store_text(char* field, size_t width, const char* text) {
  if (width == 0) return;
  // Width 4 keeps "ABC" of "ABCDE", leaving the last byte for the NUL.
  const size_t n = strnlen(text, width - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

bool names_equal(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (ascii_upper(*a) != ascii_upper(*b)) return false;
  }
  // One string has ended, so equality needs both at NUL: "AB" and "ABC" differ.
  return *a == *b;
}

bool starts_with_folded(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text == '\0' || ascii_upper(*text) != ascii_upper(*prefix)) return false;
  }
  return true;
}

}  // namespace qsotrak
