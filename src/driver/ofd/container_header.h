#pragma once

// The fixed 30-byte header in front of every container that the register's fiscal storage (FN)
// exchanges with the OFD, the marking server (OISM) and the key server (OKP). The relay never
// builds a body: it keeps one header per server kind, filled with the register's FN number and
// the protocol version, and asks it whether the bytes a server sent so far form one complete
// container of this register.
//
// Wire layout: signature (4, big-endian), version S (2, big-endian), version P (2, big-endian),
// the FN number (16 characters in the register's main code page), the body length (2,
// little-endian), flags (2, little-endian, 0x0014 when written), a trailer (2, little-endian, 0)
// and then exactly that many body bytes.

#include <QString>
#include <cstdint>
#include <vector>

namespace ts::ecr::fn_core {

class base_header {
 public:
  base_header(std::uint32_t signature, std::uint16_t version_s);
  virtual ~base_header() = default;

  virtual void set_container_length(std::uint16_t n);
  virtual void set_version_p(std::uint8_t v);
  virtual void set_fn_number(const QString& text);
  // The 30-byte header (more or fewer when the FN number is not 16 characters long).
  virtual std::vector<std::uint8_t> serialize() const;
  // The body when data is exactly one container of this kind and FN number (complete true);
  // otherwise an empty vector and complete false. Fewer body bytes than the header announces
  // mean more is to come; more mean the data is not one container.
  virtual std::vector<std::uint8_t> parse(const std::vector<std::uint8_t>& data, bool& complete) const;

  std::uint16_t header_size() const { return header_size_; }
  std::uint32_t signature() const { return signature_; }
  std::uint16_t version_s() const { return version_s_; }
  std::uint16_t version_p() const { return version_p_; }
  const QString& fn_number() const { return fn_number_; }
  std::uint16_t container_length() const { return container_length_; }

 protected:
  void store_version_p(std::uint16_t v) { version_p_ = v; }

 private:
  std::uint16_t header_size_ = 30;
  std::uint32_t signature_;
  std::uint16_t version_s_;
  std::uint16_t version_p_ = 0;
  QString fn_number_;
  std::uint16_t container_length_ = 0;
  std::uint16_t flags_ = 0x0014;
  std::uint16_t trailer_ = 0;
};

// Containers of the OFD. Version P follows the FFD version code: 1 gives 0x0105, 3 gives 0x0110,
// 4 gives 0x0120, any other code 0; it is 0 until the code is given.
class ofd_header final : public base_header {
 public:
  ofd_header();
  void set_version_p(std::uint8_t v) override;
};

// Containers of the marking server; the relay gives them version P 1.
class oism_header final : public base_header {
 public:
  oism_header();
};

// Containers of the key server; the relay gives them version P 1.
class okp_header final : public base_header {
 public:
  okp_header();
};

}  // namespace ts::ecr::fn_core
