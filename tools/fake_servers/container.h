#pragma once

// The containers the register's fiscal storage exchanges with its servers, as the fake servers
// and the emulated register build and check them, written apart from the driver's own code: a
// 30-byte header (signature, version S and version P big-endian, the 16-character FN number,
// the body length, flags 0x0014 and a zero trailer little-endian) and the body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ts::fake_servers {

using bytes = std::vector<std::uint8_t>;

enum class container_kind { ofd, oism, okp };

inline constexpr std::size_t container_header_size = 30;
// The OFD's version P of FFD 1.2, the one the emulated register works by.
inline constexpr std::uint16_t ofd_version_p_ffd_1_2 = 0x0120;

struct container_format {
  std::uint32_t signature = 0;
  std::uint16_t version_s = 0;
  std::uint16_t version_p = 0;
};

// The header fields of a kind; version P of an OFD container as given.
container_format format_of(container_kind kind, std::uint16_t ofd_version_p = ofd_version_p_ffd_1_2);

bytes make_container(container_kind kind, const std::string& fn_number, const bytes& body,
                     std::uint16_t ofd_version_p = ofd_version_p_ffd_1_2);

inline constexpr std::uint16_t container_flags = 0x0014;

enum class container_check {
  incomplete,   // fewer bytes than the header announces (or than a header)
  complete,     // exactly one container of the kind and FN number
  wrong_kind,   // signature or versions of another kind
  wrong_fn,     // another FN number
  wrong_flags,  // flags other than 0x0014, or a trailer other than 0
  too_long,     // more bytes than one container
};

// Checks data against a kind and FN number, every field of its header; the body goes to
// `body` when complete.
container_check check_container(const bytes& data, container_kind kind, const std::string& fn_number,
                                bytes* body = nullptr, std::uint16_t ofd_version_p = ofd_version_p_ffd_1_2);

const char* check_name(container_check check);

// What is wrong with the header of data that is no complete container, field by field with
// the value found and the one expected ("flags 0x0000, not 0x0014"; "length 151, but 150 body
// bytes"); empty for a complete container, and for a header still to come or a body shorter than
// its length while more may come (`ended` false). Once the sender has ended, a body shorter
// than its length is wrong too.
std::string header_fault(const bytes& data, container_kind kind, const std::string& fn_number, bool ended,
                         std::uint16_t ofd_version_p = ofd_version_p_ffd_1_2);

// The body of an OFD container that carries a fiscal document, as the emulated FN writes it and
// the fake OFD reads it: one TLV (tag and length u16 LE) of the document's form, the FN's number
// of its type (1 a registration, 2 a shift opening, 3 a receipt ...), holding the document
// number (1040, u32 LE), the FN number (1041, 16 characters), the time (1012, u32 LE), the fiscal
// sign (1077, six bytes, the sign big-endian in the last four) and then the document's own TLVs.
// The OFD's ticket for it is one TLV of form 7 (the operator's confirmation) holding 1040, 1041,
// 1012 and the OFD's fiscal sign (1078, 18 bytes).
inline constexpr std::uint16_t ticket_form = 7;

struct document_reference {
  std::uint16_t form = 0;
  std::uint32_t number = 0;
  std::string fn_number;
};

bytes make_document_message(std::uint16_t form, std::uint32_t number, const std::string& fn_number, std::uint32_t time,
                            std::uint32_t fiscal_sign, const bytes& own_tlvs);
// The document a container body carries; nullopt for a body that is no document message.
std::optional<document_reference> read_document_message(const bytes& body);

bytes make_ticket(std::uint32_t number, const std::string& fn_number, std::uint32_t time);
// The document a ticket confirms (its form is `ticket_form`); nullopt for a body that is no ticket.
std::optional<document_reference> read_ticket(const bytes& body);

// A body of n bytes with a fixed pattern, so that a test can tell its bytes apart.
bytes pattern_body(std::size_t n, std::uint8_t seed = 0);

std::string to_hex(const bytes& data);

}  // namespace ts::fake_servers
