// The keys by which the check tells players apart: the names as the lookup
// compares them and the call sign as players tell it apart, and one quick
// look at a record's text fields that gives the hashes of both keys and
// which fields lack their terminator.
#pragma once

#include <cstdint>
#include <string>

#include "records/data_files.h"

namespace qsotrak {

// The name pair as the lookup compares it: each name cut to what its field
// holds (40 characters), ASCII letters folded, each followed by a zero.
std::string lookup_key(const PlayerRecord& r);

// The call sign as players tell it apart: ASCII letters folded.
std::string folded_call(const PlayerRecord& r);

// The text fields of a record, in the order of the bits of
// TextLook::unterminated.
constexpr const char* TEXT_FIELDS[] = {"first_name", "last_name", "display_first",
                                       "display_last", "call_sign"};

struct TextLook {
  unsigned unterminated;  // bit f: TEXT_FIELDS[f] has no terminator
  bool call_empty;
  uint32_t names_hash;  // key_hash of lookup_key's names, word by word
  uint32_t call_hash;   // and of folded_call
};

// The record's text fields, sixteen bytes at a time where the processor
// has the instructions (every x86-64 has): records with the same lookup_key
// have the same names_hash, those with the same folded_call the same
// call_hash.
TextLook look_at_texts(const PlayerRecord& r);

// The same look byte by byte, plainly, as processors without them take it.
TextLook look_at_texts_bytewise(const PlayerRecord& r);

}  // namespace qsotrak
