/*
 * Reads a hand-written hexadecimal file into the bytes it spells. golden_path builds a path under
 * the test data's archive directory, and golden_bytes parses the file there, throwing
 * std::runtime_error if it does not open or its text is malformed.
 */
#pragma once

// Golden bytes written by hand as annotated hexadecimal: two-digit bytes, "xx*N" for N equal
// bytes, "..." for ASCII text, '#' to the end of the line a comment.

#include <QFile>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace ts::test {

inline std::vector<std::uint8_t> golden_bytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no golden file " + path.toStdString());
  std::vector<std::uint8_t> out;
  for (QByteArray line : file.readAll().split('\n')) {
    // The cut comes before quotes are read, so quoted text cannot hold a '#'.
    const int comment = line.indexOf('#');
    if (comment >= 0) line.truncate(comment);
    int i = 0;
    while (i < line.size()) {
      if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
        ++i;
      } else if (line[i] == '"') {
        const int end = line.indexOf('"', i + 1);
        if (end < 0) throw std::runtime_error("unclosed text in " + path.toStdString());
        for (int k = i + 1; k < end; ++k) out.push_back(static_cast<std::uint8_t>(line[k]));
        i = end + 1;
      } else {
        // A token runs to the next blank: "ff" gives one byte, "ff*3" three.
        int end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
        const QByteArray token = line.mid(i, end - i);
        const QList<QByteArray> parts = token.split('*');
        bool ok = false;
        const int byte = parts[0].toInt(&ok, 16);
        // toInt would also take a single digit; the size check insists on two characters.
        ok = ok && parts[0].size() == 2;
        int count = 1;
        if (ok && parts.size() == 2) count = parts[1].toInt(&ok, 10);
        if (!ok || parts.size() > 2) throw std::runtime_error("bad token " + token.toStdString());
        out.insert(out.end(), static_cast<std::size_t>(count), static_cast<std::uint8_t>(byte));
        i = end;
      }
    }
  }
  return out;
}

inline QString golden_path(const char* name) {
  return QStringLiteral(TS_TEST_DATA_DIR "/archive/") + QString::fromLatin1(name);
}

}  // namespace ts::test
