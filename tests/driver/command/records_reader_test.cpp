// The records reader against canned register answers: the TLVs of a document and of a
// registration gathered as they come (until the FN says no more, whatever count it announced),
// the counter records split from their answers, the TLVs of a caller's value; and the answers
// that do not fit (short, overrunning, more TLVs than one command can ask for), which end the
// reading with the records before them kept.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "libkvit.h"
#include "params/param_string.h"
#include "tessel.pb.h"

namespace {

using ts::driver::command_type;
using ts::test::hex;
namespace err = ts::driver::error;

// Plays both sides of a reading. A test sets inputs and runs commands as a caller would, the
// outbox records the requests sent to the device, and answer() feeds back a canned reply for the
// pending one. The outcome is read from result() and the output parameters. Commands use up their
// inputs, so each helper sets what it needs before every run.
class records_reader_test : public ts::test::engine_fixture {
 protected:
  // Inputs that belong to one type, such as a document number, must be set before this call,
  // because the command runs inside it and may send its first request at once.
  void begin(int type, const std::string& id = "r") {
    set_string(LIBKVIT_PARAM_RECORDS_ID, id);
    set_int(LIBKVIT_PARAM_RECORDS_TYPE, static_cast<std::uint32_t>(type));
    run(command_type::BEGIN_READ_RECORDS);
  }
  // The string is built from iterators and not from a C string, so zero bytes inside a value are
  // kept.
  void set_bytes(int id, const std::vector<std::uint8_t>& bytes) {
    ts::protobuf::driver::param_bytearray_value m;
    m.set_id(id);
    m.set_value(std::string(bytes.begin(), bytes.end()));
    run(command_type::SET_PARAM_BYTEARRAY, m);
  }
  // The tag numbers and values of every record left, as "tag:value" texts.
  std::vector<std::string> tlv_records(const std::string& id = "r") {
    std::vector<std::string> found;
    // The reading's name is set again on each turn, since the command before has used it up.
    for (;;) {
      set_string(LIBKVIT_PARAM_RECORDS_ID, id);
      run(command_type::READ_NEXT_RECORD);
      // Any code other than ok ends the loop. The check after it then tells a proper end of the
      // records from a real error.
      if (result() != err::ok) break;
      const auto* tag = engine.params().output(LIBKVIT_PARAM_TAG_NUMBER);
      const auto* value = engine.params().output(LIBKVIT_PARAM_TAG_VALUE);
      // An empty value leaves nothing after the colon: tag 1008 of length 0 becomes "1008:".
      found.push_back(std::to_string(tag->to_int()) + ":" + ts::test::to_hex_text(value->to_bytearray()));
    }
    EXPECT_EQ(result(), err::no_more_data);
    return found;
  }
  // A missing output gives 0xFFFFFFFF, which no test here expects, so the comparison fails instead
  // of a null pointer being followed.
  std::uint64_t out_int(int id) const {
    const auto* p = engine.params().output(id);
    return p != nullptr ? p->to_int() : 0xFFFFFFFF;
  }
};

// Follows one document from the start request to the end of the list, checking each request before
// the next answer is given.
TEST_F(records_reader_test, a_documents_tlvs_are_gathered_until_the_fn_says_no_more) {
  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 7);
  begin(LIBKVIT_RT_FN_DOCUMENT_TLVS);
  // The document number follows the command bytes in 4 bytes, low byte first: 7 is 07 00 00 00.
  ASSERT_EQ(outbox.sent().back(), hex("A4 45 07 00 00 00"));
  // After the two leading bytes come the document's type, 3, and the announced number of TLVs, 2,
  // each in 2 bytes with the low one first.
  answer("00 00 03 00 02 00");
  EXPECT_EQ(out_int(LIBKVIT_PARAM_FN_DOCUMENT_TYPE), 3u);
  EXPECT_EQ(out_int(LIBKVIT_PARAM_COUNT), 2u);
  // A TLV is a 2-byte tag, a 2-byte length and the value, numbers low byte first: 06 04 is 0x0406
  // = 1030, 02 00 is two bytes, then 31 32.
  answer("00 00 06 04 02 00 31 32");
  answer("00 00 F0 03 00 00");
  // A third TLV beyond the two announced: the FN's end of the list decides.
  EXPECT_EQ(outbox.sent().back(), hex("A4 46"));
  answer("00 00 0D 04 01 00 33");
  EXPECT_EQ(outbox.sent().back(), hex("A4 46"));
  // This error from the FN is the normal end of the list, so the reading itself must finish with
  // ok.
  answer("55 DA 00", err::fn_no_more_data);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(tlv_records(), (std::vector<std::string>{"1030:31 32", "1008:", "1037:33"}));
}

TEST_F(records_reader_test, a_list_of_tlvs_longer_than_one_command_can_ask_for_ends_with_15) {
  // Each TLV takes a read and its pseudo-step of the command's 16-bit request numbers; the FN
  // never ends the list. The last read must not pass for the FN's end of it.
  set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 7);
  begin(LIBKVIT_RT_FN_DOCUMENT_TLVS);
  // FF FF announces 65535 TLVs, more than the request numbers of one command can cover.
  answer("00 00 03 00 FF FF");
  const std::vector<std::uint8_t> tlv = hex("00 00 06 04 01 00 31");
  std::size_t answered = 0;
  // At two request numbers a TLV, 16 bits run out after roughly 32,768 of them. The cap of 40000
  // lies above that and only keeps the test from looping forever if the reading never stops.
  while (outbox.awaiting() && answered < 40000) {
    engine.on_device_reply(err::ok, tlv);
    ++answered;
  }
  EXPECT_EQ(result(), err::unknown);
  // The stored set is looked at directly, which spares a READ_NEXT_RECORD command for each of its
  // many thousand records.
  const ts::driver::record_set* set = engine.records().find(QStringLiteral("r"));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->records.size(), answered) << "every TLV answered is kept";
}

// A malformed answer must end the reading with an error, send no further request and still leave
// the TLVs that came before it readable.
TEST_F(records_reader_test, answers_that_do_not_fit_end_the_reading_and_keep_the_records_before_them) {
  struct misfit {
    const char* name;
    int type;
    std::vector<std::string> answers;  // after the start answer
    const char* start;
    std::vector<std::string> kept;
  };
  // What misfits, in order: a length of 5 with one byte behind it, 2 bytes where a TLV header
  // needs 4, a document header without its count, and a registration TLV announcing 0x14 = 20
  // bytes with one there.
  const misfit cases[] = {
      {"a tlv running past its answer",
       LIBKVIT_RT_FN_DOCUMENT_TLVS,
       {"00 00 06 04 01 00 31", "00 00 06 04 05 00 31"},
       "00 00 03 00 05 00",
       {"1030:31"}},
      {"an answer shorter than a tlv header", LIBKVIT_RT_FN_DOCUMENT_TLVS, {"00 00 06 04"}, "00 00 03 00 05 00", {}},
      {"a short document header", LIBKVIT_RT_FN_DOCUMENT_TLVS, {}, "00 00 03 00", {}},
      {"a registration tlv past its answer",
       LIBKVIT_RT_FN_REGISTRATION_TLVS,
       {"00 00 0D 04 02 00 31 32", "00 00 0D 04 14 00 31"},
       "00 00",
       {"1037:31 32"}},
  };
  for (const misfit& c : cases) {
    SCOPED_TRACE(c.name);
    outbox.events.clear();
    // Both numbers are set for every case; the type of the reading decides which one is needed.
    set_int(LIBKVIT_PARAM_DOCUMENT_NUMBER, 1);
    set_int(LIBKVIT_PARAM_REGISTRATION_NUMBER, 2);
    begin(c.type);
    answer(c.start);
    for (const std::string& a : c.answers) answer(a);
    // The result has to be checked before tlv_records(), which runs commands of its own and
    // replaces it.
    EXPECT_EQ(result(), err::unknown);
    EXPECT_FALSE(outbox.awaiting()) << "nothing more is asked";
    EXPECT_EQ(tlv_records(), c.kept);
  }
}

// A registration's start answer carries no type or count, only the two leading bytes, and its TLVs
// are asked for with A4 47 where a document's use A4 46.
TEST_F(records_reader_test, a_registrations_tlvs_follow_its_start_by_number) {
  set_int(LIBKVIT_PARAM_REGISTRATION_NUMBER, 2);
  begin(LIBKVIT_RT_FN_REGISTRATION_TLVS);
  // The registration number is the single byte 02, the fourth of the request, which is why larger
  // numbers cannot be sent.
  ASSERT_EQ(outbox.sent().back(), hex("A4 44 00 02 FF FF"));
  answer("00 00");
  answer("00 00 0D 04 02 00 31 32");
  EXPECT_EQ(outbox.sent().back(), hex("A4 47"));
  answer("55 DA 00", err::fn_no_more_data);
  EXPECT_EQ(result(), err::ok);
  EXPECT_EQ(tlv_records(), std::vector<std::string>{"1037:31 32"});
}

// A registration's number and a counters' type take one byte: 255 is read, one past it is
// refused with 13 before anything is sent (cut to its low byte, 258 would read number 2).
TEST_F(records_reader_test, a_number_past_its_byte_is_refused_and_255_is_read) {
  struct row {
    const char* name;
    int type;
    int input;
    std::uint32_t value;
    const char* sent;  // nullptr: refused
  };
  const row rows[] = {
      {"registration 255", LIBKVIT_RT_FN_REGISTRATION_TLVS, LIBKVIT_PARAM_REGISTRATION_NUMBER, 255,
       "A4 44 00 FF FF FF"},
      {"registration 256", LIBKVIT_RT_FN_REGISTRATION_TLVS, LIBKVIT_PARAM_REGISTRATION_NUMBER, 256, nullptr},
      {"registration 258", LIBKVIT_RT_FN_REGISTRATION_TLVS, LIBKVIT_PARAM_REGISTRATION_NUMBER, 258, nullptr},
      {"sum counters of type 255", LIBKVIT_RT_FN_SUM_COUNTERS, LIBKVIT_PARAM_FN_COUNTERS_TYPE, 255, "A4 36 FF"},
      {"sum counters of type 256", LIBKVIT_RT_FN_SUM_COUNTERS, LIBKVIT_PARAM_FN_COUNTERS_TYPE, 256, nullptr},
      {"quantity counters of type 255", LIBKVIT_RT_FN_QUANTITY_COUNTERS, LIBKVIT_PARAM_FN_COUNTERS_TYPE, 255,
       "A4 37 FF"},
      {"quantity counters of type 256", LIBKVIT_RT_FN_QUANTITY_COUNTERS, LIBKVIT_PARAM_FN_COUNTERS_TYPE, 256, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Clearing the outbox makes front() and empty() speak of this row alone and not of requests
    // from earlier rows.
    outbox.events.clear();
    set_int(r.input, r.value);
    begin(r.type);
    if (r.sent == nullptr) {
      EXPECT_EQ(result(), err::invalid_param);
      EXPECT_TRUE(outbox.sent().empty());
    } else {
      ASSERT_FALSE(outbox.sent().empty());
      EXPECT_EQ(outbox.sent().front(), hex(r.sent));
      // The accepted request is still waiting for its answer. The timeout ends it, so that the
      // next row can start a reading of its own.
      engine.on_receive_timeout();
    }
  }
}

// The TLVs come from the caller's own input here, so nothing is sent to the device and the result
// is there as soon as the command returns.
TEST_F(records_reader_test, a_callers_value_is_split_into_its_tlvs_and_one_that_overruns_is_refused) {
  set_bytes(LIBKVIT_PARAM_TAG_VALUE, hex("06 04 02 00 31 32"));
  begin(LIBKVIT_RT_PARSE_COMPLEX_ATTR);
  EXPECT_EQ(result(), err::ok);
  EXPECT_TRUE(outbox.sent().empty());
  set_string(LIBKVIT_PARAM_RECORDS_ID, "r");
  run(command_type::READ_NEXT_RECORD);
  EXPECT_EQ(out_int(LIBKVIT_PARAM_TAG_NUMBER), 1030u);
  EXPECT_FALSE(engine.params().output(LIBKVIT_PARAM_TAG_NAME)->to_string().isEmpty());

  // The second TLV, 07 04 = 1031, announces 9 bytes and has one. In a caller's value that is a bad
  // parameter, whereas the same misfit in a device answer ends with `unknown`.
  set_bytes(LIBKVIT_PARAM_TAG_VALUE, hex("06 04 02 00 31 32 07 04 09 00 31"));
  begin(LIBKVIT_RT_PARSE_COMPLEX_ATTR);
  EXPECT_EQ(result(), err::invalid_param);
}

// Little-endian fields of a counters answer.
void le(std::string& out, std::uint64_t value, int size) {
  // Takes the bytes from the lowest up: a value of 300 in 2 bytes is 0x012C and appends "2C 01 ".
  // Each byte adds three characters, which the cut at the end of the next test relies on.
  for (int i = 0; i < size; ++i)
    out += ts::test::to_hex_text(std::vector<std::uint8_t>{static_cast<std::uint8_t>(value >> (8 * i))}) + " ";
}

TEST_F(records_reader_test, counter_answers_become_one_record_per_receipt_type) {
  // Quantities: shift 3, 10 receipts, 4/3/2/1 by type, 6 corrections, 1/2/0/3 by type.
  std::string quantities = "00 00 ";
  le(quantities, 3, 2);
  // Each number takes 4 bytes. The totals agree with their parts: 10 is 4 + 3 + 2 + 1, and 6 is 1
  // + 2 + 0 + 3.
  for (const int v : {10, 4, 3, 2, 1, 6, 1, 2, 0, 3}) le(quantities, static_cast<std::uint64_t>(v), 4);
  // Sums: shift 3, 10 receipts, per type count c and sum 100 * c with its eleven sums, then
  // the corrections.
  std::string sums = "00 00 ";
  le(sums, 3, 2);
  le(sums, 10, 4);
  for (const int c : {4, 3, 2, 1}) {
    le(sums, static_cast<std::uint64_t>(c), 4);
    // Sums take 6 bytes and count in hundredths, so 100 * c reads back as c and equals the number
    // of receipts.
    le(sums, static_cast<std::uint64_t>(100 * c), 6);
    // The eleven sums hold 0 to 10, so each value tells its place; the last one, 10, must read
    // back as 0.10.
    for (int i = 0; i < 11; ++i) le(sums, static_cast<std::uint64_t>(i), 6);
  }
  le(sums, 6, 4);
  for (const int c : {1, 2, 0, 3}) {
    le(sums, static_cast<std::uint64_t>(c), 4);
    le(sums, static_cast<std::uint64_t>(50 * c), 6);
  }

  struct counters_case {
    int type;
    std::string answer;
    const char* request;
  };
  const counters_case cases[] = {
      {LIBKVIT_RT_FN_QUANTITY_COUNTERS, quantities, "A4 37 01"},
      {LIBKVIT_RT_FN_SUM_COUNTERS, sums, "A4 36 01"},
  };
  for (const counters_case& c : cases) {
    SCOPED_TRACE(c.request);
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_FN_COUNTERS_TYPE, 1);
    begin(c.type);
    ASSERT_EQ(outbox.sent().back(), hex(c.request));
    answer(c.answer);
    ASSERT_EQ(result(), err::ok);
    // The totals have to be checked before the records are read, because each record puts its own
    // count into the same corrections output.
    EXPECT_EQ(out_int(LIBKVIT_PARAM_SHIFT_NUMBER), 3u);
    EXPECT_EQ(out_int(LIBKVIT_PARAM_CORRECTIONS_COUNT), 6u);
    std::vector<std::uint64_t> types, receipts, corrections;
    for (;;) {
      set_string(LIBKVIT_PARAM_RECORDS_ID, "r");
      run(command_type::READ_NEXT_RECORD);
      if (result() != err::ok) break;
      types.push_back(out_int(LIBKVIT_PARAM_RECEIPT_TYPE));
      receipts.push_back(out_int(LIBKVIT_PARAM_RECEIPTS_COUNT));
      corrections.push_back(out_int(LIBKVIT_PARAM_CORRECTIONS_COUNT));
      if (c.type == LIBKVIT_RT_FN_SUM_COUNTERS) {
        EXPECT_DOUBLE_EQ(engine.params().output(LIBKVIT_PARAM_RECEIPTS_SUM)->to_double(), receipts.back());
        EXPECT_DOUBLE_EQ(engine.params().output(LIBKVIT_PARAM_TAXES_SUM_VAT110)->to_double(), 0.10);
        // 50 * c hundredths is half of c, so three corrections must sum to 1.5.
        EXPECT_DOUBLE_EQ(engine.params().output(LIBKVIT_PARAM_CORRECTIONS_SUM)->to_double(), corrections.back() * 0.5);
      }
    }
    EXPECT_EQ(result(), err::no_more_data);
    // The four blocks of an answer stand for receipt types 1, 2, 4 and 5 in that order; numbering
    // them 1 to 4 would be wrong.
    EXPECT_EQ(types, (std::vector<std::uint64_t>{1, 2, 4, 5}));
    EXPECT_EQ(receipts, (std::vector<std::uint64_t>{4, 3, 2, 1}));
    EXPECT_EQ(corrections, (std::vector<std::uint64_t>{1, 2, 0, 3}));

    // One byte short: nothing to read.
    outbox.events.clear();
    set_int(LIBKVIT_PARAM_FN_COUNTERS_TYPE, 1);
    begin(c.type);
    // A byte is written as two digits and a space, so dropping three characters removes exactly
    // one byte.
    answer(c.answer.substr(0, c.answer.size() - 3));
    EXPECT_EQ(result(), err::unknown);
    set_string(LIBKVIT_PARAM_RECORDS_ID, "r");
    run(command_type::READ_NEXT_RECORD);
    // The reading exists under its name but is empty: not even the receipt types whose bytes did
    // arrive are kept.
    EXPECT_EQ(result(), err::no_more_data);
  }
}

// Covers the life of a reading's name: refused starts, a name made by the engine, reading without
// a name, and ending it.
TEST_F(records_reader_test, readings_are_named_and_an_unknown_name_or_type_is_refused) {
  begin(3);
  EXPECT_EQ(result(), err::not_supported);
  set_int(LIBKVIT_PARAM_RECORDS_TYPE, LIBKVIT_RT_FN_DOCUMENT_TLVS);
  run(command_type::BEGIN_READ_RECORDS);
  EXPECT_EQ(result(), err::no_required_param) << "no document number";
  // The refused command before has already used up the type, so the same call now fails for lack
  // of it. Inputs do not wait for a second try.
  run(command_type::BEGIN_READ_RECORDS);
  EXPECT_EQ(result(), err::no_required_param) << "no type";

  set_bytes(LIBKVIT_PARAM_TAG_VALUE, hex("06 04 01 00 31"));
  set_int(LIBKVIT_PARAM_RECORDS_TYPE, LIBKVIT_RT_PARSE_COMPLEX_ATTR);
  // No name is given, so the engine makes one and returns it as an output: 36 lower-case
  // characters, the length of a UUID with its four hyphens and no braces.
  run(command_type::BEGIN_READ_RECORDS);
  const QString fresh = engine.params().output(LIBKVIT_PARAM_RECORDS_ID)->to_string();
  EXPECT_EQ(fresh.size(), 36);
  EXPECT_EQ(fresh, fresh.toLower());
  run(command_type::READ_NEXT_RECORD);
  EXPECT_EQ(result(), err::ok) << "the fresh reading is the current one";

  set_string(LIBKVIT_PARAM_RECORDS_ID, "other");
  run(command_type::READ_NEXT_RECORD);
  EXPECT_EQ(result(), err::no_required_param);
  set_string(LIBKVIT_PARAM_RECORDS_ID, fresh.toStdString());
  run(command_type::END_READ_RECORDS);
  EXPECT_EQ(result(), err::ok);
  set_string(LIBKVIT_PARAM_RECORDS_ID, fresh.toStdString());
  run(command_type::END_READ_RECORDS);
  EXPECT_EQ(result(), err::no_required_param);
  // Once the current reading has ended there is none to fall back on, so a read without a name is
  // refused too.
  run(command_type::READ_NEXT_RECORD);
  EXPECT_EQ(result(), err::no_required_param);
}

// A document number past 32 bits would be cut to another document's: it is refused with 13, as
// the FN's document query refuses it, and nothing is asked.
TEST_F(records_reader_test, a_document_number_past_32_bits_is_refused_and_nothing_is_asked) {
  // Cut to 32 bits, 4294967298 would be document 2 and 8589934593 document 1. They are passed as
  // doubles, which hold both exactly.
  for (const double number : {4294967298.0, 8589934593.0}) {
    SCOPED_TRACE(number);
    // The outbox is not cleared here, so the count taken before the command shows whether it sent
    // anything.
    const std::size_t asked = outbox.sent().size();
    set_double(LIBKVIT_PARAM_DOCUMENT_NUMBER, number);
    begin(LIBKVIT_RT_FN_DOCUMENT_TLVS);
    EXPECT_EQ(result(), err::invalid_param);
    EXPECT_EQ(outbox.sent().size(), asked);
  }
  // The widest number that fits is asked for as it is.
  set_double(LIBKVIT_PARAM_DOCUMENT_NUMBER, 4294967295.0);
  // 4294967295 fills all four bytes, the upper edge of the accepted range.
  begin(LIBKVIT_RT_FN_DOCUMENT_TLVS);
  EXPECT_EQ(outbox.sent().back(), hex("A4 45 FF FF FF FF"));
}

// Stands in for the settings' own decoder: the raw value as text.
bool raw_text(std::uint16_t, ts::codec::byte_cursor& in, std::size_t length, ts::driver::parameter_store& outputs) {
  const std::uint8_t* bytes = in.consume(length);
  // The check comes before `bytes` is used, since a read past the end gives nothing valid to
  // decode.
  if (in.failed()) return false;
  outputs.set_output_string(LIBKVIT_PARAM_SETTING_VALUE,
                            QString::fromLatin1(reinterpret_cast<const char*>(bytes), static_cast<int>(length)));
  return true;
}

TEST_F(records_reader_test, settings_records_name_their_setting_and_keep_a_password_out_of_the_log) {
  // The decoder must be in place before the reading starts, as the answer's records are turned
  // into values through it.
  engine.records().set_setting_decoder(raw_text);
  ts::protobuf::read_records records;
  // A setting's number leads its record in 2 bytes, high byte first: 00 0B is 11 and 00 0D is 13.
  // The length 2 is given because the leading zero would otherwise end the string at once.
  records.add_data(std::string("\x00\x0B", 2) + "87654321");  // the access password
  records.add_data(std::string("\x00\x0D", 2) + "2");         // the receipt font
  begin(LIBKVIT_RT_SETTINGS);
  ASSERT_EQ(outbox.sent().back(), hex("12"));
  const std::string message = records.SerializeAsString();
  std::vector<std::uint8_t> reply(message.begin(), message.end());
  // The two leading bytes that every good answer in these tests carries go in front of the
  // serialized message.
  reply.insert(reply.begin(), {0x00, 0x00});
  engine.on_device_reply(err::ok, reply);
  ASSERT_EQ(result(), err::ok);

  ts::protobuf::driver::param_string_value ask;
  ask.set_id(LIBKVIT_PARAM_SETTING_VALUE);
  for (const std::uint64_t setting : {11u, 13u}) {
    set_string(LIBKVIT_PARAM_RECORDS_ID, "r");
    run(command_type::READ_NEXT_RECORD);
    ASSERT_EQ(result(), err::ok);
    EXPECT_EQ(out_int(LIBKVIT_PARAM_SETTING_ID), setting);
    EXPECT_FALSE(engine.params().output(LIBKVIT_PARAM_SETTING_NAME)->to_string().isEmpty());
    // Fetching the value is what writes it to the log, so this call produces the lines checked
    // below.
    run(command_type::GET_PARAM_STRING, ask);
  }
  for (const auto& line : logger.lines()) EXPECT_EQ(line.text.find("87654321"), std::string::npos) << line.text;
  // The mask has six stars although the password has eight characters, so the log does not give
  // away its length. The font, no secret, is logged as it is.
  EXPECT_EQ(logger.count("< LIBKVIT_PARAM_SETTING_VALUE (65651) = \"******\""), 1u);
  EXPECT_EQ(logger.count("< LIBKVIT_PARAM_SETTING_VALUE (65651) = \"2\""), 1u);

  // An answer that is no list of records.
  begin(LIBKVIT_RT_SETTINGS);
  // Each FF says that another byte of the number follows, so the field tag never ends and the
  // message cannot be parsed.
  answer("00 00 FF FF FF");
  EXPECT_EQ(result(), err::unknown);
}

}  // namespace
