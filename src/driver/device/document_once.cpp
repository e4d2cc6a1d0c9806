/*
 * Closes fiscal documents and, when the answer to a closing is lost, works out from the register's
 * counters and FN documents whether the document was made. A mark of the register's state is noted
 * in begin, close sends the closing command, and settle compares that mark with a fresh one. The
 * state between calls lives in three optionals: current_ from begin to close, made_ for a document
 * made or held, unknown_ for one whose fate is open. Callers go on to close only after begin
 * answers go_on, because close without a current_ sends the plain command.
 */
#include "device/document_once.h"

#include <utility>

#include "libkvit.h"

namespace ts::driver {

const char* const may_be_fiscalised_text =
    "ответ на закрытие документа потерян, а ККТ недоступна: документ мог быть фискализирован; повторите тот же "
    "запрос — драйвер сверит его с ФН и не проведёт документ дважды";

const char* const answer_unread_text =
    "документ фискализирован, но его данные не прочитаны: повторите тот же запрос — драйвер ответит документом "
    "из ФН и не проведёт его дважды";

namespace {

// The pause between two attempts to reach the register again.
constexpr std::chrono::milliseconds retry_pause{500};
// How many FN documents after the mark are looked at for the one made: a receipt may follow the
// shift's opening it made, and nothing else writes to the FN between two calls of one till.
constexpr std::uint32_t documents_looked_at = 8;

struct kind_name {
  fiscal_document kind;
  const char* name;
  const char* log_name;
};

// The lookups in both directions and the log share this table. A new kind needs a row here and,
// unless it is a cash move, a case in of_kind, or made will not recognise its document.
const kind_name kind_names[] = {
    {fiscal_document::receipt, "receipt", "the receipt"},
    {fiscal_document::cash_income, "cashIn", "the cash income"},
    {fiscal_document::cash_outcome, "cashOut", "the cash outcome"},
    {fiscal_document::shift_opening, "openShift", "the shift's opening"},
    {fiscal_document::shift_closing, "closeShift", "the shift's closing"},
    {fiscal_document::registration, "registration", "the registration's report"},
    {fiscal_document::exchange_report, "ofdExchangeReport", "the OFD exchange report"},
};

const char* log_name(fiscal_document kind) {
  for (const kind_name& k : kind_names)
    if (k.kind == kind) return k.log_name;
  return "the document";
}

bool is_cash(fiscal_document kind) {
  return kind == fiscal_document::cash_income || kind == fiscal_document::cash_outcome;
}

// Whether an FN document of the type is one the kind makes.
bool of_kind(fiscal_document kind, int type) {
  switch (kind) {
    case fiscal_document::receipt:
      return type == LIBKVIT_FN_DOC_RECEIPT || type == LIBKVIT_FN_DOC_BSO || type == LIBKVIT_FN_DOC_CORRECTION ||
             type == LIBKVIT_FN_DOC_BSO_CORRECTION;
    case fiscal_document::shift_opening:
      return type == LIBKVIT_FN_DOC_OPEN_SHIFT;
    case fiscal_document::shift_closing:
      return type == LIBKVIT_FN_DOC_CLOSE_SHIFT;
    case fiscal_document::registration:
      return type == LIBKVIT_FN_DOC_REGISTRATION || type == LIBKVIT_FN_DOC_REREGISTRATION;
    case fiscal_document::exchange_report:
      return type == LIBKVIT_FN_DOC_EXCHANGE_STATUS;
    // Cash moves are told by their count in made, which returns before it gets here.
    case fiscal_document::cash_income:
    case fiscal_document::cash_outcome:
      break;
  }
  return false;
}

// Numbers arrive through a signed get_int. The cast works modulo 2^32, so -2147483648 becomes
// 2147483648 and marks compare as plain counters.
std::uint32_t unsigned_of(std::int32_t value) { return static_cast<std::uint32_t>(value); }

std::string with_reason(const std::string& text, const char* reason) {
  return text.empty() ? std::string(reason) : text + ": " + reason;
}

}  // namespace

const char* fiscal_document_name(fiscal_document kind) {
  for (const kind_name& k : kind_names)
    if (k.kind == kind) return k.name;
  return "";
}

std::optional<fiscal_document> fiscal_document_of(const std::string& name) {
  for (const kind_name& k : kind_names)
    if (name == k.name) return k.kind;
  return std::nullopt;
}

// A mark fills only the fields its kind needs: shift and count for cash moves, open receipt and FN
// number for the rest. So only marks of the same kind may be compared. After false, m may be half
// written.
bool document_once::read_mark(closing_register& r, fiscal_document kind, mark& m) {
  if (is_cash(kind)) {
    if (r.query_data(LIBKVIT_DT_SHIFT_STATE) != 0) return false;
    m.shift = unsigned_of(r.get_int(LIBKVIT_PARAM_SHIFT_NUMBER));
    if (r.query_data(kind == fiscal_document::cash_income ? LIBKVIT_DT_CASHIN_COUNT : LIBKVIT_DT_CASHOUT_COUNT) != 0)
      return false;
    m.cash_moves = unsigned_of(r.get_int(LIBKVIT_PARAM_DOCUMENTS_COUNT));
    return true;
  }
  // The register's receipt state tells the open receipt and the FN's last document at once.
  if (r.query_data(LIBKVIT_DT_RECEIPT_STATE) != 0) return false;
  m.receipt_open = r.get_int(LIBKVIT_PARAM_RECEIPT_TYPE) != 0;
  m.fn_document = unsigned_of(r.get_int(LIBKVIT_PARAM_DOCUMENT_NUMBER));
  return true;
}

document_once::finding document_once::settle(closing_register& r, fiscal_document kind, const mark& before, mark& now) {
  const auto until = std::chrono::steady_clock::now() + wait_limit;
  for (;;) {
    // The result of reopen is not needed, because opened() is asked again before the read.
    if (!r.opened()) r.reopen();
    if (r.opened() && read_mark(r, kind, now)) {
      const finding found = made(r, kind, before, now);
      // Unknown here means that an FN document could not be read; the look starts over with a
      // fresh mark.
      if (found != finding::unknown) return found;
    }
    // Tested after the attempt, so the register is asked at least once and a slow attempt may run
    // past the limit. With 10000 ms and pauses of 500 ms, there are about twenty pauses at most.
    if (std::chrono::steady_clock::now() >= until) return finding::unknown;
    r.pause(retry_pause);
  }
}

document_once::finding document_once::made(closing_register& r, fiscal_document kind, const mark& before,
                                           const mark& after) {
  if (is_cash(kind)) {
    // A new shift (one the cash move opened) counts its moves from none.
    const std::uint32_t earlier = after.shift == before.shift ? before.cash_moves : 0;
    // With 3 moves marked in shift 12, a count of 4 in shift 12 means made and 3 means not made; a
    // count of 1 in shift 13 also means made, as it is compared with 0.
    return after.cash_moves > earlier ? finding::made : finding::not_made;
  }
  if (kind == fiscal_document::receipt && after.receipt_open) return finding::not_made;
  const std::uint32_t last = after.fn_document;
  // The type decides, not the number alone. For a receipt with the mark at 41 and the last number
  // 43, document 42 may be the shift's opening and 43 the receipt, which gives made. If the last
  // number is still 41, the loop does not run.
  for (std::uint32_t n = before.fn_document + 1; n <= last && n - before.fn_document <= documents_looked_at; ++n) {
    // A document the FN could not show may be the one made: no answer is no "not made".
    if (r.fn_document(n) != 0) return finding::unknown;
    if (of_kind(kind, r.get_int(LIBKVIT_PARAM_FN_DOCUMENT_TYPE))) return finding::made;
  }
  return finding::not_made;
}

document_once::outcome document_once::begin(closing_register& r, fiscal_document kind, const std::string& request) {
  current_.reset();
  made_.reset();
  // A repeat is recognised by its kind and the exact request text; a task that differs by one
  // space counts as another document.
  if (unknown_ && (unknown_->kind != kind || unknown_->request != request)) {
    r.log(std::string("another document follows ") + log_name(unknown_->kind) +
          " whose closing's answer was lost: the register is not asked about it");
    unknown_.reset();
  }
  mark now;
  if (unknown_) {
    const finding found = settle(r, kind, unknown_->before, now);
    if (found == finding::unknown) {
      r.log(std::string("the register is still out of reach: ") + log_name(kind) + " of this call may have been made");
      // The error is that of the last failed attempt, not of the lost closing. unknown_ stays set,
      // so the next repeat asks again.
      r.fail(r.error_code(), with_reason(r.error_text(), may_be_fiscalised_text));
      return outcome::failed;
    }
    // The old mark moves along, so that answer_lost can hand the document back and a later repeat
    // still searches from before it was made.
    made_ = std::move(unknown_);
    // A moved-from optional still holds a value, so it is emptied explicitly.
    unknown_.reset();
    if (found == finding::made) {
      r.log(std::string("the register made ") + log_name(kind) +
            " of this call before: its closing's answer was lost, the call answers it and sends nothing again");
      return outcome::held;
    }
    made_.reset();
    r.log(std::string("the register did not make ") + log_name(kind) +
          " whose closing's answer was lost: the call makes it");
    // The mark was read just now.
  } else if (!read_mark(r, kind, now)) {
    return outcome::failed;
  }
  current_ = begun{kind, now, request};
  return outcome::go_on;
}

document_once::outcome document_once::close(closing_register& r, fiscal_document kind) {
  if (!current_ || current_->kind != kind) return r.close_document(kind) == 0 ? outcome::go_on : outcome::failed;
  const begun closing = std::move(*current_);
  // One begin covers one closing: a second close without a new begin takes the plain path above.
  current_.reset();
  if (r.close_document(kind) == 0) {
    made_ = closing;
    return outcome::go_on;
  }
  // Saved now, because the reconnecting and the queries in settle can replace the error state.
  const int code = r.error_code();
  const std::string text = r.error_text();
  // Any other answer is the register's own: the document was refused, and a receipt stays open
  // for its caller.
  if (code != LIBKVIT_ERROR_CONNECTION_LOST) return outcome::failed;
  r.log(std::string("the answer to the closing of ") + log_name(kind) + " was lost (" + std::to_string(code) + " " +
        text + "): the register is asked whether it made it");
  mark after;
  const finding found = settle(r, kind, closing.before, after);
  if (found == finding::unknown) {
    // Kept with the mark from before the closing, which is what begin compares against when the
    // call is repeated.
    unknown_ = closing;
    r.log("the register stayed out of reach for " + std::to_string(wait_limit.count()) + " ms: " + log_name(kind) +
          " may have been made; the same call repeated asks the register first");
    r.fail(code, with_reason(text, may_be_fiscalised_text));
    return outcome::failed;
  }
  if (found == finding::made) {
    r.log(std::string("the register made ") + log_name(kind) + " although the answer to its closing was lost");
    r.closing_made(kind);
    made_ = closing;
    return outcome::recovered;
  }
  if (kind == fiscal_document::receipt && after.receipt_open) {
    if (r.cancel_receipt() == 0)
      r.log("the register did not close the receipt: it was cancelled");
    else
      r.log("the register did not close the receipt, and its cancelling failed: " + r.error_text());
  } else {
    r.log(std::string("the register did not make ") + log_name(kind));
  }
  // Puts the closing's own error back over whatever the queries or the cancelling left. unknown_
  // stays empty, so a repeat makes the document afresh.
  r.fail(code, text);
  return outcome::failed;
}

void document_once::answer_lost(closing_register& r) {
  const int code = r.error_code();
  const std::string text = r.error_text();
  if (!made_) {
    r.fail(code, text);
    return;
  }
  // The error's text tells the course; the caller's own line names the read that failed.
  unknown_ = std::move(made_);
  made_.reset();
  r.fail(code, with_reason(text, answer_unread_text));
}

}  // namespace ts::driver
