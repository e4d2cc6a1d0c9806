// libFuzzer target over the picture readers: each input is a picture file's bytes, read as the
// picture commands read a PNG or a BMP. A file taken gives a picture of the pixels its header
// announces and no more than the driver decodes; a file refused says why; nothing reads or
// writes past a buffer.
// Built and run by scripts/fuzz_readers.sh.
#include <QBuffer>
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "command/picture/picture_dots.h"

namespace {

using namespace ts::driver;

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "picture_fuzz: broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  QBuffer file(&bytes);
  file.open(QIODevice::ReadOnly);
  dot_image image;
  QString why;
  const error::value code = read_picture_dots(file, image, why);
  if (code == error::ok) {
    check(image.width() > 0 && image.height() > 0, "a picture taken has pixels");
    check(static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height()) <= max_picture_pixels,
          "a picture taken is within the pixel limit");
    for (const auto& px : boost::gil::const_view(image)) check(px[0] == 0 || px[0] == 255, "a pixel is a dot or none");
  } else {
    check(code == error::file_not_found || code == error::picture_too_big, "a refusal is 155 or 156");
    check(!why.isEmpty(), "a refusal says why");
  }
  return 0;
}
