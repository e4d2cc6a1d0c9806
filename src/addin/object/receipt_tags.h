#pragma once

// A member tag of a compound fiscal tag and how its attribute's text becomes its value, and the
// payments of a receipt.

#include "libkvit.h"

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

// The receipt's customer (tag 1256), operational attribute (tag 1270) and correction basis
// (tag 1174).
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
    {"Date", 1178, member_tag::kind::date_time},
    {"Number", 1179, member_tag::kind::integer},
};

// The attributes of a receipt's Payments element, each with its payment type, in the order the
// payments are registered; no other attribute of the element is read.
struct payment_attribute {
  const char* attribute;
  int type;
};
inline constexpr payment_attribute payment_attributes[] = {
    {"Cash", LIBKVIT_PT_CASH},          {"ElectronicPayment", LIBKVIT_PT_ELECTRONICALLY},
    {"PrePayment", LIBKVIT_PT_PREPAID}, {"PostPayment", LIBKVIT_PT_CREDIT},
    {"Barter", LIBKVIT_PT_OTHER},
};
