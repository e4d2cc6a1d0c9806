/*
 * Runs a state machine over the incoming bytes: STX, two length bytes, id, unstuffed payload,
 * checksum. push() moves it on by one byte, finish() compares the checksum, and fail() drops what
 * was gathered and waits for the next STX.
 */
#include "link/frame_reader.h"

#include "link/frame_codec.h"

namespace ts {

void frame_reader::reset() {
  state_ = state::wait_stx;
  length_ = 0;
  id_ = 0;
  payload_.clear();
  crc_ = 0;
  escape_ = false;
  complete_ = false;
}

frame_reader::outcome frame_reader::fail(const char* text) {
  reset();
  error_ = text;
  return outcome::error;
}

frame_reader::outcome frame_reader::finish() {
  if (crc8(id_, payload_) != crc_) return fail("wrong crc");
  complete_ = true;
  return outcome::frame;
}

frame_reader::outcome frame_reader::push(std::uint8_t byte) {
  // The finished frame is cleared here and not in finish(), so the caller can read id() and
  // payload() between two pushes.
  if (complete_) reset();
  error_ = "";
  switch (state_) {
    case state::wait_stx:
      if (byte == frame::stx) state_ = state::length;
      return outcome::more;

    case state::length:
      if (!escape_) {
        length_ = byte;  // the whole byte, as the register's writer never sets the top bit
        escape_ = true;
        return outcome::more;
      }
      escape_ = false;
      // Low byte 44 and high byte 2 give 44 + 2 * 128 = 300. Even 255 + 255 * 128 = 32895 fits 16
      // bits, so the limit check sees the true sum.
      length_ = static_cast<std::uint16_t>(length_ + byte * 128u);
      if (length_ > frame::max_payload) return fail("length > 0x7E7F");
      state_ = state::id;
      return outcome::more;

    case state::id:
      if (byte > frame::last_request_id && byte != frame::async_id) return fail("id > 0xdf");
      id_ = byte;
      // An empty payload must skip its state: the size check there runs after a byte was added and
      // would not match 0.
      state_ = length_ == 0 ? state::crc : state::payload;
      return outcome::more;

    case state::payload:
      // Stuffing keeps STX out of payload and checksum, so one here means the frame was cut short
      // and a new one begins. It has been consumed, hence the length state next.
      if (byte == frame::stx) {
        reset();
        state_ = state::length;
        return outcome::more;
      }
      if (escape_) {
        escape_ = false;
        if (byte == frame::tesc)
          payload_.push_back(frame::esc);
        else if (byte == frame::tstx)
          payload_.push_back(frame::stx);
        else
          return fail("byte != TESC && !=TSTX");
      } else if (byte == frame::esc) {
        escape_ = true;
        return outcome::more;
      } else {
        payload_.push_back(byte);
      }
      if (payload_.size() == length_) {
        escape_ = false;
        state_ = state::crc;
      }
      return outcome::more;

    case state::crc:
      if (byte == frame::stx) {
        reset();
        state_ = state::length;
        return outcome::more;
      }
      if (escape_) {
        escape_ = false;
        if (byte == frame::tesc)
          crc_ = frame::esc;
        else if (byte == frame::tstx)
          crc_ = frame::stx;
        else
          return fail("byte != TESC && !=TSTX");
        return finish();
      }
      if (byte == frame::esc) {
        escape_ = true;
        return outcome::more;
      }
      crc_ = byte;
      return finish();
  }
  return outcome::more;
}

}  // namespace ts
