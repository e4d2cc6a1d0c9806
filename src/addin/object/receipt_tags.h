#pragma once

// A member tag of a compound fiscal tag and how its attribute's text becomes its value, and the
// payments of a receipt.

#include <map>
#include <string>

#include "libkvit.h"

struct member_tag {
  const char* attribute;
  int tag;
  // text: as it stands; integer and date_time: only when not empty; base64: decoded to text;
  // plain: a text that is not decoded where its neighbours are; filled_text: a text, only when
  // not empty.
  enum class kind { text, integer, date_time, base64, plain, filled_text } type;
};

// The industry attribute's members, of the receipt (tag 1261) and of a position (tag 1260).
inline constexpr member_tag industry_members[] = {
    {"IdentifierFOIV", 1262, member_tag::kind::text},
    {"DocumentDate", 1263, member_tag::kind::text},
    {"DocumentNumber", 1264, member_tag::kind::text},
    {"AttributeValue", 1265, member_tag::kind::text},
};

// The receipt's customer (tag 1256), operational attribute (tag 1270) and correction basis
// (tag 1174). The basis's number is the text of the authority's order as 1C writes it ("007",
// "ПР-12/24"); 1C's empty Description and Number give no member.
inline constexpr member_tag customer_members[] = {
    {"Info", 1227, member_tag::kind::text},
    {"INN", 1228, member_tag::kind::text},
    {"DateOfBirth", 1243, member_tag::kind::text},
    {"Citizenship", 1244, member_tag::kind::text},
    {"DocumentTypeCode", 1245, member_tag::kind::integer},
    {"DocumentData", 1246, member_tag::kind::text},
    {"Address", 1254, member_tag::kind::text},
};
inline constexpr member_tag operational_members[] = {
    {"DateTime", 1273, member_tag::kind::date_time},
    {"OperationID", 1271, member_tag::kind::integer},
    {"OperationData", 1272, member_tag::kind::text},
};
inline constexpr member_tag correction_members[] = {
    {"Description", 1177, member_tag::kind::filled_text},
    {"Date", 1178, member_tag::kind::date_time},
    {"Number", 1179, member_tag::kind::filled_text},
};

// The bit of tag 1055 of a receipt's TaxationSystem text, -1 for a text that names none.
inline int taxation_system(const std::string& text) {
  static const std::map<std::string, int> systems = {
      {"0", LIBKVIT_TT_OSN},  {"1", LIBKVIT_TT_USN_INCOME}, {"2", LIBKVIT_TT_USN_INCOME_OUTCOME},
      {"3", LIBKVIT_TT_ENVD}, {"4", LIBKVIT_TT_ESN},        {"5", LIBKVIT_TT_PATENT},
  };
  const auto found = systems.find(text);
  return found != systems.end() ? found->second : -1;
}

// The attributes of a receipt's Payments element, each with its payment type, in the order the
// payments are registered; no other attribute of the element is read. Cash comes last, as in
// the JSON receipt: the register takes no non-cash payment beyond what is left to pay, and cash
// given first with change would leave the card nothing.
struct payment_attribute {
  const char* attribute;
  int type;
};
inline constexpr payment_attribute payment_attributes[] = {
    {"ElectronicPayment", LIBKVIT_PT_ELECTRONICALLY},
    {"PrePayment", LIBKVIT_PT_PREPAID},
    {"PostPayment", LIBKVIT_PT_CREDIT},
    {"Barter", LIBKVIT_PT_OTHER},
    {"Cash", LIBKVIT_PT_CASH},
};
