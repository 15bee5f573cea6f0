// How to play, as the callers read it: the board's keys and what they do.
#include "sysop/howto.h"

#include <CLI/CLI.hpp>

#include "door/door_config.h"
#include "platform/cp437.h"
#include "platform/fixed_text.h"
#include "sysop/file_writes.h"

namespace qsotrak {

namespace {

// A line of the text: its kind and its words. In the words, {...} is a key
// the caller types, shown brighter in ANSI, and %M the eighth mode's name.
enum class Kind { title, heading, body };
// The words point at string literals, so copying a row copies no text. A body row with empty words
// is a blank line.
struct Line {
  Kind kind;
  const char* words;
};

// Its length, two characters, is written out again in with_mode, so both change together.
constexpr const char* EIGHTH_MODE = "%M";
// The name that the door's rules screen gives the eighth mode.
constexpr const char* UNNAMED_MODE = "SPECIAL";

// The row of modes has to stay last, for the note on an unnamed mode follows it. Body words may
// take 77 columns without their braces, since render puts two blanks before them and a line holds
// at most 79. The row of modes takes 65 before the name; a name of ten letters makes it 75, or 77
// with the indent.
constexpr Line BEFORE_MODES[] = {
    {Kind::title, "QSOTRAK: HOW TO PLAY THE WORKED ALL STATES COMPETITION"},
    {Kind::body, ""},
    {Kind::body, "Mark the US states you have worked on each of eight bands and in each of"},
    {Kind::body, "eight modes. Every band and every mode is a competition of its own: the"},
    {Kind::body, "first player to mark all 50 states in one of them wins it."},
    {Kind::body, ""},
    {Kind::heading, "Choose a band or a mode"},
    {Kind::body, "At the board's prompt type {B} and press {Enter} for the band menu, or {M}"},
    {Kind::body, "and {Enter} for the mode menu; then press one key, without Enter:"},
    {Kind::body, "  Bands: {1} 80 m  {2} 40 m  {3} 30 m  {4} 20 m  {5} 17 m  {6} 15 m  {7} 12 m  {8} 10 m"},
    {Kind::body, "         {9} All: every state you have worked, on any band or in any mode"},
    {Kind::body, "  Modes: {1} CW  {2} SSB  {3} Digital  {4} SSTV  {5} QRP  {6} YL  {7} OSCAR  {8} %M"},
};

// Kept apart because lines_for adds it only when no name is configured. Its nine blanks set it
// under the first key of the row above.
constexpr Line UNNAMED_MODE_NOTE = {
    Kind::body, "         (8 is a mode that the sysop chooses, such as RTTY)"};

// The examples of states are repeated in howto_test.cc, which looks them up with find_state, so a
// change here is made there too. A key's braces open and close in one row, since render starts
// each row in its own colour.
constexpr Line AFTER_MODES[] = {
    {Kind::body, "The board then shows that band or mode, and keeps your choice for your"},
    {Kind::body, "next visit. Nothing can be marked in All: choose a band or a mode first."},
    {Kind::body, ""},
    {Kind::heading, "Mark a state"},
    {Kind::body, "Type its postal code ({TX}) or the beginning of its name, three letters or"},
    {Kind::body, "more ({TEX}), and press {Enter}, in small or capital letters alike. Its name"},
    {Kind::body, "turns bright on the board, and your count goes up."},
    {Kind::body, "Two letters are always a postal code: {MA} is Massachusetts, {ME} Maine; {IO}"},
    {Kind::body, "is no state, {IOW} is Iowa. A longer beginning gives the first state, in"},
    {Kind::body, "alphabetical order, whose name begins with it: {NEW} is New Hampshire and"},
    {Kind::body, "{NEW Y} New York, {MIS} Mississippi and {MISSO} Missouri, {NORTH} North Carolina,"},
    {Kind::body, "{WEST} West Virginia. What names no state gives \"Not a valid State!\"."},
    {Kind::body, ""},
    {Kind::heading, "Clear a mark"},
    {Kind::body, "Type the same state again, in the same band or mode: its mark goes, and"},
    {Kind::body, "the board is drawn again without it. Your marks elsewhere stay."},
    {Kind::body, ""},
    {Kind::heading, "Win a band or a mode"},
    {Kind::body, "When you mark your 50th state in a band or a mode, the door asks \"Is this"},
    {Kind::body, "correct? (Y/n)\". {Y} or {Enter} says yes: you have won it. {N} takes that"},
    {Kind::body, "50th mark off again, for you to enter when you are sure. Your win is"},
    {Kind::body, "announced to every caller after you, and that band or mode starts again"},
    {Kind::body, "for everybody, you too, with contacts from the day of your win. All is"},
    {Kind::body, "never won: it only adds up the others."},
    {Kind::body, ""},
    {Kind::heading, "Leave"},
    {Kind::body, "Type {Q} and press {Enter}: your marks are saved, and the honor roll shows"},
    {Kind::body, "the leaders. A visit lasts at most 15 minutes. When your time runs out,"},
    {Kind::body, "after three minutes without a key, or when you hang up, the marks of that"},
    {Kind::body, "visit are not saved."},
};

// Each sequence starts with 0, which clears the earlier attributes; without it the brightness of
// KEY would carry over into WORDS.
constexpr const char* RESET = "\x1b[0m";
constexpr const char* TITLE = "\x1b[0;1;33m";    // bright yellow
constexpr const char* HEADING = "\x1b[0;1;37m";  // bright white
constexpr const char* WORDS = "\x1b[0;36m";      // cyan
constexpr const char* KEY = "\x1b[0;1;36m";      // bright cyan

// The lines of the text, with the eighth mode's name in place.
std::vector<Line> lines_for(bool named) {
  std::vector<Line> lines(std::begin(BEFORE_MODES), std::end(BEFORE_MODES));
  if (!named) lines.push_back(UNNAMED_MODE_NOTE);
  lines.insert(lines.end(), std::begin(AFTER_MODES), std::end(AFTER_MODES));
  return lines;
}

// Fills in the first marker, so "{8} %M" becomes "{8} RTTY"; words without a marker come back
// unchanged.
std::string with_mode(const char* words, const std::string& mode) {
  std::string text = words;
  const size_t at = text.find(EIGHTH_MODE);
  if (at != std::string::npos) text.replace(at, 2, mode);
  return text;
}

// The text in plain form (ansi false) or in colour.
std::string render(const std::string& eighth_mode, bool ansi) {
  const bool named = !eighth_mode.empty();
  // Control bytes in a configured name become blanks here, so they cannot break the row or change
  // its colour.
  const std::string mode = named ? shown_cp437(eighth_mode) : UNNAMED_MODE;
  std::string out = ansi ? std::string(RESET) + "\x1b[2J\x1b[H" : "";
  const char* end = ansi ? "\r\n" : "\n";
  for (const Line& line : lines_for(named)) {
    const std::string text = with_mode(line.words, mode);
    const char* colour = line.kind == Kind::title     ? TITLE
                         : line.kind == Kind::heading ? HEADING
                                                      : WORDS;
    if (ansi) out += colour;
    // The words stand in by two under their heading.
    if (line.kind == Kind::body && !text.empty()) out += "  ";
    // Braces in the words are markup and not put out: {TX} gives KEY, TX, WORDS in ANSI and just
    // TX in plain text. The closing brace goes back to WORDS whatever the row's kind, so keys
    // belong in body rows; a title would go on in cyan after one.
    for (char c : text) {
      if (c == '{' || c == '}') {
        if (ansi) out += c == '{' ? KEY : WORDS;
      } else {
        out += c;
      }
    }
    out += end;
  }
  if (ansi) out += RESET;
  return out;
}

// QSOTRAK.CFG's name of the eighth mode, or "" without a configuration.
std::string configured_eighth_mode() {
  // Set back to the defaults first, so that nothing from an earlier read shows through. Any result
  // but ConfigRead::read gives the empty name, which render turns into SPECIAL and the note.
  door_config = DoorConfig{};
  if (read_door_config() != ConfigRead::read) return "";
  return std::string(field_text(door_config.eighth_mode));
}

}  // namespace

std::string howto_text(const std::string& eighth_mode) { return render(eighth_mode, false); }

std::string howto_ansi(const std::string& eighth_mode) { return render(eighth_mode, true); }

// The options are bound to the fields of `request` and filled in when the command line is parsed,
// so `request` has to outlive that parse. An option not given leaves its field's default.
CLI::App* add_howto_command(CLI::App& app, HowtoRequest& request) {
  CLI::App* howto = app.add_subcommand(
      "howto", "how to play, for the callers: a bulletin in ANSI or plain text");
  // Other words are refused during the parse, which lets run_howto take whatever is not "ansi" as
  // text.
  howto->add_option("--format", request.format, "ansi or text (the default)")
      ->check(CLI::IsMember({"ansi", "text"}));
  howto->add_option("-o,--output", request.output,
                    "write to FILE, replacing it in one step, instead of the standard output\n"
                    "(-o - is the standard output)")
      ->type_name("FILE");
  return howto;
}

void run_howto(const HowtoRequest& request) {
  const std::string mode = configured_eighth_mode();
  Output out(request.output);
  out.write(request.format == "ansi" ? howto_ansi(mode) : howto_text(mode));
  // Without this call the output file would not be put in place: an unfinished one is taken away.
  out.finish();
}

}  // namespace qsotrak
