/*
 * Builds an XML description of device settings as a Boost property tree and prints it. A parameter
 * holds its attributes and the choices parsed from JSON; the writer puts its parameters into two
 * groups, nests these in a page and prints the tree. Adding a child copies it, so a subtree has to
 * be complete before it is attached to its parent.
 */
#include "xml/settings_table.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <sstream>

namespace xml {

using boost::property_tree::ptree;

parameters::parameters(std::string name, std::string caption, std::string type, std::string defaultValue)
    : name_(std::move(name)), caption_(std::move(caption)), type_(std::move(type)), default_(std::move(defaultValue)) {}

void parameters::parse(const std::string& json) {
  std::istringstream in(json);
  ptree list;
  // The JSON is read whole before the loop, so bad JSON throws with choices_ unchanged.
  boost::property_tree::read_json(in, list);
  for (const auto& entry : list) {
    // An empty object or array has no children either and is skipped like a plain value.
    if (entry.second.empty()) continue;
    // Choices accumulate over calls, duplicates included; a missing member becomes an empty
    // string.
    choices_.emplace_back(entry.second.get<std::string>("key", ""), entry.second.get<std::string>("description", ""));
  }
}

void parameters::serialize(ptree& group) const {
  ptree element;
  const std::pair<const char*, const std::string*> attributes[] = {
      {"<xmlattr>.Name", &name_},
      {"<xmlattr>.Caption", &caption_},
      {"<xmlattr>.TypeValue", &type_},
      {"<xmlattr>.DefaultValue", &default_},
  };
  // An empty field gives no attribute at all rather than an empty one.
  for (const auto& [path, value] : attributes)
    if (!value->empty()) element.put(path, *value);
  if (!choices_.empty()) {
    ptree& list = element.add_child("ChoiceList", ptree());
    for (const auto& [value, description] : choices_) {
      // add() appends another Item, where put() would overwrite the first one.
      ptree& item = list.add("Item", description);
      item.put("<xmlattr>.Value", value);
    }
  }
  // add_child() keeps the parameters already in the group; put_child() would replace the previous
  // one.
  group.add_child("Parameter", element);
}

writer::writer()
    : model_("Model", "Модель", "Number", "500"),
      user_password_("UserPassword", "Пароль пользователя по умолчанию", "String", ""),
      port_("Port", "Канал связи", "Number", "0"),
      comfile_("ComFile", "Порт", "Number", "1"),
      baudrate_("BaudRate", "Скорость", "Number", "115200"),
      ipaddress_("IPAddress", "IP-адрес", "String", "192.168.1.10"),
      ipport_("IPPort", "IP-порт", "Number", "5005"),
      ofdchannel_("OfdChannel", "Канал ОФД", "Number", "2") {}

std::string writer::serialize() const {
  ptree device;
  for (const parameters* p : {&model_, &user_password_}) p->serialize(device);
  ptree connection;
  for (const parameters* p : {&port_, &comfile_, &baudrate_, &ipaddress_, &ipport_, &ofdchannel_})
    p->serialize(connection);
  device.put("<xmlattr>.Caption", "Устройство");
  connection.put("<xmlattr>.Caption", "Параметры подключения к ККТ");

  ptree page;
  page.put("<xmlattr>.Caption", "Параметры");
  page.add_child("Group", device);
  page.add_child("Group", connection);
  ptree root;
  root.add_child("Settings.Page", page);

  std::ostringstream out;
  // The encoding name only goes into the declaration and converts nothing, so the stored strings
  // must already be UTF-8.
  boost::property_tree::write_xml(out, root,
                                  boost::property_tree::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
  return out.str();
}

}  // namespace xml
