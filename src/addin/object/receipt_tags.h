#pragma once

// A member tag of a compound fiscal tag and how its attribute's text becomes its value.

struct member_tag {
  const char* attribute;
  int tag;
  // text: as it stands; integer and date_time: only when not empty; base64: decoded to text;
  // plain: a text that is not decoded where its neighbours are.
  enum class kind { text, integer, date_time, base64, plain } type;
};
