// Moving files between the computer and the register: the upload in pieces with its printed
// progress, the upload in one request, and the download into a file that only a complete
// transfer replaces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "device_test_support.h"
#include "libkvit.h"
#include "tessel_driver.pb.h"

namespace {

using ts::driver::command_type;
using ts::driver::device;
namespace error = ts::driver::error;
using ts::test::no_reply;
using ts::test::reply;

// The request numbers as types() reports them. They are written as literals and not taken from
// command_type, so a renumbered command would show up as a changed sequence.
constexpr int SET_TEXT = 10, PRINT_TEXT = 31, LINE_FEED = 35, CUT = 34, UPLOAD = 74, DOWNLOAD = 75, SYNC = 93;

// The helpers below read the register's record of requests, which goes back to the last forget().
// A test that runs several transfers on one register has to call forget() between them, or earlier
// pieces are counted again.
class device_files : public ts::test::device_fixture {
 protected:
  // Creates the file or overwrites an earlier one of the same name. The stream is a temporary, so
  // the file is flushed and closed before the path is handed to an upload.
  QString file_of(std::size_t size, const char* name = "upload.bin") {
    const auto path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    return QString::fromStdString(path.string());
  }
  // The texts printed on the register, in order.
  std::vector<std::string> printed() const {
    // Printing a line takes a request that sets the text parameter and another that prints it, so
    // the first kind alone yields the texts. A string parameter with any other id fails the check
    // inside the loop.
    std::vector<std::string> out;
    for (const auto& r : reg->requests()) {
      if (r.type != command_type::SET_PARAM_STRING) continue;
      ts::protobuf::driver::param_string_value text;
      text.ParseFromString(r.payload);
      EXPECT_EQ(text.id(), LIBKVIT_PARAM_TEXT);
      out.push_back(text.value());
    }
    return out;
  }
  // Decodes the upload requests in the order they were sent. Both ways of uploading use this
  // message, so a whole-file request appears here as a single entry.
  std::vector<ts::protobuf::driver::param_file_upload> pieces() const {
    std::vector<ts::protobuf::driver::param_file_upload> out;
    for (const auto& r : reg->requests()) {
      if (r.type != command_type::UPLOAD_FILE) continue;
      out.emplace_back();
      out.back().ParseFromString(r.payload);
    }
    return out;
  }
  // Leaves only the transfer requests, so their order can be compared without depending on how
  // many progress lines were printed in between.
  static std::vector<int> without_printing(const std::vector<int>& types) {
    std::vector<int> out;
    for (int t : types)
      if (t != SET_TEXT && t != PRINT_TEXT && t != LINE_FEED && t != CUT) out.push_back(t);
    return out;
  }
};

const std::string started = "Загрузка файла началась.";
const std::string finished = "Загрузка файла завершена успешно. Для использования файла необходимо перезагрузить ККТ.";

TEST_F(device_files, a_chunked_upload_sends_30720_byte_pieces_and_prints_its_progress) {
  struct upload_case {
    std::size_t size;
    std::vector<int> offsets;
    std::vector<std::string> printed;
  };
  // The sizes sit on the edges of the piece length. One byte more than 30720 makes a second piece,
  // and progress counts pieces and not bytes: the first of two prints 50% although it holds all
  // but one byte. An empty file has no pieces and prints only the start text. The empty lists of
  // the 20-piece case are never compared, since that case has its own branch below.
  const std::vector<upload_case> cases = {
      {30720, {0}, {started, "->100%", finished}},
      {30721, {0, 30720}, {started, "->50%", "->100%", finished}},
      {30720 * 20, {}, {}},
      {0, {}, {started}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    device& d = make_device();
    reg->forget();
    const QString path = file_of(c.size);
    EXPECT_EQ(d.upload_file(0, path), 0);
    const auto sent = pieces();
    if (c.size == 30720 * 20) {
      // Each of the 20 pieces adds 5 points. 5 and 10 are not more than 10 above 0, but 15 is, and
      // counting starts anew from there, which gives 30, 45, 60, 75 and 90.
      ASSERT_EQ(sent.size(), 20u);
      // Progress is printed when it has grown by more than 10 points since the last print:
      // from 90 the last 10 points are not printed.
      EXPECT_EQ(printed(),
                (std::vector<std::string>{started, "->15%", "->30%", "->45%", "->60%", "->75%", "->90%", finished}));
      continue;
    }
    ASSERT_EQ(sent.size(), c.offsets.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].type(), 0);
      EXPECT_EQ(sent[i].path(), path.toStdString());
      EXPECT_EQ(sent[i].offset(), c.offsets[i]);
      // The field states the fixed piece length even for a shorter last piece: the second piece of
      // the 30721-byte file holds one byte and still says 30720.
      EXPECT_EQ(sent[i].chunk_size(), 30720);
    }
    EXPECT_EQ(printed(), c.printed);
    const auto types = reg->types();
    // Holds for the empty file as well: SYNC_FILE closes the upload even when no piece was sent.
    EXPECT_EQ(types.back(), SYNC);
    if (c.size > 0) {
      // Six line feeds and a cut after the success text, then SYNC_FILE.
      const std::vector<int> tail(types.end() - 8, types.end());
      EXPECT_EQ(tail, (std::vector<int>{LINE_FEED, LINE_FEED, LINE_FEED, LINE_FEED, LINE_FEED, LINE_FEED, CUT, SYNC}));
    }
  }
}

TEST_F(device_files, the_other_file_types_go_in_one_request_or_only_sync) {
  device& d = make_device();
  const QString path = file_of(1234);
  // Type 3 goes as one request that starts at offset 0 and states the file's real length, 1234,
  // where the pieces state a fixed one. Nothing is printed, as the exact list of types shows.
  EXPECT_EQ(d.upload_file(3, path), 0);
  EXPECT_EQ(reg->types(), (std::vector<int>{UPLOAD, SYNC}));
  ASSERT_EQ(pieces().size(), 1u);
  EXPECT_EQ(pieces()[0].type(), 3);
  EXPECT_EQ(pieces()[0].offset(), 0);
  EXPECT_EQ(pieces()[0].chunk_size(), 1234);

  reg->forget();
  // For type 5 no upload request is sent, so the reply to SYNC_FILE is the only one that can set
  // the result: success here, and code 15 in the run below.
  EXPECT_EQ(d.upload_file(5, path), 0);
  EXPECT_EQ(reg->types(), std::vector<int>{SYNC});

  reg->forget();
  // A queued answer serves the next request of its type. Requests with nothing queued are answered
  // with success, which is why the runs above need no preparation.
  reg->queue(command_type::SYNC_FILE, reply(error::value(15)));
  EXPECT_EQ(d.upload_file(5, path), -1) << "SYNC_FILE decides";
  EXPECT_EQ(d.error_code(), 15);
}

TEST_F(device_files, a_failed_piece_ends_the_upload_but_sync_still_goes_and_the_pieces_error_stays) {
  struct failure_case {
    const char* what;
    int type;
    ts::test::answer answer;
    int error;
  };
  const std::vector<failure_case> cases = {
      {"chunk refused", 0, reply(error::file_not_found), 155},
      {"chunk unanswered", 1, no_reply(), 6},
      {"whole file refused", 2, reply(error::value(15)), 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The exact lists of types further down count from the start of the case, so each case needs a
    // register whose record is still empty.
    fresh_register();
    device& d = make_device();
    const QString path = file_of(30720 * 3);
    // Types 0 and 1 are sent in pieces, so one success is queued ahead and the failure hits the
    // second piece. Type 2 sends a single request, which has to meet the failure itself.
    if (c.type != 2) reg->queue(command_type::UPLOAD_FILE, reply(error::ok));  // the first piece goes through
    reg->queue(command_type::UPLOAD_FILE, c.answer);
    EXPECT_EQ(d.upload_file(c.type, path), -1);
    // The SYNC_FILE that follows is answered with success, and that must not replace the code left
    // by the failed piece.
    EXPECT_EQ(d.error_code(), c.error);
    if (c.type == 2) {
      EXPECT_EQ(reg->types(), (std::vector<int>{UPLOAD, SYNC}));
      continue;
    }
    EXPECT_EQ(without_printing(reg->types()), (std::vector<int>{UPLOAD, UPLOAD, SYNC})) << "no third piece";
    // One piece of three makes 33 points. The second piece failed, so neither its own progress nor
    // the final text may follow.
    EXPECT_EQ(printed().back(), "->33%") << "no success text";
  }
}

TEST_F(device_files, a_file_that_cannot_be_read_is_refused_with_155_and_nothing_is_sent) {
  device& d = make_device();
  reg->queue(command_type::BEEP, reply(error::ok));
  EXPECT_EQ(d.upload_file(0, QString::fromStdString((folder.path() / "missing.bin").string())), -1);
  EXPECT_EQ(d.error_code(), 155);
  // Searching backwards from position 0 can match only at the start, so this compares the head of
  // the description and leaves open the reason that follows it.
  EXPECT_EQ(d.error_description().toStdString().rfind("Файл не найден или неверный формат: файл не загружен: ", 0), 0u)
      << d.error_description().toStdString();
  EXPECT_TRUE(log.has(0, "[1][device] req_upload_file()"));
  EXPECT_EQ(d.upload_file(2, QString::fromStdString(folder.str())), -1) << "a folder is no file";
  EXPECT_EQ(d.error_code(), 155);
  EXPECT_TRUE(reg->requests().empty());
}

// Only a regular file is uploaded, checked before anything is read or sent: a FIFO nobody
// writes would never open, a device never end. Each is refused at once with 155 naming why.
TEST_F(device_files, an_upload_of_a_fifo_or_a_device_is_refused_at_once_with_155_naming_why) {
  const auto fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct case_ {
    int type;
    std::string path;
  };
  // Types 0 and 1 read a file in pieces and type 2 reads it whole, so the list shows that the
  // check for a regular file comes ahead of both ways.
  const std::vector<case_> cases = {{0, fifo.string()}, {2, fifo.string()}, {2, "/dev/zero"}, {1, "/dev/urandom"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.path);
    fresh_register();
    device& d = make_device();
    // The upload runs on a thread of its own, so a blocked open or an endless read becomes a
    // failure after ten seconds instead of hanging the whole run. The lambda holds references to
    // the device and the case, so the future has to be finished within this iteration.
    auto done = std::async(std::launch::async, [&] { return d.upload_file(c.type, QString::fromStdString(c.path)); });
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets a waiting open go
      done.wait();
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "the upload waited for the file";
      continue;
    }
    EXPECT_EQ(done.get(), -1);
    EXPECT_EQ(d.error_code(), 155);
    EXPECT_EQ(d.error_description().toStdString(), "Файл не найден или неверный формат: файл не загружен: " + c.path +
                                                       " - не обычный файл (канал, устройство или сокет)");
    EXPECT_TRUE(reg->requests().empty()) << "nothing is sent";
  }
}

// The device reads the file on its caller's thread: each piece carries its bytes, the upload by
// digest the whole file's MD5; the main client never opens the caller's file.
TEST_F(device_files, the_pieces_carry_the_files_bytes_and_the_digest_upload_its_md5) {
  const auto path = folder.path() / "firmware.bin";
  std::string bytes(30720 + 5, '\0');
  // The pattern repeats every 251 bytes, and 30720 is not a multiple of that: it leaves a
  // remainder of 98. The second piece therefore starts with 98 * 7 % 251 = 184 while the first
  // starts with 0, so a piece read from the wrong offset cannot look right.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  std::ofstream(path, std::ios::binary) << bytes;
  device& d = make_device();
  EXPECT_EQ(d.upload_file(0, QString::fromStdString(path.string())), 0);
  auto sent = pieces();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].chunk(), bytes.substr(0, 30720));
  EXPECT_EQ(sent[1].chunk(), bytes.substr(30720));

  reg->forget();
  EXPECT_EQ(d.upload_file(2, QString::fromStdString(path.string())), 0);
  sent = pieces();
  ASSERT_EQ(sent.size(), 1u);
  // For type 2 the chunk field holds the digest as 32 lower-case hex digits in place of file
  // bytes, while chunk_size still gives the length of the file, 30725.
  EXPECT_EQ(sent[0].chunk(),
            QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex().toStdString());
  EXPECT_EQ(sent[0].chunk_size(), static_cast<int>(bytes.size()));
}

// Download -----------------------------------------------------------------------------------

// In a folder every user may write, another user may plant a link at the path the till names:
// the download replaces the link with its own file and never writes where the link points, be
// it a file of the till's or a place the other user chose. The copy of the log goes the same way
// (the shared writer), and is the user's alone.
TEST_F(device_files, a_download_replaces_a_link_at_the_target_and_never_writes_through_it) {
  namespace fs = std::filesystem;
  ts::test::temp_dir shared;
  // Everyone may write and the sticky bit is set, which is mode 1777, as /tmp commonly has it.
  fs::permissions(shared.path(), fs::perms::all | fs::perms::sticky_bit);
  const auto victim = folder.path() / "till_secret";
  std::ofstream(victim) << "the till's own";
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  const auto chosen = shared.path() / "chosen_by_them";
  struct case_ {
    const char* what;
    fs::path points_to;
  };
  const std::vector<case_> cases = {{"a link to the till's file", victim}, {"a dangling link", chosen}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto target = shared.path() / "fn.bin";
    // The previous case leaves a regular file at this path, and create_symlink fails when the path
    // exists.
    fs::remove(target);
    fs::create_symlink(c.points_to, target);
    device& d = make_device();
    reg->queue(command_type::DOWNLOAD_FILE, reply(error::ok, "from the register"));
    EXPECT_EQ(d.download_file(QString::fromStdString(target.string())), 0);
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ts::test::read_file(target), "from the register");
    EXPECT_EQ(ts::test::read_file(victim), "the till's own");
    // Checked in both cases. In the second, a writer that followed the dangling link would have
    // created this file.
    EXPECT_FALSE(fs::exists(chosen));
  }
}

TEST_F(device_files, a_download_writes_the_pieces_in_order_and_replaces_the_file_only_when_complete) {
  const auto target = folder.path() / "fn.bin";
  const QString path = QString::fromStdString(target.string());
  std::ofstream(target, std::ios::binary) << "old content that is longer than the download";
  device& d = make_device();
  // The length of each answer moves the next offset: three bytes lead from 0 to 3 and three more
  // to 6. The request at 6 finds nothing queued and gets a success without data, which ends the
  // transfer.
  reg->queue(command_type::DOWNLOAD_FILE, reply(error::ok, "abc"));
  // The explicit length keeps the zero byte inside the answer, so the test fails if the data is
  // ever handled as a C string and cut after the d.
  reg->queue(command_type::DOWNLOAD_FILE, reply(error::ok, std::string("d\0f", 3)));
  EXPECT_EQ(d.download_file(path), 0);
  EXPECT_EQ(ts::test::read_file(target), std::string("abcd\0f", 6)) << "nothing of the old file stays";
  std::vector<int> offsets;
  for (const auto& r : reg->requests()) {
    ts::protobuf::driver::param_file_download piece;
    ASSERT_TRUE(piece.ParseFromString(r.payload));
    offsets.push_back(piece.offset());
  }
  EXPECT_EQ(offsets, (std::vector<int>{0, 3, 6}));
  EXPECT_EQ(reg->types(), (std::vector<int>{DOWNLOAD, DOWNLOAD, DOWNLOAD}));
  EXPECT_TRUE(log.has(0, "[1][device] result by offset 3: 0 [Ошибок нет]"));
  EXPECT_TRUE(log.has(0, "[1][device] result: 0 [Ошибок нет]"));
  EXPECT_EQ(d.error_code(), 0);

  // A transfer that brings nothing writes nothing: the file stays as it was.
  EXPECT_EQ(d.download_file(path), 0);
  EXPECT_EQ(ts::test::read_file(target), std::string("abcd\0f", 6));
}

TEST_F(device_files, a_download_that_fails_leaves_the_target_as_it_was_and_no_temporary_file) {
  struct failure_case {
    const char* what;
    ts::test::answer second;
    int error;
  };
  const std::vector<failure_case> cases = {
      {"refused", reply(error::file_not_found), 155},
      {"unanswered", no_reply(), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, because the count of files at the end must not include what an
    // earlier case left behind.
    ts::test::temp_dir place;
    const auto target = place.path() / "fn.bin";
    std::ofstream(target, std::ios::binary) << "old";
    device& d = make_device();
    reg->queue(command_type::DOWNLOAD_FILE, reply(error::ok, "new"));
    // The first piece has arrived by now, so the failure comes when there is already data that
    // could have reached the target.
    reg->queue(command_type::DOWNLOAD_FILE, c.second);
    EXPECT_EQ(d.download_file(QString::fromStdString(target.string())), -1);
    EXPECT_EQ(d.error_code(), c.error);
    EXPECT_EQ(ts::test::read_file(target), "old");
    std::size_t files = 0;
    // Each regular file adds one. The untouched target alone gives 1; a temporary file left behind
    // would make it 2.
    for (const auto& entry : std::filesystem::directory_iterator(place.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
  }
}

TEST_F(device_files, a_download_into_a_place_that_cannot_be_written_fails_with_155_before_asking) {
  device& d = make_device();
  // The parent folder does not exist, so no file can be created there. The empty request record
  // below shows that this is found out before the register is asked for anything.
  const auto target = folder.path() / "no such folder" / "fn.bin";
  EXPECT_EQ(d.download_file(QString::fromStdString(target.string())), -1);
  EXPECT_EQ(d.error_code(), 155);
  EXPECT_TRUE(reg->requests().empty());
}

}  // namespace
