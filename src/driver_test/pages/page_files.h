#pragma once

// What the read-data and archive pages share: the driver's output parameters read for the
// archive conversions, the file dialogs they open, and saving a file whole.

#include <QByteArray>
#include <QString>
#include <QWidget>

#include "archive/value_text.h"
#include "wrapper/kvit.h"

namespace ts::driver_test::ui {

class kvit_params : public archive::param_source {
 public:
  explicit kvit_params(Protocol::Kvit::Kvit& kvit) : kvit_(kvit) {}
  int get_int(std::uint64_t id) override;
  double get_double(std::uint64_t id) override;
  QString get_string(std::uint64_t id) override;
  bool get_bool(std::uint64_t id) override;
  archive::bytes get_bytes(std::uint64_t id) override;
  std::int64_t get_time(std::uint64_t id) override;

 private:
  Protocol::Kvit::Kvit& kvit_;
};

// A save dialog "Сохранить в файл" in the home folder with the filter, the proposed name and
// the default suffix; the first chosen path, empty when cancelled.
QString ask_save_path(QWidget* parent, const QString& filter, const QString& proposed, const QString& suffix);
// The same with a title of its own.
QString ask_save_path(QWidget* parent, const QString& title, const QString& filter, const QString& proposed,
                      const QString& suffix);
// An open dialog "Открыть файл" in the home folder with the filter.
QString ask_open_path(QWidget* parent, const QString& filter);

// The data written in place of the file's content all at once, or the file left as it was
// (false): a save that fails half way must not leave half a file where the old one stood.
bool save_whole_file(const QString& path, const QByteArray& data);

// The FN document type names of the pages; empty for a type outside the table.
QString fn_document_type_name(int type);

}  // namespace ts::driver_test::ui
