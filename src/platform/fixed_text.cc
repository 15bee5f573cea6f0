/*
 * Copies text into fixed-width fields and compares texts with ASCII case folded, the suffix test
 * reusing the equality loop.
 */
#include "platform/fixed_text.h"

namespace qsotrak {

void store_text(char* field, size_t width, const char* text) {
  // Without this, width - 1 would wrap to the largest size_t.
  if (width == 0) return;
  // Width 4 and "ABCDEF" give n = 3, leaving field[3] for the NUL.
  const size_t n = strnlen(text, width - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

bool ends_with_folded(std::string_view text, std::string_view suffix) {
  // The size test comes first, since a longer suffix would wrap the subtraction and make substr
  // throw.
  return text.size() >= suffix.size() &&
         equal_folded(text.substr(text.size() - suffix.size()), suffix);
}

bool starts_with_folded(const char* text, const char* prefix) {
  // An empty prefix matches any text.
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text == '\0' || ascii_upper(*text) != ascii_upper(*prefix)) return false;
  }
  return true;
}

}  // namespace qsotrak
