#pragma once

// A member tag of a compound fiscal tag and how its attribute's text becomes its value.

struct member_tag {
  const char* attribute;
  int tag;
  // text: as it stands; integer and date_time: only when not empty; base64: decoded to text;
  // plain: a text that is not decoded where its neighbours are.
  enum class kind { text, integer, date_time, base64, plain } type;
};

// The industry attribute's members, of the receipt (tag 1261) and of a position (tag 1260).
inline constexpr member_tag industry_members[] = {
    {"IdentifierFOIV", 1262, member_tag::kind::text},
    {"DocumentDate", 1263, member_tag::kind::text},
    {"DocumentNumber", 1264, member_tag::kind::text},
    {"AttributeValue", 1265, member_tag::kind::text},
};
