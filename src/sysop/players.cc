// The player list in its three forms, a row at a time.
#include "sysop/players.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "sysop/lockout.h"
#include "sysop/ranking.h"
#include "sysop/record_texts.h"

namespace qsotrak {

namespace {

// The rows are made in a string of their own, kept from row to row, and
// written out a row at a time.
void append_number(std::string& out, uint64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// printf's "%4d" for each of the counts, which are 0..800.
void append_counts(std::string& out, const CategoryCounts& counts) {
  char line[4 * CATEGORY_COUNT];
  std::memset(line, ' ', sizeof line);
  for (size_t c = 0; c < counts.size(); ++c) {
    char* digit = line + 4 * c + 3;
    for (int n = counts[c];; n /= 10) {
      *digit-- = static_cast<char>('0' + n % 10);
      if (n < 10) break;
    }
  }
  out.append(line, sizeof line);
}

// printf's "%-*s": the text, then blanks up to `width`.
void append_left(std::string& out, std::string_view text, size_t width) {
  out.append(text);
  if (text.size() < width) out.append(width - text.size(), ' ');
}

// Whether any byte of the text is one of the upper half, which UTF-8 writes
// otherwise than code page 437; most names have none.
bool has_upper_half(std::string_view text) {
  bool upper = false;
  for (char c : text) upper |= static_cast<uint8_t>(c) >= 0x80;
  return upper;
}

void append_utf8(std::string& out, std::string_view cp437) {
  if (!has_upper_half(cp437)) {
    out.append(cp437);
    return;
  }
  for (char c : cp437) append_cp437_as_utf8(out, static_cast<uint8_t>(c));
}

// The selection as the board shows it; a pair that is none of the
// seventeen, which the board opens as all bands and modes, with its bytes.
void append_selection(std::string& out, const PlayerRecord& r, const DoorConfig& config) {
  out += category_name(category_of_selection(r.band_select, r.mode_select), config.eighth_mode);
  if (is_board_selection(r.band_select, r.mode_select)) return;
  char bytes[16];
  std::snprintf(bytes, sizeof bytes, " (%02X %02X)", r.band_select, r.mode_select);
  out += bytes;
}

std::string selection_name(const PlayerRecord& r, const DoorConfig& config) {
  std::string name;
  append_selection(name, r, config);
  return name;
}

// A cell as spreadsheet programs read it, from a text in code page 437,
// in UTF-8. One with a comma, a quote or a line end is quoted. One that
// begins with =, +, - or @ (or a tab or CR) would be taken for a formula,
// which a name such as =HYPERLINK(...) must never be: it is quoted with a
// single quote put in front, which the programs show as text. These are
// all ASCII, the same bytes in code page 437 and in UTF-8.
void append_csv(std::string& out, std::string_view cp437) {
  const char start = cp437.empty() ? '\0' : cp437[0];
  const bool formula = start == '=' || start == '+' || start == '-' || start == '@' ||
                       start == '\t' || start == '\r';
  // One look at every byte: whether it is quoted, and whether it is plain
  // ASCII, which UTF-8 writes as it is.
  unsigned quoted = formula ? 1 : 0;
  unsigned upper = 0;
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    quoted |= static_cast<unsigned>(b == ',') | static_cast<unsigned>(b == '"') |
              static_cast<unsigned>(b == '\r') | static_cast<unsigned>(b == '\n');
    upper |= b >> 7;
  }
  if (quoted == 0 && upper == 0) {
    out.append(cp437);
    return;
  }
  if (quoted == 0) {
    append_utf8(out, cp437);
    return;
  }
  out += formula ? "\"'" : "\"";
  for (char c : cp437) {
    if (c == '"') out += '"';
    append_cp437_as_utf8(out, static_cast<uint8_t>(c));
  }
  out += '"';
}

// A text in code page 437 as a JSON string in UTF-8, escaped as
// nlohmann::json's dump escapes it: the quote, the backslash and the
// control codes below 32, those with a short form by it.
void append_json(std::string& out, std::string_view cp437) {
  out += '"';
  bool plain = true;  // nothing to escape or convert, as in most names
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    plain &= b >= 0x20 && b < 0x80 && b != '"' && b != '\\';
  }
  if (plain) {
    out.append(cp437);
    out += '"';
    return;
  }
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
          out += escaped;
        } else {
          append_cp437_as_utf8(out, b);
        }
    }
  }
  out += '"';
}

constexpr size_t LINE_WIDTH = 80;
constexpr size_t COUNTS_INDENT = 6;

// A category's name in three letters or fewer: a band as its metres, a
// mode as its name's first letters.
std::string short_name(Category c, const DoorConfig& config) {
  const std::string name = category_name(c, config.eighth_mode);
  const size_t blank = name.find(' ');
  return blank == std::string::npos ? name.substr(0, 3) : name.substr(0, blank);
}

// `text` after `lead`, broken at blanks into lines of at most LINE_WIDTH
// columns, each line after the first indented as far as `lead`; a piece
// without a blank longer than a line is broken where the line ends.
std::vector<std::string> wrapped(const std::string& lead, const std::string& text) {
  const size_t room = LINE_WIDTH - lead.size();
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (true) {
    const std::string indent = lines.empty() ? lead : std::string(lead.size(), ' ');
    if (rest.size() <= room) {
      lines.push_back(indent + std::string(rest));
      return lines;
    }
    size_t cut = rest.rfind(' ', room);
    if (cut == std::string_view::npos || cut == 0) cut = room;
    lines.push_back(indent + std::string(rest.substr(0, cut)));
    rest.remove_prefix(cut);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
}

// A line of the table as a terminal shows it: every control byte a blank.
void append_shown_line(std::string& out, std::string_view line) {
  const size_t at = out.size();
  out.append(line);
  char* shown = out.data() + at;
  for (size_t i = 0; i < line.size(); ++i) {
    shown[i] = is_control_byte(static_cast<uint8_t>(shown[i])) ? ' ' : shown[i];
  }
  out += '\n';
}

// Whether the door refuses the player as locked out: a line of the list
// names him by the names the BBS gives, as sign-on reads it.
bool locked_out(const PlayerRecord& r, std::string_view lockout_list) {
  return !lockout_list.empty() &&
         list_names(lockout_list, list_name(text_of(r.first_name), text_of(r.last_name)));
}

}  // namespace

void players_text(const Snapshot& snapshot, std::string_view lockout_list, Output& out) {
  std::string header = formatted("%4s  %-30s  %-12s  %s\n", "#", "Name", "Call", "Selection");
  std::string counts_header = std::string(COUNTS_INDENT, ' ');
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    counts_header += formatted("%4.3s", short_name(c, snapshot.config).c_str());
  }
  append_shown_line(header, counts_header);
  out.write(header);

  std::string row;
  std::string first;  // the first line: record, names, call sign, selection
  std::string rest;   // what follows the names on it
  PlayerBlocks blocks(snapshot);
  for (std::span<const PlayerRecord> block; !(block = blocks.next()).empty();) {
    for (size_t b = 0; b < block.size(); ++b) {
      const PlayerRecord& r = block[b];
      const size_t i = blocks.first() + b;
      row.clear();
      rest.clear();
      append_left(rest, field_text(r.call_sign), 12);
      rest += "  ";
      append_selection(rest, r, snapshot.config);
      if (locked_out(r, lockout_list)) rest += "  locked out";

      // %4zu, then the names as the BBS gives them in 30 columns.
      first.clear();
      const size_t number_at = first.size();
      append_number(first, i);
      const size_t digits = first.size() - number_at;
      if (digits < 4) first.insert(number_at, 4 - digits, ' ');
      first += "  ";
      const size_t name_at = first.size();
      first += field_text(r.first_name);
      first += ' ';
      first += field_text(r.last_name);
      const size_t name_length = first.size() - name_at;
      if (name_length < 30) first.append(30 - name_length, ' ');
      first += "  ";
      first += rest;
      if (first.size() <= LINE_WIDTH) {
        append_shown_line(row, first);
      } else {
        const std::string lead = first.substr(0, name_at);
        for (const std::string& line : wrapped(lead, first.substr(name_at, name_length))) {
          append_shown_line(row, line);
        }
        append_shown_line(row, std::string(COUNTS_INDENT, ' ') + rest);
      }
      row.append(COUNTS_INDENT, ' ');
      append_counts(row, category_counts(r));
      row += '\n';
      out.write(row);
    }
  }
}

void players_csv(const Snapshot& snapshot, Output& out) {
  std::string row = "record,first_name,last_name,display_name,call_sign,selection";
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    row += ',';
    append_csv(row, category_name(c, snapshot.config.eighth_mode));
  }
  row += '\n';
  out.write(row);

  std::string display;
  PlayerBlocks blocks(snapshot);
  for (std::span<const PlayerRecord> block; !(block = blocks.next()).empty();) {
    for (size_t b = 0; b < block.size(); ++b) {
      const PlayerRecord& r = block[b];
      row.clear();
      append_number(row, blocks.first() + b);
      display.assign(field_text(r.display_first));
      display += ' ';
      display += field_text(r.display_last);
      for (std::string_view text : {field_text(r.first_name), field_text(r.last_name),
                                    std::string_view(display), field_text(r.call_sign)}) {
        row += ',';
        append_csv(row, text);
      }
      row += ',';
      append_csv(row, selection_name(r, snapshot.config));
      for (int count : category_counts(r)) {
        row += ',';
        append_number(row, static_cast<uint64_t>(count));
      }
      row += '\n';
      out.write(row);
    }
  }
}

void players_json(const Snapshot& snapshot, std::string_view lockout_list, Output& out) {
  // Laid out as dump(2) lays out {"categories": [...], "players": [...]}.
  std::string row = "{\n  \"categories\": [";
  for (Category c = 0; c < CATEGORY_COUNT; ++c) {
    row += c == 0 ? "\n    " : ",\n    ";
    append_json(row, category_name(c, snapshot.config.eighth_mode));
  }
  row += "\n  ],\n  \"players\": [";
  out.write(row);

  std::string display;
  bool any = false;
  PlayerBlocks blocks(snapshot);
  for (std::span<const PlayerRecord> block; !(block = blocks.next()).empty();) {
    for (size_t b = 0; b < block.size(); ++b) {
      const PlayerRecord& r = block[b];
      row.assign(any ? ",\n    {\n      \"record\": " : "\n    {\n      \"record\": ");
      any = true;
      append_number(row, blocks.first() + b);
      row += ",\n      \"first_name\": ";
      append_json(row, field_text(r.first_name));
      row += ",\n      \"last_name\": ";
      append_json(row, field_text(r.last_name));
      display.assign(field_text(r.display_first));
      display += ' ';
      display += field_text(r.display_last);
      row += ",\n      \"display_name\": ";
      append_json(row, display);
      row += ",\n      \"call_sign\": ";
      append_json(row, field_text(r.call_sign));
      row += ",\n      \"band_select\": ";
      append_number(row, r.band_select);
      row += ",\n      \"mode_select\": ";
      append_number(row, r.mode_select);
      row += ",\n      \"selection\": ";
      const Category selection = category_of_selection(r.band_select, r.mode_select);
      append_number(row, static_cast<uint64_t>(selection));
      row += ",\n      \"locked_out\": ";
      row += locked_out(r, lockout_list) ? "true" : "false";
      row += ",\n      \"counts\": [";
      const CategoryCounts counts = category_counts(r);
      for (Category c = 0; c < CATEGORY_COUNT; ++c) {
        row += c == 0 ? "\n        " : ",\n        ";
        append_number(row, static_cast<uint64_t>(counts[c]));
      }
      row += "\n      ]\n    }";
      out.write(row);
    }
  }
  out.write(any ? "\n  ]\n}\n" : "]\n}\n");
}

}  // namespace qsotrak
