#pragma once

// The table of connection settings that GetParameters hands to 1C: one page, two groups and
// eight parameters, five of them with choice lists that the driver supplies as JSON.

#include <boost/property_tree/ptree.hpp>
#include <string>
#include <utility>
#include <vector>

namespace xml {

class parameters {
 public:
  parameters(std::string name, std::string caption, std::string type, std::string defaultValue);

  // Appends the entries of a JSON array (or object) of {"key", "description"} objects; a
  // member that is a plain value is skipped. Throws the JSON reader's error for bad JSON.
  void parse(const std::string& json);
  // Adds the parameter's element, with its choice list when it has one, to `group`.
  void serialize(boost::property_tree::ptree& group) const;

 private:
  std::string name_;
  std::string caption_;
  std::string type_;
  std::string default_;
  std::vector<std::pair<std::string, std::string>> choices_;
};

class writer {
 public:
  writer();

  void set_choice_model(const std::string& json) { model_.parse(json); }
  void set_choice_port(const std::string& json) { port_.parse(json); }
  void set_choice_comfile(const std::string& json) { comfile_.parse(json); }
  void set_choice_baudrate(const std::string& json) { baudrate_.parse(json); }
  void set_choice_ofdchannel(const std::string& json) { ofdchannel_.parse(json); }

  // The whole document: the declaration, a line feed and the elements on one line.
  std::string serialize() const;

 private:
  parameters model_;
  parameters user_password_;
  parameters port_;
  parameters comfile_;
  parameters baudrate_;
  parameters ipaddress_;
  parameters ipport_;
  parameters ofdchannel_;
};

}  // namespace xml
