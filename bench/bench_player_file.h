// The player file the benchmarks work on: `players` records as a
// competition fills it, the same for every benchmark and every run.
#pragma once

#include <cstdio>
#include <random>
#include <vector>

#include "records/data_files.h"

namespace qsotrak {

// How the first names of a benchmark's player file begin.
enum class FirstNames {
  one_letter,  // FIRST0, FIRST1, ...: every name begins with F
  mixed,       // common first names, so that first letters are mixed as in life
};

// A player file of `players` records as a competition fills it: a third of
// the players idle, the rest with marks scattered over a few bands and
// modes.
inline void write_player_file(long players, FirstNames names = FirstNames::one_letter,
                              const char* file = PLAYER_FILE) {
  static const char* const COMMON[] = {"JAMES", "MARY",  "ROBERT", "PATRICIA", "JOHN",
                                       "LINDA", "DAVID", "SUSAN",  "WILLIAM",  "KAREN",
                                       "BOB",   "ANN",   "TOM",    "HELEN",    "GEORGE",
                                       "EMMA",  "CARL",  "OLIVIA", "NORMAN",   "IRIS"};
  std::mt19937 rng(12345);
  std::vector<PlayerRecord> block;
  FILE* f = std::fopen(file, "wb");
  for (long i = 0; i < players; ++i) {
    PlayerRecord r{};
    char first[32], last[32], call[32];
    if (names == FirstNames::mixed) {
      std::snprintf(first, sizeof first, "%s%ld", COMMON[i % 20], i);
    } else {
      std::snprintf(first, sizeof first, "FIRST%ld", i);
    }
    std::snprintf(last, sizeof last, "LAST%ld", i % 977);
    std::snprintf(call, sizeof call, "K%ldX%ld", i % 10, i);
    store_text(r.first_name, first);
    store_text(r.last_name, last);
    store_text(r.display_first, first);
    store_text(r.display_last, last);
    store_text(r.call_sign, call);
    if (i % 3 != 0) {
      const auto bands = static_cast<uint8_t>(rng());
      const auto modes = static_cast<uint8_t>(rng());
      for (int s = 0; s < STATE_COUNT; ++s) {
        if (rng() % 100 < 40) r.band_marks[s] = static_cast<uint8_t>(rng()) & bands;
        if (rng() % 100 < 20) r.mode_marks[s] = static_cast<uint8_t>(rng()) & modes;
      }
    }
    r.band_select = 0xFF;
    r.mode_select = 0xFF;
    block.push_back(r);
    if (block.size() == 4096 || i + 1 == players) {
      std::fwrite(block.data(), PLAYER_RECORD_SIZE, block.size(), f);
      block.clear();
    }
  }
  std::fclose(f);
}

}  // namespace qsotrak
