/*
 * Turns a BMP into an image of 255 for a dot and 0 for a blank. The headers are read first and
 * reduced to a checked layout; then one of two pixel readers, plain rows or RLE, works from that
 * layout and the bytes at its pixel offset. Palette colours are judged once, when the palette is
 * read, so an indexed pixel is a table lookup, while deeper pixels go through colour masks. A
 * refusal in the headers leaves the caller's image untouched; one among the pixels empties it. The
 * reason goes into the caller's string.
 */
#include "command/picture/bmp_file.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace ts::driver {

namespace gil = boost::gil;

namespace {

constexpr std::uint32_t file_header_size = 14;
constexpr std::uint32_t core_header_size = 12;
constexpr std::uint32_t info_header_size = 40;
// Compression codes as the header holds them. A core header has no such field, so its layout keeps
// the default, compression_rgb.
constexpr std::uint32_t compression_rgb = 0;
constexpr std::uint32_t compression_rle8 = 1;
constexpr std::uint32_t compression_rle4 = 2;
constexpr std::uint32_t compression_bitfields = 3;

// Low byte first, whatever the host's order: bytes 34 12 give 0x1234. The cast to uint8 comes
// before the shift because a signed char of 0x80 or more would fill the upper bits with ones. The
// caller makes sure that at + 1 is inside the array.
std::uint16_t bmp_u16(const QByteArray& b, std::uint32_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

std::uint32_t bmp_u32(const QByteArray& b, std::uint32_t at) {
  return std::uint32_t{bmp_u16(b, at)} | std::uint32_t{bmp_u16(b, at + 2)} << 16;
}

// The mean is an integer division, so a sum of 383 gives 127 and a dot, while 384 gives 128 and a
// blank. A half-transparent pixel is judged by its colour alone. The rule has a twin, dot_of in
// picture_dots.cpp: change both, or PNG and BMP copies of a picture will differ.
bool bmp_dot(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return a != 0 && (r + g + b) / 3 < 128;
}

// One colour channel of a bit-field pixel: its bits taken out by the mask and brought to 0-255.
struct colour_channel {
  // Kept in its original place in the pixel; `shift` and `top` describe it once moved down to bit
  // 0.
  std::uint32_t mask = 0;
  unsigned shift = 0;
  std::uint32_t top = 0;  // the largest value the mask holds

  // Mask 0x07E0 gives shift 5 and top 63. A mask whose set bits have a gap, such as 0x0500, shifts
  // down to 5, and 5 & 6 is not 0, so it is refused.
  static std::optional<colour_channel> of(std::uint32_t mask) {
    colour_channel c;
    c.mask = mask;
    // An absent channel keeps top at 0 and reads as 0. It has to leave here, since the loop below
    // would never find a set bit.
    if (mask == 0) return c;
    while ((mask & 1u) == 0) {
      mask >>= 1;
      ++c.shift;
    }
    // A mask of bits that do not touch each other has no value to bring to 0-255.
    if ((mask & (mask + 1)) != 0) return std::nullopt;
    c.top = mask;
    return c;
  }
  std::uint32_t value(std::uint32_t pixel) const {
    if (top == 0) return 0;
    // 64 bits, because a mask may span the whole pixel and v * 255 would then overflow 32.
    const std::uint64_t v = (pixel & mask) >> shift;
    // Adding half of `top` rounds to the nearest value: 16 of 31 gives (4080 + 15) / 31 = 132.
    return static_cast<std::uint32_t>((v * 255 + top / 2) / top);
  }
};

// What the headers say, checked; the reader works from this alone.
struct bmp_layout {
  std::int64_t width = 0;
  // Positive once the headers are checked; the sign the file gave it lives on in top_down.
  std::int64_t height = 0;
  bool top_down = false;
  unsigned bits = 0;
  std::uint32_t compression = compression_rgb;
  std::array<colour_channel, 4> masks{};  // red, green, blue, alpha (an alpha mask of 0: every pixel opaque)
  std::vector<bool> palette;              // a dot for each colour of the palette
  std::uint32_t offset = 0;
  // The length of an uncompressed row with its padding; the RLE reader has no need of it.
  std::uint64_t row_bytes = 0;
};

class bmp_reader {
 public:
  bmp_reader(QIODevice& in, QString& why) : in_(in), why_(why), size_(static_cast<std::uint64_t>(in.size())) {}

  error::value read(dot_image& out) {
    bmp_layout layout;
    // The two codes are told apart by too_big_ alone. The image is allocated after this line, so
    // the pixel limit is checked before the memory is taken.
    if (!read_headers(layout)) return too_big_ ? error::picture_too_big : error::file_not_found;
    out = dot_image(static_cast<std::ptrdiff_t>(layout.width), static_cast<std::ptrdiff_t>(layout.height));
    const bool ok = layout.compression == compression_rle8 || layout.compression == compression_rle4
                        ? read_rle(layout, out)
                        : read_rows(layout, out);
    if (!ok) {
      // Rows drawn before the failure are dropped, so the caller never gets half a picture.
      out = dot_image();
      return error::file_not_found;
    }
    return error::ok;
  }

 private:
  // Returns false so that a check can record its reason and leave in one statement.
  bool fail(const QString& why) {
    why_ = why;
    return false;
  }

  // `length` bytes from `at`, or false when the file ends before them.
  bool bytes_at(std::uint64_t at, std::uint64_t length, QByteArray& out) {
    // The position is compared first: size_ - at would wrap round if `at` were past the end, and
    // at + length is avoided because that sum could overflow.
    if (at > size_ || length > size_ - at || !in_.seek(static_cast<qint64>(at))) return false;
    out = in_.read(static_cast<qint64>(length));
    return static_cast<std::uint64_t>(out.size()) == length;
  }

  bool read_headers(bmp_layout& l) {
    QByteArray start;
    // The file header and the four bytes after it, which state the size of the next header and so
    // how much to read.
    if (!bytes_at(0, file_header_size + 4, start)) return fail(QStringLiteral("файл короче заголовка BMP"));
    l.offset = bmp_u32(start, 10);
    const std::uint32_t header_size = bmp_u32(start, file_header_size);
    // The fields below are taken at fixed offsets, so a header of another length is refused before
    // they are touched.
    switch (header_size) {
      case core_header_size:
      case info_header_size:
      case 52:   // info with the colour masks
      case 56:   // info with the colour and alpha masks
      case 108:  // V4
      case 124:  // V5
        break;
      default:
        return fail(QStringLiteral("заголовок BMP длиной %1 байт драйвер не читает").arg(header_size));
    }
    QByteArray h;
    if (!bytes_at(file_header_size, header_size, h)) return fail(QStringLiteral("заголовок BMP обрезан"));
    std::uint32_t colours_used = 0;
    // The first byte after what has been read so far: read_masks moves it past separate masks, and
    // the palette is looked for at this place.
    std::uint32_t masks_end = file_header_size + header_size;
    std::uint32_t palette_entry = 4;
    if (header_size == core_header_size) {
      l.width = bmp_u16(h, 4);
      l.height = bmp_u16(h, 6);
      if (bmp_u16(h, 8) != 1) return fail(QStringLiteral("в BMP не одна плоскость цвета"));
      l.bits = bmp_u16(h, 10);
      palette_entry = 3;
    } else {
      // Read as signed, so that a negative width is caught by the check below instead of passing
      // as a huge one.
      l.width = static_cast<std::int32_t>(bmp_u32(h, 4));
      const auto height = static_cast<std::int32_t>(bmp_u32(h, 8));
      // The height's sign says the row order; the lowest int32 has no positive counterpart.
      if (height == std::numeric_limits<std::int32_t>::min())
        return fail(QStringLiteral("высота BMP %1 вне допустимых").arg(height));
      l.top_down = height < 0;
      l.height = height < 0 ? -std::int64_t{height} : height;
      if (bmp_u16(h, 12) != 1) return fail(QStringLiteral("в BMP не одна плоскость цвета"));
      l.bits = bmp_u16(h, 14);
      l.compression = bmp_u32(h, 16);
      colours_used = bmp_u32(h, 32);
    }
    if (l.width <= 0 || l.height <= 0)
      return fail(QStringLiteral("размер BMP %1 × %2 точек").arg(l.width).arg(l.top_down ? -l.height : l.height));
    // Both sides are below 2^31 in size, so the 64-bit product cannot overflow.
    if (static_cast<std::uint64_t>(l.width) * static_cast<std::uint64_t>(l.height) > max_picture_pixels) {
      too_big_ = true;
      return fail(QStringLiteral("в картинке больше 64 Mi точек"));
    }
    const bool core = header_size == core_header_size;
    const bool known_bits =
        l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 24 || (!core && (l.bits == 16 || l.bits == 32));
    if (!known_bits) return fail(QStringLiteral("%1 бит на точку BMP драйвер не читает").arg(l.bits));
    switch (l.compression) {
      case compression_rgb:
        break;
      case compression_rle8:
      case compression_rle4:
        // The run decoder splits bytes by the compression code and not by `bits`, so the two must
        // agree.
        if (l.bits != (l.compression == compression_rle8 ? 8u : 4u))
          return fail(QStringLiteral("сжатие RLE%1 при %2 битах на точку")
                          .arg(l.compression == compression_rle8 ? 8 : 4)
                          .arg(l.bits));
        // read_rle places its rows from the bottom up and does not look at top_down.
        if (l.top_down) return fail(QStringLiteral("сжатая картинка BMP записана сверху вниз"));
        break;
      case compression_bitfields:
        if (l.bits != 16 && l.bits != 32) return fail(QStringLiteral("маски цветов при %1 битах на точку").arg(l.bits));
        break;
      default:
        return fail(QStringLiteral("сжатие BMP %1 драйвер не читает").arg(l.compression));
    }
    // Masks come before the palette, because reading them may move masks_end, where the palette
    // starts.
    if (!read_masks(l, header_size, h, masks_end)) return false;
    if (l.bits <= 8 && !read_palette(l, core, colours_used, masks_end, palette_entry)) return false;
    // read_palette has already made a stricter check for indexed pictures; this one matters for
    // the deeper pixels, which have no palette read.
    if (l.offset < masks_end) return fail(QStringLiteral("точки BMP начинаются внутри его заголовка или палитры"));
    if (l.offset > size_)
      return fail(QStringLiteral("точки BMP начинаются с байта %1, а в файле %2 байт").arg(l.offset).arg(size_));
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes for 15 of colour.
    l.row_bytes = (static_cast<std::uint64_t>(l.width) * l.bits + 31) / 32 * 4;
    return true;
  }

  bool read_masks(bmp_layout& l, std::uint32_t header_size, const QByteArray& h, std::uint32_t& masks_end) {
    std::array<std::uint32_t, 4> masks{};
    if (l.compression == compression_bitfields) {
      if (header_size == info_header_size) {
        // The three masks follow a 40-byte header, before the pixels.
        QByteArray m;
        if (!bytes_at(masks_end, 12, m) || l.offset < masks_end + 12)
          return fail(QStringLiteral("в BMP с масками цветов нет масок"));
        masks = {bmp_u32(m, 0), bmp_u32(m, 4), bmp_u32(m, 8), 0};
        masks_end += 12;
      } else {
        masks = {bmp_u32(h, 40), bmp_u32(h, 44), bmp_u32(h, 48), header_size >= 56 ? bmp_u32(h, 52) : 0};
      }
      // Without colour bits each channel would read 0, and any pixel that is not transparent would
      // become a dot.
      if ((masks[0] | masks[1] | masks[2]) == 0) return fail(QStringLiteral("маски цветов BMP пусты"));
    } else if (l.bits == 16) {
      masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (l.bits >= 24) {
      // The fourth byte of a 32-bit pixel without masks is unused: such a pixel is opaque.
      masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
    }
    // The bits claimed by the channels so far; a mask that shares one of them is refused. An
    // indexed picture passes through with four empty masks.
    std::uint32_t seen = 0;
    for (std::size_t i = 0; i < masks.size(); ++i) {
      const std::optional<colour_channel> c = colour_channel::of(masks[i]);
      // The test of `bits` comes first, since shifting a 32-bit value by 32 is undefined.
      const bool outside = l.bits < 32 && (masks[i] >> l.bits) != 0;
      if (!c || outside || (seen & masks[i]) != 0)
        return fail(QStringLiteral("маска цвета BMP 0x%1 негодна").arg(masks[i], 8, 16, QLatin1Char('0')));
      seen |= masks[i];
      l.masks[i] = *c;
    }
    return true;
  }

  bool read_palette(bmp_layout& l, bool core, std::uint32_t colours_used, std::uint32_t palette_start,
                    std::uint32_t entry) {
    // 2, 16 or 256: this is called for 1, 4 and 8 bits. With at most 256 entries of 4 bytes, count
    // * entry below stays within 1024.
    const std::uint32_t most = 1u << l.bits;
    const std::uint32_t count = colours_used == 0 || core ? most : colours_used;
    if (count > most)
      return fail(QStringLiteral("в палитре BMP %1 цветов, а %2 бит на точку берут не больше %3")
                      .arg(count)
                      .arg(l.bits)
                      .arg(most));
    QByteArray p;
    if (l.offset < palette_start + count * entry || !bytes_at(palette_start, std::uint64_t{count} * entry, p))
      return fail(QStringLiteral("палитра BMP из %1 цветов не помещается в файл до его точек").arg(count));
    l.palette.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto* c = reinterpret_cast<const std::uint8_t*>(p.constData()) + i * entry;  // blue, green, red
      // The fourth byte of an entry is not read as alpha; a palette colour counts as opaque.
      l.palette[i] = bmp_dot(c[2], c[1], c[0], 255);
    }
    return true;
  }

  // True means a refusal, the reverse of `fail`. The check is needed because a palette may be
  // shorter than the bits allow: index 12 can be written in 4 bits with only 10 colours listed.
  bool bad_index(const bmp_layout& l, std::uint32_t index, std::int64_t row) {
    if (index < l.palette.size()) return false;
    fail(QStringLiteral("номер цвета %1 в строке %2 BMP вне палитры из %3 цветов")
             .arg(index)
             .arg(row)
             .arg(l.palette.size()));
    return true;
  }

  // Uncompressed and bit-field rows: every row must be in the file.
  bool read_rows(const bmp_layout& l, dot_image& out) {
    // A padded row never exceeds four bytes a pixel, so the pixel limit keeps this within 256 MiB.
    const std::uint64_t need = l.row_bytes * static_cast<std::uint64_t>(l.height);
    QByteArray pixels;
    if (!bytes_at(l.offset, need, pixels))
      return fail(QStringLiteral("в файле нет всех строк BMP: нужно %1 байт с байта %2, а в файле %3")
                      .arg(need)
                      .arg(l.offset)
                      .arg(size_));
    auto v = gil::view(out);
    for (std::int64_t y = 0; y < l.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint8_t*>(pixels.constData()) + l.row_bytes * y;
      // In a bottom-up file of 3 rows, file row 0 lands in picture row 2.
      const std::ptrdiff_t to_y = static_cast<std::ptrdiff_t>(l.top_down ? y : l.height - 1 - y);
      for (std::int64_t x = 0; x < l.width; ++x) {
        bool dot = false;
        if (l.bits <= 8) {
          const std::uint64_t bit = static_cast<std::uint64_t>(x) * l.bits;
          // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
          const std::uint32_t index = (row[bit / 8] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
          if (bad_index(l, index, y)) return false;
          dot = l.palette[index];
        } else {
          const std::uint8_t* p = row + x * (l.bits / 8);
          std::uint32_t pixel = 0;
          // Low byte first, so the bytes blue, green, red become 0xRRGGBB, which is what the
          // default masks expect.
          for (unsigned i = 0; i < l.bits / 8; ++i) pixel |= std::uint32_t{p[i]} << (8 * i);
          const std::uint32_t alpha = l.masks[3].mask == 0 ? 255 : l.masks[3].value(pixel);
          dot = bmp_dot(l.masks[0].value(pixel), l.masks[1].value(pixel), l.masks[2].value(pixel), alpha);
        }
        v(static_cast<std::ptrdiff_t>(x), to_y) = gil::gray8_pixel_t(dot ? 255 : 0);
      }
    }
    return true;
  }

  // RLE4 and RLE8: each run must stay in its row and in the picture, and the data must reach
  // its end (or its last row). Pixels the runs skip take the palette's first colour.
  bool read_rle(const bmp_layout& l, dot_image& out) {
    // An encoder spends at most two bytes a pixel and two a row: no more is read.
    const std::uint64_t most = 2 * static_cast<std::uint64_t>(l.width) * static_cast<std::uint64_t>(l.height) +
                               4 * static_cast<std::uint64_t>(l.height) + 16;
    QByteArray data;
    // The result may be ignored: a failed or short read leaves fewer bytes, and the loop below
    // deals with data that ends early. The subtraction cannot wrap, as read_headers refused an
    // offset past the end.
    bytes_at(l.offset, std::min<std::uint64_t>(most, size_ - l.offset), data);
    const auto* d = reinterpret_cast<const std::uint8_t*>(data.constData());
    const std::size_t n = static_cast<std::size_t>(data.size());
    auto v = gil::view(out);
    gil::fill_pixels(v, gil::gray8_pixel_t(l.palette[0] ? 255 : 0));
    const bool rle4 = l.compression == compression_rle4;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t at = 0;
    // Draws at x, y without checking them; each run must pass `room` first.
    const auto put = [&](std::uint32_t index) {
      if (bad_index(l, index, y)) return false;
      v(static_cast<std::ptrdiff_t>(x), static_cast<std::ptrdiff_t>(l.height - 1 - y)) =
          gil::gray8_pixel_t(l.palette[index] ? 255 : 0);
      ++x;
      return true;
    };
    const auto room = [&](std::uint32_t count) {
      if (y < l.height && x + count <= l.width) return true;
      return fail(QStringLiteral("серия RLE в строке %1 BMP выходит за строку или за картинку").arg(y));
    };
    while (true) {
      // `at` never exceeds n here, so the subtraction cannot wrap.
      if (n - at < 2) {
        if (y >= l.height) return true;  // the last row was ended; the end mark is missing
        return fail(QStringLiteral("данные RLE BMP обрываются в строке %1").arg(y));
      }
      const std::uint32_t count = d[at];
      const std::uint32_t value = d[at + 1];
      at += 2;
      if (count > 0) {
        if (!room(count)) return false;
        // An RLE4 run alternates the two halves of its byte: count 5 with 0x3A gives 3, A, 3, A,
        // 3.
        for (std::uint32_t i = 0; i < count; ++i)
          if (!put(rle4 ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value)) return false;
      } else if (value == 0) {  // end of the row
        // y may reach the height here. That is no error by itself, but `room` refuses a run that
        // follows.
        x = 0;
        ++y;
      } else if (value == 1) {  // end of the picture
        return true;
      } else if (value == 2) {  // a move right and up
        if (n - at < 2) return fail(QStringLiteral("данные RLE BMP обрываются в строке %1").arg(y));
        x += d[at];
        y += d[at + 1];
        at += 2;
        // Landing exactly on the edge is allowed; drawing from there is not.
        if (x > l.width || y > l.height)
          return fail(QStringLiteral("сдвиг RLE в строке %1 BMP уходит за картинку").arg(y));
      } else {  // `value` pixels as they stand, padded to a whole 16-bit word
        const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
        if (n - at < bytes) return fail(QStringLiteral("данные RLE BMP обрываются в строке %1").arg(y));
        if (!room(value)) return false;
        for (std::uint32_t i = 0; i < value; ++i)
          if (!put(rle4 ? (i % 2 == 0 ? d[at + i / 2] >> 4 : d[at + i / 2] & 0x0F) : d[at + i])) return false;
        // Five RLE4 pixels take 3 bytes and one of padding, so `at` moves by 4.
        at += bytes + bytes % 2;
        // The last padding byte may be missing from the file; without this n - at would wrap to a
        // huge number.
        if (at > n) at = n;
      }
    }
  }

  QIODevice& in_;
  QString& why_;
  const std::uint64_t size_;
  bool too_big_ = false;
};

}  // namespace

error::value read_bmp_dots(QIODevice& in, dot_image& out, QString& why) { return bmp_reader(in, why).read(out); }

}  // namespace ts::driver
