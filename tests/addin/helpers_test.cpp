// The helpers of the add-in's methods, its strict text conversions, the DeviceID check and the
// cashier-and-place block, on an add-in object in this process over the fake core.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "libkvit.h"
#include "object/lirak_tessel_dox.h"
#include "object_fixture.h"

namespace {

using dox = LirakTesselDOX;

// Takes calendar values and shifts them to what tm holds: years since 1900 and months from 0, so
// March 2024 becomes 124 and 2. The weekday, day of the year and daylight flag stay 0.
tm make_tm(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(addin_helpers, dates_are_written_and_read_in_one_form) {
  EXPECT_EQ(dox::tm_to_wstr(make_tm(1999, 12, 31, 23, 59, 59)), L"1999-12-31T23:59:59");
  // Single-digit months, days, hours, minutes and seconds are padded with a zero to keep the text
  // at a fixed width.
  EXPECT_EQ(dox::tm_to_wstr(make_tm(2024, 3, 5, 14, 7, 9)), L"2024-03-05T14:07:09");

  const tm read = dox::str_to_tm("2024-02-29T08:05:00");
  EXPECT_EQ(read.tm_year, 124);
  EXPECT_EQ(read.tm_mon, 1);
  EXPECT_EQ(read.tm_mday, 29);
  EXPECT_EQ(read.tm_hour, 8);
  EXPECT_EQ(read.tm_min, 5);
  EXPECT_EQ(read.tm_sec, 0);
  // The date is not normalised: 29 February 2024 was a Thursday, which would be 4 here, and the
  // day of the year would be 59. Code that needs these two fields has to work them out itself.
  EXPECT_EQ(read.tm_wday, 0);
  EXPECT_EQ(read.tm_yday, 0);
  EXPECT_EQ(read.tm_isdst, 0);
  // What the parser does not reach stays 0.
  const tm partial = dox::str_to_tm("2024-02-29");
  EXPECT_EQ(partial.tm_mday, 29);
  EXPECT_EQ(partial.tm_hour, 0);
  // An empty text raises no error; it leaves the year at 0, which in a tm stands for 1900.
  EXPECT_EQ(dox::str_to_tm("").tm_year, 0);
}

TEST(addin_helpers, ffd_versions_convert_between_codes_texts_and_document_numbers) {
  struct case_ {
    int code;
    const char* text;
    int document;
  };
  // The codes match exactly, not by range: 99, 101 and 121 lie next to known codes and still give
  // the text 0 and the document number 0.
  const case_ cases[] = {
      {100, "1.0", 1}, {105, "1.0.5", 2}, {110, "1.1", 3}, {120, "1.2", 4},
      {0, "0", 0},     {99, "0", 0},      {101, "0", 0},   {121, "0", 0},
  };
  for (const case_& c : cases) {
    EXPECT_EQ(dox::ffd_convert_version(c.code), c.text) << c.code;
    EXPECT_EQ(dox::param_version_convert_ffd(c.code), c.document) << c.code;
  }
  // The way back is just as exact. Neither a trailing space nor the spelling 1.05 is accepted, and
  // an unknown text gives 0 without an error.
  for (const auto& [text, code] : std::vector<std::pair<std::string, int>>{
           {"1.0", 100}, {"1.0.5", 105}, {"1.1", 110}, {"1.2", 120}, {"1.05", 0}, {"1.2 ", 0}, {"", 0}})
    EXPECT_EQ(dox::ffd_version_convert_str_to_int(text), code) << '"' << text << '"';
}

TEST(addin_helpers, texts_are_split_at_each_delimiter_and_quotes_replaced) {
  using pieces = std::vector<std::string>;
  // Neighbouring delimiters are not merged: three commas give four pieces, the third of them
  // empty. A delimiter at either end likewise leaves an empty piece there.
  EXPECT_EQ(dox::split_string("0,1,,2", ","), (pieces{"0", "1", "", "2"}));
  // The second argument is a set of characters, each of which splits on its own, and not one
  // delimiter two characters long.
  EXPECT_EQ(dox::split_string("a;b,c", ",;"), (pieces{"a", "b", "c"}));
  EXPECT_EQ(dox::split_string("x,", ","), (pieces{"x", ""}));
  EXPECT_EQ(dox::split_string(",x", ","), (pieces{"", "x"}));
  // An empty text gives no pieces at all, rather than one empty piece, so a caller cannot count on
  // a first element.
  EXPECT_EQ(dox::split_string("", ","), pieces{});
  EXPECT_EQ(dox::split_string("abc", ""), (pieces{"abc"}));

  // Double quotes are the only characters replaced. The ampersand and the apostrophes pass
  // through, so this is not full XML escaping.
  EXPECT_EQ(dox::replace_symbol(std::string("Рога & 'Копыта'")), "Рога & 'Копыта'");
  EXPECT_EQ(dox::replace_symbol(std::string("\"\"")), "&quot;&quot;");
  EXPECT_EQ(dox::replace_symbol(std::wstring(L"ООО \"Ромашка\"")), L"ООО &quot;Ромашка&quot;");
}

TEST(addin_helpers, a_receipt_line_is_wrapped_into_a_one_position_text_document_as_sent) {
  pugi::xml_document positions;
  // Loading decodes the entities, so the attribute holds plain characters and the wrapper has to
  // escape them again when it writes its text.
  ASSERT_TRUE(positions.load_string(R"(<Positions>
      <TextString Text="Итого &amp; &lt;скидка&gt; &quot;5%&quot; 'x'"/>
      <Barcode Type="QR" ValueBase64="aGk+PA=="/>
      <Other Text="y"/></Positions>)"));
  const pugi::xml_node text = positions.child("Positions").child("TextString");
  const std::string wrapped = dox::wrap_attribute_into_xmlstruct(text);
  // The apostrophes were sent as they are and come out as entities. The characters differ from the
  // source, but the value they stand for does not, as the second parse below shows.
  EXPECT_EQ(wrapped,
            "<Document><Positions><TextString Text=\"Итого &amp; &lt;скидка&gt; &quot;5%&quot; &apos;x&apos;\" "
            "PaperCutFlag=\"\" /></Positions></Document>");
  // The document reads back to the text that was sent.
  pugi::xml_document again;
  ASSERT_TRUE(again.load_string(wrapped.c_str()));
  EXPECT_STREQ(again.child("Document").child("Positions").child("TextString").attribute("Text").value(),
               text.attribute("Text").value());

  // A Barcode keeps both its type and its Base64 value, whose plus and equals signs need no
  // escaping. The empty PaperCutFlag is added here too.
  EXPECT_EQ(dox::wrap_attribute_into_xmlstruct(positions.child("Positions").child("Barcode")),
            "<Document><Positions><Barcode Type=\"QR\" ValueBase64=\"aGk+PA==\" PaperCutFlag=\"\" "
            "/></Positions></Document>");
  EXPECT_EQ(dox::wrap_attribute_into_xmlstruct(positions.child("Positions").child("Other")),
            "<Document><Positions>\" PaperCutFlag=\"\" /></Positions></Document>");
}

TEST(addin_text_conversions, are_strict_and_keep_every_character) {
  // The emoji lies outside the basic plane: two UTF-16 units, a surrogate pair, against four bytes
  // in UTF-8. Treating each unit as a character of its own would break it.
  EXPECT_EQ(Component::toUTF8String(u"Чек \U0001F600"), "Чек \U0001F600");
  EXPECT_EQ(Component::toUTF16String("Чек \U0001F600"), u"Чек \U0001F600");
  EXPECT_EQ(Component::toUTF16String("\xEF\xBB\xBFx"), u"\uFEFFx") << "a byte-order mark is a character";
  EXPECT_EQ(Component::toUTF16String(""), u"");
  // Three ways to break a pair: a high surrogate at the end, a low one without its high one, and a
  // high one followed by an ordinary letter.
  for (const std::u16string& bad :
       {std::u16string(u"\xD800"), std::u16string(u"a\xDC00"), std::u16string(u"\xD800x")}) {
    try {
      Component::toUTF8String(bad);
      // Without this line a conversion that throws nothing would pass the test unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const std::range_error& e) {
      // The message tells the direction: to_bytes when UTF-8 is written, from_bytes when it is
      // read.
      EXPECT_STREQ(e.what(), "wstring_convert::to_bytes");
    }
  }
  // In order: a lead byte with nothing after it, a stray continuation byte, an overlong form of
  // the slash, an encoded surrogate, and U+110000, one past the last code point.
  for (const std::string bad : {"\xC3", "a\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    try {
      Component::toUTF16String(bad);
      ADD_FAILURE() << "no error";
    } catch (const std::range_error& e) {
      EXPECT_STREQ(e.what(), "wstring_convert::from_bytes");
    }
  }
}

using ts::test::addin_object_over_fake_core;

TEST_F(addin_object_over_fake_core, device_ids_up_to_the_connection_count_pass_with_a_driver_bound) {
  variant_value id;
  object.open(id);
  object.open(id);
  // The limits in the table below rest on a count of exactly 2, so the test stops here if it
  // differs.
  ASSERT_EQ(object.connectionCount(), 2);
  struct case_ {
    variant_value id;
    bool passes;
    const char* line;  // the check's log line, if any
  };
  // The text is read as a number the way stoi does it: a leading space is skipped and what follows
  // the digits is ignored, so 2x counts as 2. The value is held against the upper bound, which
  // lets 0 and -5 pass and refuses 3.
  const case_ cases[] = {
      {std::string("1"), true, nullptr},
      {std::string("2"), true, nullptr},
      {std::string(" 2"), true, nullptr},
      {std::string("2x"), true, nullptr},
      {std::string("0"), true, nullptr},
      {std::string("-5"), true, nullptr},
      {std::string("3"), false, "DeviceID больше кол-ва девайсов!"},
      {std::string(""), false, "DeviceID пустой!"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(std::get<std::string>(c.id));
    // The log size is taken before the check, so that a passing id can be shown to add no line and
    // a refused one exactly one.
    const std::size_t before = log().size();
    EXPECT_EQ(object.check_device_id(c.id), c.passes);
    const auto lines = log();
    if (c.line != nullptr) {
      ASSERT_EQ(lines.size(), before + 1);
      EXPECT_EQ(lines.back(), c.line);
    } else {
      EXPECT_EQ(lines.size(), before);
    }
  }
  const auto thrown = [&](const variant_value& id) -> std::string {
    try {
      object.check_device_id(id);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "nothing";
  };
  // Eleven digits exceed a 32-bit int, and x2 does not begin with a number. Both exceptions leave
  // the check, so a caller needs a guard of its own; the empty text above is caught earlier and
  // gives false.
  EXPECT_EQ(thrown(std::string("12345678901")), "stoi");
  EXPECT_EQ(thrown(std::string("x2")), "stoi");
  // A value that is not a text throws as well, instead of counting as a failed check.
  EXPECT_EQ(thrown(std::int32_t{1}), "Unexpected index");
  EXPECT_EQ(thrown(variant_value{}), "Unexpected index");

  // Close releases the one driver that every number shares.
  EXPECT_EQ(std::get<bool>(object.close(std::string("2"))), true);
  // Number 1 is still within the count, so it is the missing driver that refuses it, as the log
  // line shows.
  EXPECT_FALSE(object.check_device_id(std::string("1")));
  EXPECT_EQ(log().back(), "DeviceID: драйвер не подключен!");
}

TEST_F(addin_object_over_fake_core, the_cashier_and_the_place_are_set_from_the_first_child_of_input_parameters) {
  // Binds a driver without opening a connection, which is enough for the parameters to be set and
  // recorded.
  object.create_kvit();
  const std::string report = std::to_string(LIBKVIT_PARAM_REPORT_ELECTRONICALLY);
  struct case_ {
    const char* document;
    std::vector<std::string> calls;
  };
  // The name and the INN go in before the login, which takes them from the driver's parameters. An
  // attribute that is present but empty is still sent, as SaleAddress in the second case, while a
  // missing one sends nothing. The last parameter is the inverse of PrintRequired: false gives 1,
  // for an electronic receipt.
  const case_ cases[] = {
      {R"(<InputParameters><Parameters CashierName="Иванов И." CashierINN="500100732259" SaleAddress="Москва"
           SaleLocation="Касса 1" PrintRequired="false"/></InputParameters>)",
       {"libkvit_set_param_str(0x1001, 1021, \"Иванов И.\")", "libkvit_set_param_str(0x1001, 1203, \"500100732259\")",
        "libkvit_operator_login(0x1001)", "libkvit_set_param_str(0x1001, 1009, \"Москва\")",
        "libkvit_set_param_str(0x1001, 1187, \"Касса 1\")", "libkvit_set_param_bool(0x1001, " + report + ", 1)"}},
      // Without CashierName neither the INN nor the login is used; any first child is read.
      {R"(<InputParameters><Other CashierINN="500100732259" SaleAddress="" PrintRequired="true"/></InputParameters>)",
       {"libkvit_set_param_str(0x1001, 1009, \"\")", "libkvit_set_param_bool(0x1001, " + report + ", 0)"}},
      {R"(<Other><Parameters CashierName="Петров"/></Other>)", {}},
      // The first child element: a text before it is passed over.
      {R"(<InputParameters>text<Parameters SaleLocation="Касса 2"/></InputParameters>)",
       {"libkvit_set_param_str(0x1001, 1187, \"Касса 2\")"}},
      // PrintRequired="false" asks for no paper, in any letter case; other texts print.
      {R"(<InputParameters><Parameters PrintRequired="FALSE"/></InputParameters>)",
       {"libkvit_set_param_bool(0x1001, " + report + ", 1)"}},
      {R"(<InputParameters><Parameters PrintRequired="0"/></InputParameters>)",
       {"libkvit_set_param_bool(0x1001, " + report + ", 0)"}},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.document);
    // One object and one fake serve all cases, so the calls of a case are those recorded after
    // this count.
    const std::size_t before = parameters_set().size();
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(c.document));
    // The result is 0 even when nothing was set, as with the root element of another name.
    EXPECT_EQ(object.set_cashier_and_place(document), 0);
    const auto calls = parameters_set();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()), c.calls);
  }
  // The login's result is the block's.
  ASSERT_TRUE(fake.script("on libkvit_operator_login result -1"));
  pugi::xml_document cashier;
  ASSERT_TRUE(cashier.load_string(R"(<InputParameters><Parameters CashierName="Петров"/></InputParameters>)"));
  EXPECT_EQ(object.set_cashier_and_place(cashier), -1);
}

TEST_F(addin_object_over_fake_core, the_open_receipt_type_is_queried_and_parse_errors_are_logged) {
  object.create_kvit();
  // The query reports -1 but still puts out the receipt type 2, and the method returns that 2.
  ASSERT_TRUE(
      fake.script("on libkvit_query_data result -1 out " + std::to_string(LIBKVIT_PARAM_RECEIPT_TYPE) + " int 2"));
  EXPECT_EQ(object.receipt_type_request(), 2);
  EXPECT_EQ(fake.calls("libkvit_set_param_int").back(), "libkvit_set_param_int(0x1001, " +
                                                            std::to_string(LIBKVIT_PARAM_DATA_TYPE) + ", " +
                                                            std::to_string(LIBKVIT_DT_RECEIPT_STATE) + ")");

  pugi::xml_document document;
  // The text breaks off inside a tag, so the parse is certain to fail and leaves a description and
  // an offset to log.
  const std::string text = "<InputParameters><Parameters";
  const pugi::xml_parse_result result = document.load_string(text.c_str());
  ASSERT_FALSE(result);
  object.loggingParseErrors(text, document, result);
  const auto lines = log();
  ASSERT_GE(lines.size(), 3u);
  // Description and offset are taken from the parser's result rather than written out here, so the
  // test does not depend on the parser's wording.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"XML parsed with errors, attr value: []",
                                      std::string("Error description: ") + result.description(),
                                      "Error offset: " + std::to_string(result.offset)}));
}

}  // namespace
