/*
 * Reads driver parameters as Qt and standard types, runs the file dialogs and writes files whole.
 * The path functions share one dialog routine and differ only in mode, title and suggestions; an
 * empty path from them means the tester chose nothing, so callers test for it before saving.
 */
#include "pages/page_files.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <ctime>

#include "archive/crpt_archive.h"

namespace ts::driver_test::ui {

int kvit_params::get_int(std::uint64_t id) { return kvit_.getParamInt(static_cast<int>(id)); }
double kvit_params::get_double(std::uint64_t id) { return kvit_.getParamDouble(static_cast<int>(id)); }
QString kvit_params::get_string(std::uint64_t id) {
  return QString::fromStdWString(kvit_.getParamString(static_cast<int>(id)));
}
bool kvit_params::get_bool(std::uint64_t id) { return kvit_.getParamBool(static_cast<int>(id)); }
archive::bytes kvit_params::get_bytes(std::uint64_t id) { return kvit_.getParamByteArray(static_cast<int>(id)); }
// The fields are taken as UTC, so the computer's time zone does not shift the result: 01:00 on 1
// January 1970 gives 3600 everywhere. timegm may adjust the structure it is given, hence the local
// copy.
std::int64_t kvit_params::get_time(std::uint64_t id) {
  tm value = kvit_.getParamDateTime(static_cast<int>(id));
  return static_cast<std::int64_t>(timegm(&value));
}

namespace {

QString run_file_dialog(QWidget* parent, const QString& title, QFileDialog::AcceptMode mode, const QString& filter,
                        const QString& proposed, const QString& suffix) {
  QFileDialog dialog(parent, title, QDir::homePath(), filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(mode);
  if (mode == QFileDialog::AcceptSave)
    dialog.setFileMode(QFileDialog::AnyFile);
  else
    dialog.setFileMode(QFileDialog::ExistingFile);
  // Added to a name typed without an extension: "copy" with the suffix "log" becomes "copy.log".
  if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}

}  // namespace

QString ask_save_path(QWidget* parent, const QString& filter, const QString& proposed, const QString& suffix) {
  return run_file_dialog(parent, QStringLiteral("Сохранить в файл"), QFileDialog::AcceptSave, filter, proposed, suffix);
}

QString ask_save_path(QWidget* parent, const QString& title, const QString& filter, const QString& proposed,
                      const QString& suffix) {
  return run_file_dialog(parent, title, QFileDialog::AcceptSave, filter, proposed, suffix);
}

QString ask_open_path(QWidget* parent, const QString& filter) {
  return run_file_dialog(parent, QStringLiteral("Открыть файл"), QFileDialog::AcceptOpen, filter, QString(), QString());
}

// QSaveFile writes to a temporary file and replaces the target only at commit. A failed open or a
// short write stops the chain before that, so the old file stays intact.
bool save_whole_file(const QString& path, const QByteArray& data) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

QString fn_document_type_name(int type) { return archive::crpt_document_name(type); }

}  // namespace ts::driver_test::ui
