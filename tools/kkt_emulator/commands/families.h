#pragma once

// The register's command families, one file each, and the one list of them.

#include <string>

#include "kkt_emulator/command_table.h"
#include "kkt_emulator/model/register_identity.h"

namespace ts::kkt_emulator {

// The login and the reads of the open handshake (commands/open.cpp); called again with another
// identity, it replaces the handlers.
void add_open_commands(command_table& table, const register_identity& identity = {});
// The settings cells: reads (46), writes (50) and all of them as records (12), seeded with the
// identity's OFD channel.
void add_setting_commands(command_table& table, const register_identity& identity = {});
// The marking-code check, its answers, the marking server's ping and status.
void add_marking_commands(command_table& table);
// The end of a file upload.
void add_file_commands(command_table& table);
// The status block, the mode and the register reads.
void add_status_commands(command_table& table);
// The key check, shift opening and closing, cash income and outcome.
void add_shift_and_cash_commands(command_table& table);
// Receipts, their positions in both layouts, taxes, payments, closing and cancelling.
void add_receipt_commands(command_table& table);
// Reports and document copies.
void add_report_commands(command_table& table);
// Text, barcodes, cuts, drawer, beeper, rasters and the picture memory.
void add_printing_commands(command_table& table);
// Registration, re-registration, FN replacement, the closing of the FN archive and the putting in
// of a new FN.
void add_fn_operation_commands(command_table& table);
// Gives an FN that holds no registration the one it was registered with before the emulator
// started (model/fn_fixture.h): its report the FN's first document, taken by the OFD.
void register_standing_fn(register_model& m);
// Takes the FN out and puts in a new one of the serial number (sixteen digits), not yet
// registered: its archive, registrations, status, notices and exchange start anew, and the
// register, which keeps that it was registered, has it take the report of the FN's replacement
// as its first document. The emulator's service command FA and the serial does the same for a
// driver, once the old FN's archive is closed.
void put_in_new_fn(register_model& m, const std::string& serial);
// The FN archive read back TLV by TLV, the registration tags and the counters per receipt type.
void add_archive_commands(command_table& table);
// The sales notices of marked goods: reading them in pieces and confirming them.
void add_sales_notice_commands(command_table& table);
// Clock, serial number, settings initialisation, reboot, marking module initialisation.
void add_service_commands(command_table& table);
// The register reads beyond the status, the model block, unit versions, checksum, fonts and the
// personal account's exchange.
void add_register_read_commands(command_table& table);
// The FN's status, features, memory, totals, exchange states, documents and tickets.
void add_fn_query_commands(command_table& table);

inline void add_all_families(command_table& table) {
  add_open_commands(table);
  add_file_commands(table);
  add_status_commands(table);
  add_shift_and_cash_commands(table);
  add_receipt_commands(table);
  add_report_commands(table);
  add_printing_commands(table);
  add_service_commands(table);
  add_setting_commands(table);
  add_marking_commands(table);
  add_fn_operation_commands(table);
  add_archive_commands(table);
  add_sales_notice_commands(table);
  add_register_read_commands(table);
  add_fn_query_commands(table);
}

}  // namespace ts::kkt_emulator
