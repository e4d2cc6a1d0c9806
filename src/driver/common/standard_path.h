#pragma once

#include <memory>
#include <string>

namespace ts {

class app_info_base;

// Qt settings scope of the component's folders: 0 per user, 1 system-wide.
class standard_path_scope_base {
 public:
  virtual ~standard_path_scope_base() = default;
  virtual int scope() const = 0;
};

// The settings folder and the logs folder of the running component (UTF-8, '/' separators).
class standard_path_base {
 public:
  virtual ~standard_path_base() = default;
  virtual std::string settings_dir() const = 0;
  virtual std::string logs_dir() const = 0;
};

// The folders of an INI-format Qt settings file of the application: the folder of the file
// (on Linux $XDG_CONFIG_HOME/<organisation> when that is absolute, else ~/.config/<organisation>) and its "logs"
// subfolder. The class keeps the name of the platform it was first written for.
class standard_path_windows final : public standard_path_base {
 public:
  standard_path_windows(const app_info_base& app_info, const standard_path_scope_base& scope);
  std::string settings_dir() const override;
  std::string logs_dir() const override;

 private:
  const app_info_base& app_info_;
  const standard_path_scope_base& scope_;
  std::string settings_dir_;
  std::string logs_dir_;
};

std::unique_ptr<standard_path_base> get_standard_path_component(const app_info_base& app_info,
                                                                const standard_path_scope_base& scope);

}  // namespace ts

namespace ts::driver {

class standard_path_scope final : public standard_path_scope_base {
 public:
  int scope() const override { return 0; }
};

std::unique_ptr<standard_path_scope_base> get_standard_path_scope_component();

}  // namespace ts::driver
