/*
 * Fills the choice lists of an xml::writer from JSON text and checks the XML it serializes: item
 * order, escaping, and what a refused list leaves behind. Each test starts with a fresh writer and
 * searches the whole document for literal fragments, so attribute order and spacing count as well
 * as content.
 */
#include "xml/settings_table.h"

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>

namespace {

TEST(addin_settings_table, choice_lists_take_key_and_description_of_each_object_in_order) {
  xml::writer writer;
  // A numeric key keeps its JSON text; a plain value is skipped; a missing member is empty.
  writer.set_choice_model(R"([{"key": 1, "description": "ЛИРАК-01Ф"}, "plain", {"description": "other"}])");
  // A second call adds to the Model list: its 93 is expected after the items of the first. With no
  // description the item closes itself.
  writer.set_choice_model(R"([{"key": "93"}])");
  writer.set_choice_ofdchannel(R"({"a": {"key": "2", "description": "Через драйвер & ОФД <auto> 'x' \"y\""}})");
  const std::string document = writer.serialize();
  EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings><Page", 0), 0u) << document;
  EXPECT_EQ(document.find('\n'), document.rfind('\n')) << "one line feed, after the declaration";
  EXPECT_NE(document.back(), '\n');
  EXPECT_NE(document.find("<Parameter Name=\"Model\" Caption=\"Модель\" TypeValue=\"Number\" DefaultValue=\"500\">"
                          "<ChoiceList><Item Value=\"1\">ЛИРАК-01Ф</Item><Item Value=\"\">other</Item>"
                          "<Item Value=\"93\"/></ChoiceList></Parameter>"),
            std::string::npos)
      << document;
  EXPECT_NE(document.find("<ChoiceList><Item Value=\"2\">Через драйвер &amp; ОФД &lt;auto&gt; &apos;x&apos; "
                          "&quot;y&quot;</Item></ChoiceList></Parameter></Group>"),
            std::string::npos)
      << document;
  EXPECT_EQ(writer.serialize(), document) << "serializing changes nothing";
}

TEST(addin_settings_table, a_list_that_is_no_json_throws_and_keeps_the_lists_filled_before) {
  xml::writer writer;
  writer.set_choice_port(R"([{"key": "0", "description": "COM"}])");
  EXPECT_THROW(writer.set_choice_baudrate("[{"), boost::property_tree::json_parser_error);
  // Empty text is refused too, not taken for an empty list.
  EXPECT_THROW(writer.set_choice_baudrate(""), boost::property_tree::json_parser_error);
  const std::string document = writer.serialize();
  EXPECT_NE(document.find("<Item Value=\"0\">COM</Item>"), std::string::npos);
  // A parameter with a list goes on with ">" right after DefaultValue, as Model does above.
  EXPECT_EQ(document.find("DefaultValue=\"115200\">"), std::string::npos) << "no list for BaudRate";
}

}  // namespace
