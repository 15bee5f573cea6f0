/*
 * Checks the mode table both as a whole and by chosen contacts. One test walks the rows that
 * adif_modes() spans and feeds each name back through find_adif_mode and mode_bit_of, so table and
 * lookups must agree with each other. That alone would accept a row that is missing or
 * consistently misfiled, so the other two tests compare against lists written out here: the
 * import-only names, and contacts with the bit expected of them.
 */
#include "logbook/adif_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qsotrak {
namespace {

// Written out as numbers, so that a category whose bit moves fails here. Each is a single,
// different bit, which leaves 0 free to mean no category.
constexpr ModeMask CW = 0x80, SSB = 0x40, DIGITAL = 0x20, SSTV = 0x10;

std::string lower(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// Every row of the table: found by its name in any case, as a MODE and as
// a SUBMODE alone; a submode under its MODE, which is a row of its own and
// marks the same category; one of the four mode categories.
TEST(AdifModesTest, EveryRowOfTheTableIsFoundAndMarksWhatItsModeMarks) {
  const std::span<const AdifMode> modes = adif_modes();
  // With an empty table the loop below would pass without checking anything.
  ASSERT_FALSE(modes.empty());
  for (size_t i = 0; i < modes.size(); ++i) {
    const AdifMode& m = modes[i];
    SCOPED_TRACE(std::string(m.name));
    if (i > 0) {
      // Strictly less covers order and uniqueness at once: in a sorted table equal names would be
      // neighbours.
      EXPECT_LT(modes[i - 1].name, m.name) << "each name once";
    }
    EXPECT_TRUE(m.bit == CW || m.bit == SSB || m.bit == DIGITAL || m.bit == SSTV);
    // Compares addresses: the lookup has to return the row inside the table itself, not an equal
    // copy.
    EXPECT_EQ(find_adif_mode(m.name), &m);
    EXPECT_EQ(find_adif_mode(lower(m.name)), &m);
    EXPECT_EQ(mode_bit_of(m.name, ""), m.bit);
    EXPECT_EQ(mode_bit_of("", lower(m.name)), m.bit);
    if (m.written == ModeWritten::mode) {
      EXPECT_TRUE(m.parent.empty());
      continue;
    }
    const AdifMode* parent = find_adif_mode(m.parent);
    // Stops the test here, since the next lines dereference the parent.
    ASSERT_NE(parent, nullptr) << m.parent;
    // Nesting is one level deep: a submode's parent is never itself a submode.
    EXPECT_EQ(parent->written, ModeWritten::mode);
    EXPECT_EQ(parent->bit, m.bit);
    EXPECT_EQ(mode_bit_of(m.parent, m.name), m.bit);
  }
}

// ADIF 3.1.6's import-only MODEs, as its Mode enumeration lists them: each
// a submode of the table that older logs write as their MODE.
TEST(AdifModesTest, TheImportOnlyModesAreTheSubmodesOlderLogsWriteAsMode) {
  const std::vector<std::string_view> import_only = {
      "AMTORFEC", "ASCI",   "C4FM",    "CHIP128",  "CHIP64",  "DOMINOF", "DSTAR",    "FMHELL",
      "FSK31",    "GTOR",   "HELL80",  "HFSK",     "JT4A",    "JT4B",    "JT4C",     "JT4D",
      "JT4E",     "JT4F",   "JT4G",    "JT65A",    "JT65B",   "JT65C",   "MFSK16",   "MFSK8",
      "PAC2",     "PAC3",   "PAX2",    "PCW",      "PSK10",   "PSK125",  "PSK31",    "PSK63",
      "PSK63F",   "PSKAM10", "PSKAM31", "PSKAM50", "PSKFEC31", "PSKHELL", "QPSK125", "QPSK31",
      "QPSK63",   "THRBX"};
  // The names listed are distinct, so an equal count and a successful lookup of each make the two
  // sets the same; an extra old_mode row shows only in the count.
  size_t old_modes = 0;
  for (const AdifMode& m : adif_modes()) old_modes += m.written == ModeWritten::old_mode ? 1 : 0;
  EXPECT_EQ(old_modes, import_only.size());
  for (std::string_view name : import_only) {
    const AdifMode* m = find_adif_mode(name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(m->written, ModeWritten::old_mode) << name;
  }
}

TEST(AdifModesTest, ContactsMarkTheModeCategoryOfTheirModeAndSubmode) {
  struct Case {
    const char* mode;
    const char* submode;
    ModeMask bit;
  };
  // FM with CW gives SSB because the known MODE wins, while NEWMODE with FT8 falls through to
  // DIGITAL. LSB and FT4 are not on the import-only list, yet decide when written as the MODE.
  const std::vector<Case> cases = {
      {"CW", "PCW", CW},           {"PCW", "", CW},
      {"SSB", "USB", SSB},         {"LSB", "", SSB},
      {"AM", "", SSB},             {"FM", "", SSB},
      {"DIGITALVOICE", "DSTAR", SSB}, {"DSTAR", "", SSB},
      {"C4FM", "", SSB},           {"DIGITALVOICE", "M17", SSB},
      {"SSTV", "", SSTV},          {"ATV", "", SSTV},
      {"FAX", "", SSTV},           {"JT65A", "", DIGITAL},
      {"JT65", "JT65B2", DIGITAL}, {"JT4G", "", DIGITAL},
      {"FSK", "SCAMP_FAST", DIGITAL}, {"MTONE", "SCAMP_OO_SLW", DIGITAL},
      {"MTONE", "", DIGITAL},      {"DYNAMIC", "VARA SATELLITE", DIGITAL},
      {"OLIVIA", "OLIVIA 16/1000", DIGITAL}, {"JT9", "JT9H FAST", DIGITAL},
      {"PSK", "8PSK1200F", DIGITAL}, {"MFSK", "FT4", DIGITAL},
      {"FT4", "", DIGITAL},        {" Rtty ", "", DIGITAL},
      {"NEWMODE", "FT8", DIGITAL}, {"FM", "CW", SSB},
      {"XMODE", "", 0},            {"A_VERY_LONG_MODE_NAME", "", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mode_bit_of(c.mode, c.submode), c.bit) << c.mode << " " << c.submode;
  }
}

}  // namespace
}  // namespace qsotrak
