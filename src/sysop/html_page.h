// What the sysop's web pages share: the door's texts as HTML, and the tile
// map of the 50 states with its style.
#pragma once

#include <array>
#include <string>

#include "records/data_files.h"

namespace qsotrak {

// A text of the door's files (code page 437) as UTF-8 HTML text or
// attribute value: the markup characters escaped, a control byte shown as
// a blank, as the door shows it.
std::string html_text(const std::string& cp437);

// The style of a figure holding a tile map and of its tiles; each page adds
// the look of its own marked tiles (.map span.CLASS).
inline constexpr const char* TILE_MAP_STYLE =
    R"(figure { margin: 0.5em 0; width: 26em; }
figcaption { font-size: 0.9em; margin-top: 0.3em; }
.map { display: grid; grid-template-columns: repeat(11, minmax(0, 1fr)); gap: 3px; }
.map span { display: flex; align-items: center; justify-content: center; aspect-ratio: 1;
            font-size: 0.75em; background: #ddd; color: #666; border-radius: 3px; }
)";

// The tile map (tile_map.h): one square for each state where its tile
// stands, titled with the state's name, those `marked` of class
// `mark_class`; `label` (HTML) says what it shows.
std::string tile_map_html(const std::array<bool, STATE_COUNT>& marked, const char* mark_class,
                          const std::string& label);

}  // namespace qsotrak
