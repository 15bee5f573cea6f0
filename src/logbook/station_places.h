// Where the contacts of a log were made from, by their MY_STATE, MY_DXCC
// and MY_GRIDSQUARE. The award asks that all contacts be made from one
// place, or from places no two of which are more than 50 miles apart: the
// import warns when the contacts that count name more than one MY_STATE or
// MY_DXCC, or MY_GRIDSQUAREs more than 50 miles apart, and imports them all
// the same, for the sysop to judge.
//
// Two grid squares are as far apart as their centres, but a square and a
// smaller one within it (FN31 and FN31pr) are one place. A MY_GRIDSQUARE
// that is no Maidenhead locator of 2, 4, 6 or 8 characters is not looked at.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qsotrak {

enum class PlaceField : uint8_t { my_state, my_dxcc, my_gridsquare };
constexpr int PLACE_FIELDS = 3;

// The places of one contact, by PlaceField: 0 when the field is not given,
// else a place of the log's table.
struct PlaceIds {
  std::array<uint16_t, PLACE_FIELDS> id{};
};

struct PlaceCount {
  std::string name;  // MY_STATE in capitals, MY_DXCC as a number, a locator as FN31pr
  int64_t contacts = 0;
};

struct PlaceWarning {
  PlaceField field;
  std::vector<PlaceCount> places;  // the most contacts first
  int64_t elsewhere = 0;  // contacts from places beyond those the table keeps
  int miles = 0;          // MY_GRIDSQUARE: the greatest distance between two of them
};

// The field's name as ADIF spells it.
const char* place_field_name(PlaceField field);

// The distance in miles between two Maidenhead locators (0 when one lies
// within the other); negative when either is none.
double locator_miles(std::string_view a, std::string_view b);

class StationPlaces {
 public:
  // The places kept by name for each field; a log naming more gets the
  // others counted together.
  static constexpr size_t LIMIT = 250;

  // The places of a contact, entered in the table.
  PlaceIds add(std::string_view my_state, std::string_view my_dxcc, std::string_view my_gridsquare);
  // A contact that counts, at the places `add` gave it.
  void count(const PlaceIds& ids);
  // What the contacts counted so far call for, by field.
  std::vector<PlaceWarning> warnings() const;

 private:
  struct Field {
    std::map<std::string, uint16_t, std::less<>> ids;  // name to id
    std::vector<PlaceCount> places;                    // by id - 1
    int64_t elsewhere = 0;
  };
  uint16_t enter(PlaceField field, std::string name);
  std::array<Field, PLACE_FIELDS> fields_;
};

}  // namespace qsotrak
