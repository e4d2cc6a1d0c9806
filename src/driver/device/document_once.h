#pragma once

// A fiscal document made by one whole-document call (a JSON task, a 1C method) is fiscalised
// once whatever the link does. When the answer to its closing is lost (the link dropped, the
// answer never came), the call reconnects within a bounded wait and asks the register whether
// the document was made: made, the call answers success; not made, a receipt still open is
// cancelled and the call answers the closing's error; with the register out of reach for the
// whole wait, the call answers that the document may have been fiscalised, and the next call of
// the same document asks the register first, so that the till's repeat of a document the FN
// holds answers that document instead of making it again.
//
// The course is written once over the few register calls it needs, which the driver's script
// object and the 1C add-in each give from their own side of the exported interface.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ts::driver {

// The documents a whole-document call closes: a registration is the FN's registration, its
// change or the FN's replacement; an exchange report the report of the exchange with the OFD.
enum class fiscal_document {
  receipt,
  cash_income,
  cash_outcome,
  shift_opening,
  shift_closing,
  registration,
  exchange_report
};

// The register as a whole-document call reaches it. Each call is one operation of the exported
// interface with the usual meaning: 0 for success, -1 with the reason in the error state.
class closing_register {
 public:
  virtual ~closing_register() = default;

  // The document's closing command (the receipt's closing, the cash move, the shift's opening
  // or its closing report, the FN operation, the exchange report), with the parameters the
  // caller set for it.
  virtual int close_document(fiscal_document kind) = 0;
  // A register data query of the type; its outputs are read with get_int.
  virtual int query_data(int data_type) = 0;
  // The FN's document of the number; its outputs (type, number, date, fiscal sign) are read
  // with get_int and stay for the caller.
  virtual int fn_document(std::uint32_t number) = 0;
  virtual std::int32_t get_int(int id) = 0;
  virtual int cancel_receipt() = 0;
  virtual bool opened() = 0;
  // Opens the connection again with the settings in force.
  virtual int reopen() = 0;
  // The register made the document although its closing's answer was lost: what waits for
  // that closing (prints kept to follow the receipt) goes on.
  virtual void closing_made(fiscal_document kind) = 0;

  // The error of the operation that failed last.
  virtual int error_code() = 0;
  virtual std::string error_text() = 0;
  // Leaves the whole call's error: the code and its text.
  virtual void fail(int code, const std::string& text) = 0;
  virtual void log(const std::string& line) = 0;
  virtual void pause(std::chrono::milliseconds wait) = 0;
};

// The course of the documents of one handle (or one add-in object): `begin` before the call
// sends anything, `close` in place of the closing command.
class document_once {
 public:
  enum class outcome {
    go_on,      // begin: nothing of this call is made yet; close: the document is closed
    held,       // begin: the register holds the document this call repeats already
    recovered,  // close: closed, its answer lost and the register asked
    failed,     // the call's error is left
  };

  // How long a lost closing's call tries to reach the register again.
  static constexpr std::chrono::milliseconds wait_limit{10000};

  // Before the call sends anything, `request` being what tells this call's document apart
  // (the task, the method with its arguments). When an earlier document's state is unknown and
  // this call repeats it, the register is asked first: held when it holds that document (for an
  // FN document the register's outputs are then the FN's answer about it: number, date, fiscal
  // sign); failed when it still cannot be reached. Then what the register shows now is noted
  // for the closing. A call of another document forgets the unknown one.
  outcome begin(closing_register& r, fiscal_document kind, const std::string& request);
  // Closes the document begun: go_on, recovered (the register made it although the answer was
  // lost; the outputs are the FN's answer about it for an FN document) or failed. Without a
  // begin of the kind it is the plain closing command.
  outcome close(closing_register& r, fiscal_document kind);
  // The document of this call is made (closed, recovered or held) but what the call answers of
  // it could not be read: its state is left unknown as after a lost closing, so that the same
  // call repeated answers it from the FN instead of making it again, and the call's error names
  // that course. Without a document made by this call it only leaves the error of the read.
  void answer_lost(closing_register& r);

  // What the register shows of the documents of one kind: the open receipt and the FN's last
  // document, or the shift and its cash moves of the kind.
  struct mark {
    bool receipt_open = false;
    std::uint32_t fn_document = 0;
    std::uint32_t shift = 0;
    std::uint32_t cash_moves = 0;
  };

 private:
  struct begun {
    fiscal_document kind;
    mark before;
    std::string request;
  };

  // What the register's answers tell of a document of the kind after a mark: only reads that
  // succeed tell made or not made; a read that fails leaves it unknown.
  enum class finding { made, not_made, unknown };

  // Reads the mark of the kind: true once read.
  static bool read_mark(closing_register& r, fiscal_document kind, mark& m);
  // Reads the mark now and looks for a document made after `before`, within the wait and
  // reconnecting as needed; unknown when the register stayed out of reach or a read of the
  // look failed to the end. `now` is the mark read by the last look that told.
  static finding settle(closing_register& r, fiscal_document kind, const mark& before, mark& now);
  // Whether the register made a document of the kind after `before`, as `after` shows.
  static finding made(closing_register& r, fiscal_document kind, const mark& before, const mark& after);

  std::optional<begun> current_;
  std::optional<begun> unknown_;
  std::optional<begun> made_;  // the document this call made or found held
};

// The name of a kind in the log and in the scripts ("receipt", "cashIn", "cashOut",
// "openShift", "closeShift", "registration", "ofdExchangeReport"), and the kind of a name.
const char* fiscal_document_name(fiscal_document kind);
std::optional<fiscal_document> fiscal_document_of(const std::string& name);

// The text of the error of a call whose document may have been fiscalised.
extern const char* const may_be_fiscalised_text;
// The text of the error of a call whose document was made but whose answer could not be read.
extern const char* const answer_unread_text;

}  // namespace ts::driver
