/*
 * Turns code page 437 text into escaped UTF-8 and draws the state map as a grid of spans. The map
 * code escapes nothing itself, so its label must already be HTML when it arrives.
 */
#include "sysop/html_page.h"

#include "platform/cp437.h"
#include "records/categories.h"
#include "sysop/tile_map.h"

namespace qsotrak {

std::string html_text(const std::string& cp437) {
  std::string out;
  for (char c : cp437_to_utf8(cp437)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Bytes of a multi-byte UTF-8 character are 0x80 or above. Where char is signed they are
        // negative, and without the cast they would pass as control bytes and become blanks.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string tile_map_html(const std::array<bool, STATE_COUNT>& marked, const char* mark_class,
                          const std::string& label) {
  std::string tiles;
  for (StateIndex s = 0; s < STATE_COUNT; ++s) {
    const TilePlace at = tile_place(s);
    tiles += std::string("<span") +
             (marked[s] ? std::string(" class=\"") + mark_class + "\"" : std::string()) +
             " style=\"grid-row: " + std::to_string(at.row) + "; grid-column: " +
             std::to_string(at.column) + "\" title=\"" + STATE_NAMES[s] + "\">" +
             STATE_CODES[s] + "</span>";
  }
  return "<div class=\"map\" role=\"img\" aria-label=\"" + label + "\">" + tiles + "</div>";
}

}  // namespace qsotrak
