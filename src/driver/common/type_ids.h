/*
 * Gives the types that travel in actor messages fixed numeric ids and stops the build when one of
 * the pinned ids moves. The entries of a block get their ids by position alone, one step for each
 * entry, so the order of the lists is the numbering. The checks after the lists are compiled
 * wherever this header is included, and a shifted list fails there before anything runs. At run
 * time the declared functions add the types to a configuration, which has to happen before an
 * actor system is built from it. The lists and the registration must agree on where the value
 * types end and the atoms begin.
 */
#pragma once

// Message types of the driver's actor system.
//
// The program block starts at 200: the value types (200-212), then the atoms (213-335; 267 is
// not used). The driver block 500-503 holds the four enumerations that travel between the
// device objects and the register's actors. The actor library in use takes type ids at compile
// time only and registers types by name per configuration (see add_driver_message_types and
// add_program_message_types); its atoms are compile-time constants of at most 10 characters, so
// every atom keeps its long C++ name as an alias over a short text. Two atoms with the same text
// would be one type and fail to compile here.

#include <caf/atom.hpp>
#include <caf/type_id.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "common/command_type.h"
#include "common/link_error.h"
#include "common/ofd_type.h"
#include "common/registered_enums.h"
#include "dictionary/error.h"

namespace ts::protobuf {
// Enumerations of the service schema (tessel.proto), declared here so that this header does not
// pull in the generated schema headers.
enum device_mode : int;
// Giving the underlying type makes this a complete type without its enumerators, which is enough
// to assign it an id. The full definition has to name int as well; with another underlying type,
// any source that sees both declarations fails to compile.
enum printer_type : int;
}  // namespace ts::protobuf

// An atom of the program block: the alias `ts::name`, its constant `ts::name_v`, and the next id.
#define TS_ADD_ATOM(name, text)                     \
  namespace ts {                                    \
  using name = caf::atom_constant<caf::atom(text)>; \
  constexpr name name##_v{};                        \
  }                                                 \
  CAF_ADD_TYPE_ID(ts_program, (ts::name))

// Leaves one id of the program block unassigned.
#define TS_SKIP_TYPE_ID() static_assert(__COUNTER__ > 0, "skips one type id");

// Ids come from __COUNTER__, which grows by one at each use, so the first entry is 200, the second
// 201 and so on. Nothing else that uses __COUNTER__ may stand between here and the end of the
// block, not even an include, as it would swallow an id; TS_SKIP_TYPE_ID does just that on
// purpose. TS_ADD_ATOM opens namespace ts itself and so works only at global scope. An atom's type
// follows from its text, not its alias: renaming the alias keeps the type, changing the text makes
// another one.
CAF_BEGIN_TYPE_ID_BLOCK(ts_program, 200)
CAF_ADD_TYPE_ID(ts_program, (std::vector<uint8_t>))                              // 200
CAF_ADD_TYPE_ID(ts_program, (ts::error))                                         // 201
CAF_ADD_TYPE_ID(ts_program, (ts::server::protocol::buffer_task_status))          // 202
CAF_ADD_TYPE_ID(ts_program, (std::vector<std::vector<uint8_t>>))                 // 203
CAF_ADD_TYPE_ID(ts_program, (std::vector<std::string>))                          // 204
CAF_ADD_TYPE_ID(ts_program, (ts::protobuf::device_mode))                         // 205
CAF_ADD_TYPE_ID(ts_program, (ts::ecr::hardware::eeprom::eeprom_block_type))      // 206
CAF_ADD_TYPE_ID(ts_program, (ts::server::command_type))                          // 207
CAF_ADD_TYPE_ID(ts_program, (ts::protobuf::printer_type))                        // 208
CAF_ADD_TYPE_ID(ts_program, (ts::server::error_fn))                              // 209
CAF_ADD_TYPE_ID(ts_program, (ts::ecr::fn_core::fn_command_type))                 // 210
CAF_ADD_TYPE_ID(ts_program, (ts::server::ofd::cycle_state))                      // 211
CAF_ADD_TYPE_ID(ts_program, (ts::server::recipient_type))                        // 212
TS_ADD_ATOM(req_get_devices_atom, "rqgetdevs")                                   // 213
TS_ADD_ATOM(res_get_devices_atom, "rsgetdevs")                                   // 214
TS_ADD_ATOM(res_update_device_atom, "rsupdev")                                   // 215
TS_ADD_ATOM(req_update_device_atom, "rqupdev")                                   // 216
TS_ADD_ATOM(res_remove_device_atom, "rsrmdev")                                   // 217
TS_ADD_ATOM(req_remove_device_atom, "rqrmdev")                                   // 218
TS_ADD_ATOM(req_set_device_mode_atom, "rqsetmode")                               // 219
TS_ADD_ATOM(res_set_device_mode_atom, "rssetmode")                               // 220
TS_ADD_ATOM(req_get_com_ports_atom, "rqcomports")                                // 221
TS_ADD_ATOM(res_get_com_ports_atom, "rscomports")                                // 222
TS_ADD_ATOM(req_device_cmd_atom, "rqdevcmd")                                     // 223
TS_ADD_ATOM(res_device_cmd_atom, "rsdevcmd")                                     // 224
TS_ADD_ATOM(req_occupy_atom, "rqoccupy")                                         // 225
TS_ADD_ATOM(res_occupy_atom, "rsoccupy")                                         // 226
TS_ADD_ATOM(req_unoccupy_atom, "rqunoccupy")                                     // 227
TS_ADD_ATOM(req_open_connection_atom, "rqopencon")                               // 228
TS_ADD_ATOM(req_close_connection_atom, "rqclosecon")                             // 229
TS_ADD_ATOM(res_unoccupy_atom, "rsunoccupy")                                     // 230
TS_ADD_ATOM(req_update_and_reset_device_atom, "rqupdreset")                      // 231
TS_ADD_ATOM(req_upload_file_atom, "rqupload")                                    // 232
TS_ADD_ATOM(res_upload_file_atom, "rsupload")                                    // 233
TS_ADD_ATOM(req_download_file_atom, "rqdownload")                                // 234
TS_ADD_ATOM(res_download_file_atom, "rsdownload")                                // 235
TS_ADD_ATOM(init_atom, "init")                                                   // 236
TS_ADD_ATOM(terminate_atom, "terminate")                                         // 237
TS_ADD_ATOM(registration_atom, "register")                                       // 238
TS_ADD_ATOM(unregistration_atom, "unregister")                                   // 239
TS_ADD_ATOM(change_mode_atom, "chmode")                                          // 240
TS_ADD_ATOM(update_atom, "tsupdate")                                             // 241
TS_ADD_ATOM(read_bytes_atom, "readbytes")                                        // 242
TS_ADD_ATOM(write_bytes_atom, "writebytes")                                      // 243
TS_ADD_ATOM(start_read_bytes_atom, "startread")                                  // 244
TS_ADD_ATOM(req_send_data_atom, "rqsenddata")                                    // 245
TS_ADD_ATOM(new_transport_cmd_atom, "newtrcmd")                                  // 246
TS_ADD_ATOM(resp_transport_cmd_atom, "resptrcmd")                                // 247
TS_ADD_ATOM(transport_header_inited_atom, "trheadini")                           // 248
TS_ADD_ATOM(transport_settings_inited_atom, "trsetini")                          // 249
TS_ADD_ATOM(transport_registers_inited_atom, "trregini")                         // 250
TS_ADD_ATOM(transport_database_inited_atom, "trdbini")                           // 251
TS_ADD_ATOM(transport_pictures_inited_atom, "trpicini")                          // 252
TS_ADD_ATOM(transport_migration_atom, "trmigrate")                               // 253
TS_ADD_ATOM(new_buffer_cmd_atom, "newbufcmd")                                    // 254
TS_ADD_ATOM(resp_buffer_cmd_atom, "respbufcmd")                                  // 255
TS_ADD_ATOM(new_command_atom, "newcmd")                                          // 256
TS_ADD_ATOM(resp_command_atom, "respcmd")                                        // 257
TS_ADD_ATOM(resp_db_command_atom, "respdbcmd")                                   // 258
TS_ADD_ATOM(clear_fn_tasks_atom, "clrfntasks")                                   // 259
TS_ADD_ATOM(service_mode_cmd_atom, "srvmodecmd")                                 // 260
TS_ADD_ATOM(async_request_cmd_atom, "asyncreq")                                  // 261
TS_ADD_ATOM(async_result_cmd_atom, "asyncres")                                   // 262
TS_ADD_ATOM(new_hw_cmd_atom, "newhwcmd")                                         // 263
TS_ADD_ATOM(resp_hw_cmd_atom, "resphwcmd")                                       // 264
TS_ADD_ATOM(resp_hw_continue_cmd_atom, "resphwcont")                             // 265
TS_ADD_ATOM(resp_hw_update_device_cmd_atom, "resphwupd")                         // 266
TS_SKIP_TYPE_ID()                                                                // 267: not used
TS_ADD_ATOM(get_actual_ts_version_atom, "getactver")                             // 268
TS_ADD_ATOM(read_block_atom, "readblock")                                        // 269
TS_ADD_ATOM(write_block_atom, "writeblock")                                      // 270
TS_ADD_ATOM(delete_block_atom, "delblock")                                       // 271
TS_ADD_ATOM(kkt_transport_actor_inited_atom, "i_kkttr")                          // 272
TS_ADD_ATOM(hardware_transport_actor_inited_atom, "i_hwtr")                      // 273
TS_ADD_ATOM(fn_actor_inited_atom, "i_fn")                                        // 274
TS_ADD_ATOM(printer_transport_actor_inited_atom, "i_prntr")                      // 275
TS_ADD_ATOM(not_printer_transport_actor_inited_atom, "i_noprntr")                // 276
TS_ADD_ATOM(hardware_device_actor_inited_atom, "i_hwdev")                        // 277
TS_ADD_ATOM(memory_actor_inited_atom, "i_mem")                                   // 278
TS_ADD_ATOM(memory_transport_actor_inited_atom, "i_memtr")                       // 279
TS_ADD_ATOM(fm_actor_inited_atom, "i_fm")                                        // 280
TS_ADD_ATOM(ofd_actor_inited_atom, "i_ofd")                                      // 281
TS_ADD_ATOM(esc_pos_printer_actor_inited_atom, "i_escpos")                       // 282
TS_ADD_ATOM(protocol_command_actor_inited_atom, "i_protcmd")                     // 283
TS_ADD_ATOM(protocol_buffer_actor_inited_atom, "i_protbuf")                      // 284
TS_ADD_ATOM(protocol_port_actor_inited_atom, "i_protport")                       // 285
TS_ADD_ATOM(kkt_port_actor_inited_atom, "i_kktport")                             // 286
TS_ADD_ATOM(printer_port_actor_inited_atom, "i_prnport")                         // 287
TS_ADD_ATOM(fn_port_actor_inited_atom, "i_fnport")                               // 288
TS_ADD_ATOM(remote_configuration_actor_inited_atom, "i_remcfg")                  // 289
TS_ADD_ATOM(remote_configuration_transport_actor_inited_atom, "i_remcfgtr")      // 290
TS_ADD_ATOM(start_inited_atom, "i_start")                                        // 291
TS_ADD_ATOM(final_inited_atom, "i_final")                                        // 292
TS_ADD_ATOM(kkt_transport_actor_terminated_atom, "t_kkttr")                      // 293
TS_ADD_ATOM(hardware_transport_actor_terminated_atom, "t_hwtr")                  // 294
TS_ADD_ATOM(fn_actor_terminated_atom, "t_fn")                                    // 295
TS_ADD_ATOM(printer_transport_actor_terminated_atom, "t_prntr")                  // 296
TS_ADD_ATOM(not_printer_transport_actor_terminated_atom, "t_noprntr")            // 297
TS_ADD_ATOM(hardware_device_actor_terminated_atom, "t_hwdev")                    // 298
TS_ADD_ATOM(memory_actor_terminated_atom, "t_mem")                               // 299
TS_ADD_ATOM(memory_transport_actor_terminated_atom, "t_memtr")                   // 300
TS_ADD_ATOM(fm_actor_terminated_atom, "t_fm")                                    // 301
TS_ADD_ATOM(ofd_actor_terminated_atom, "t_ofd")                                  // 302
TS_ADD_ATOM(esc_pos_printer_actor_terminated_atom, "t_escpos")                   // 303
TS_ADD_ATOM(protocol_command_actor_terminated_atom, "t_protcmd")                 // 304
TS_ADD_ATOM(protocol_buffer_actor_terminated_atom, "t_protbuf")                  // 305
TS_ADD_ATOM(protocol_port_actor_terminated_atom, "t_protport")                   // 306
TS_ADD_ATOM(kkt_port_actor_terminated_atom, "t_kktport")                         // 307
TS_ADD_ATOM(printer_port_actor_terminated_atom, "t_prnport")                     // 308
TS_ADD_ATOM(fn_port_actor_terminated_atom, "t_fnport")                           // 309
TS_ADD_ATOM(remote_configuration_actor_terminated_atom, "t_remcfg")              // 310
TS_ADD_ATOM(remote_configuration_transport_actor_terminated_atom, "t_remcfgtr")  // 311
TS_ADD_ATOM(start_terminated_atom, "t_start")                                    // 312
TS_ADD_ATOM(final_terminated_atom, "t_final")                                    // 313
TS_ADD_ATOM(loop_atom, "loop")                                                   // 314
TS_ADD_ATOM(ofd_cycle_atom, "ofdcycle")                                          // 315
TS_ADD_ATOM(processing_cycle_atom, "proccycle")                                  // 316
TS_ADD_ATOM(terminate_device_atom, "termdev")                                    // 317
TS_ADD_ATOM(init_device_atom, "initdev")                                         // 318
TS_ADD_ATOM(req_from_device_atom, "rqfromdev")                                   // 319
TS_ADD_ATOM(res_to_device_atom, "rstodev")                                       // 320
TS_ADD_ATOM(command_actor_inited_atom, "i_command")                              // 321
TS_ADD_ATOM(command_actor_terminated_atom, "t_command")                          // 322
TS_ADD_ATOM(buffer_task_actor_inited_atom, "i_buftask")                          // 323
TS_ADD_ATOM(buffer_task_actor_terminated_atom, "t_buftask")                      // 324
TS_ADD_ATOM(new_buffer_task_atom, "newbuftask")                                  // 325
TS_ADD_ATOM(new_buffer_ofd_task_atom, "newbufofd")                               // 326
TS_ADD_ATOM(buffer_task_async_result_atom, "bufasyncrs")                         // 327
TS_ADD_ATOM(buffer_task_result_atom, "bufresult")                                // 328
TS_ADD_ATOM(start_work_buffer_atom, "startwork")                                 // 329
TS_ADD_ATOM(stop_work_buffer_atom, "stopwork")                                   // 330
TS_ADD_ATOM(command_task_result_atom, "cmdtaskres")                              // 331
TS_ADD_ATOM(conn_id_atom, "connid")                                              // 332
TS_ADD_ATOM(pack_atom, "pack")                                                   // 333
TS_ADD_ATOM(unpack_atom, "unpack")                                               // 334
TS_ADD_ATOM(diagnostic_atom, "diagnostic")                                       // 335
CAF_END_TYPE_ID_BLOCK(ts_program)

#undef TS_SKIP_TYPE_ID
#undef TS_ADD_ATOM

CAF_BEGIN_TYPE_ID_BLOCK(ts_driver, 500)
CAF_ADD_TYPE_ID(ts_driver, (ts::driver::command_type))
CAF_ADD_TYPE_ID(ts_driver, (ts::driver::error::value))
CAF_ADD_TYPE_ID(ts_driver, (ts::driver::ofd_type))
CAF_ADD_TYPE_ID(ts_driver, (ts::driver::ofd_cycle_state))
CAF_END_TYPE_ID_BLOCK(ts_driver)

// The ids other parts of the driver rely on.
static_assert(caf::id_block::ts_program::begin == 200 && caf::id_block::ts_program::end == 336);
// The first entry has the id of the block's begin, which is also where add_program_message_types
// starts.
static_assert(caf::type_id<std::vector<uint8_t>>::value == 200);
// Matched by the exact type: ts::error is neither ts::server::error_fn, which has 209, nor
// ts::driver::error::value, which has 501.
static_assert(caf::type_id<ts::error>::value == 201);
// Fifth entry, so 200 + 4. It also holds the three entries between ts::error and itself to 201 + 1
// to 201 + 3, since one more or one fewer there would move it.
static_assert(caf::type_id<std::vector<std::string>>::value == 204);
// The ninth entry, 200 + 8, and one of the two enumerations that are only declared in this header.
static_assert(caf::type_id<ts::protobuf::printer_type>::value == 208);
// The last value type. The constant last_value_type_id in type_ids.cpp repeats this 212 as a
// literal, so the two have to be changed together.
static_assert(caf::type_id<ts::server::recipient_type>::value == 212);
// The first atom, 200 + 13 value types. A value type added to the list pushes this to 214 and
// fails here, a reminder that it would renumber all the atoms.
static_assert(caf::type_id<ts::req_get_devices_atom>::value == 213);
static_assert(caf::type_id<ts::res_get_devices_atom>::value == 214);
// For updating, the response comes before the request, 215 and then 216, the reverse of the
// get_devices pair. An id for a response can therefore not be worked out by adding one to the
// request's id.
static_assert(caf::type_id<ts::res_update_device_atom>::value == 215);
static_assert(caf::type_id<ts::req_update_device_atom>::value == 216);
// Response first again, as in the update pair: 217, then 218 for the request.
static_assert(caf::type_id<ts::res_remove_device_atom>::value == 217);
static_assert(caf::type_id<ts::req_remove_device_atom>::value == 218);
// From here to res_occupy_atom at 226 the pairs have the request first, on the odd id, and the
// response on the next even one.
static_assert(caf::type_id<ts::req_set_device_mode_atom>::value == 219);
static_assert(caf::type_id<ts::res_set_device_mode_atom>::value == 220);
static_assert(caf::type_id<ts::req_get_com_ports_atom>::value == 221);
static_assert(caf::type_id<ts::res_get_com_ports_atom>::value == 222);
static_assert(caf::type_id<ts::req_device_cmd_atom>::value == 223);
static_assert(caf::type_id<ts::res_device_cmd_atom>::value == 224);
static_assert(caf::type_id<ts::req_occupy_atom>::value == 225);
static_assert(caf::type_id<ts::res_occupy_atom>::value == 226);
// Its response is not the next id but 230, because the atoms for opening and closing a connection
// stand between the two.
static_assert(caf::type_id<ts::req_unoccupy_atom>::value == 227);
// With 227 and 229 both fixed, exactly one entry fits between them, so req_open_connection_atom is
// held at 228 without a check of its own.
static_assert(caf::type_id<ts::req_close_connection_atom>::value == 229);
static_assert(caf::type_id<ts::res_unoccupy_atom>::value == 230);
// One id, 231 for req_update_and_reset_device_atom, lies between this and res_unoccupy_atom. That
// atom has no response entry beside it, so the even ids now belong to the requests.
static_assert(caf::type_id<ts::req_upload_file_atom>::value == 232);
static_assert(caf::type_id<ts::res_upload_file_atom>::value == 233);
static_assert(caf::type_id<ts::req_download_file_atom>::value == 234);
static_assert(caf::type_id<ts::res_download_file_atom>::value == 235);
// Begins a run of four atoms that come as opposites: init with terminate, then registration with
// unregistration, 236 to 239.
static_assert(caf::type_id<ts::init_atom>::value == 236);
static_assert(caf::type_id<ts::terminate_atom>::value == 237);
static_assert(caf::type_id<ts::registration_atom>::value == 238);
static_assert(caf::type_id<ts::unregistration_atom>::value == 239);
// Two entries, change_mode_atom and update_atom, lie between this and 239. The checks catch an
// added or removed entry there but not a swap of those two, so a change of order between pinned
// ids has to be compared by eye.
static_assert(caf::type_id<ts::read_bytes_atom>::value == 242);
static_assert(caf::type_id<ts::write_bytes_atom>::value == 243);
// A third atom for bytes, with a type of its own from the text "startread". Since a handler is
// chosen by the atom's type, starting to read and reading stay separate messages.
static_assert(caf::type_id<ts::start_read_bytes_atom>::value == 244);
// Follows new_transport_cmd_atom at 246, so this pair again has the response one above the
// request.
static_assert(caf::type_id<ts::resp_transport_cmd_atom>::value == 247);
// The last id before the unused 267. Together with the next check it proves that the gap is one id
// wide.
static_assert(caf::type_id<ts::resp_hw_update_device_cmd_atom>::value == 266);
// Without TS_SKIP_TYPE_ID this would be 267, each later atom would be one lower, and the block
// would end at 335 instead of 336.
static_assert(caf::type_id<ts::get_actual_ts_version_atom>::value == 268);
// Starts a run of 21 atoms, 272 to 292, for parts that have been initialised. The run from 293 to
// 313 repeats it in the same order for parts that have terminated.
static_assert(caf::type_id<ts::kkt_transport_actor_inited_atom>::value == 272);
// The matching id in the first run plus 21: 272 + 21 = 293, and fn_actor_inited_atom at 274 has
// its counterpart at 295. A part added to one run has to be added to the other at the same place
// to keep this distance.
static_assert(caf::type_id<ts::kkt_transport_actor_terminated_atom>::value == 293);
// Ends the second run: final_inited_atom at 292, plus 21. The command and buffer task atoms from
// 321 to 324 do not follow this rule; there the terminated atom comes right after the inited one.
static_assert(caf::type_id<ts::final_terminated_atom>::value == 313);
// Five entries after final_terminated_atom, three of them cycle atoms and two for starting and
// ending a device, so 313 + 6 = 319.
static_assert(caf::type_id<ts::req_from_device_atom>::value == 319);
static_assert(caf::type_id<ts::res_to_device_atom>::value == 320);
// Directly after start_work_buffer_atom at 329. Ten entries since res_to_device_atom at 320 make
// 330, so an atom added among them shows up here.
static_assert(caf::type_id<ts::stop_work_buffer_atom>::value == 330);
// command_task_result_atom takes the 331 between this and the check before.
static_assert(caf::type_id<ts::conn_id_atom>::value == 332);
// The last atom, one below the block's end, as end is the first id past the block. A new atom put
// after it takes 336 and leaves the existing ids alone; only the check of end then has to go to
// 337.
static_assert(caf::type_id<ts::diagnostic_atom>::value == 335);

// Four entries, so end is 500 + 4. The ids from 336 to 499 belong to neither block, which leaves
// the program block room for 164 more entries before the two would meet.
static_assert(caf::id_block::ts_driver::begin == 500 && caf::id_block::ts_driver::end == 504);
// Not the ts::server::command_type of the program block, which has 207. The two share a short name
// but are different types, so a message with one does not match a handler for the other.
static_assert(caf::type_id<ts::driver::command_type>::value == 500);
// The enumeration nested in ts::driver::error, which is what gets the id.
static_assert(caf::type_id<ts::driver::error::value>::value == 501);
static_assert(caf::type_id<ts::driver::ofd_type>::value == 502);
// Separate from ts::server::ofd::cycle_state at 211. A value has to be converted from one to the
// other before it is sent to an actor that handles only one of them.
static_assert(caf::type_id<ts::driver::ofd_cycle_state>::value == 503);

namespace caf {
// A forward declaration is enough, as the functions below only take a reference. Sources that call
// members of the configuration, such as type_ids.cpp, include its full header themselves.
class actor_system_config;
}

namespace ts {

// Registers the program's own message types. The driver thread calls it first on every run;
// with this actor library the registration itself happens per configuration.
void init_type_id_block();

// Adds the program block and the driver block to a configuration.
void add_driver_message_types(caf::actor_system_config& config);

// Adds the value types of the program block (200-212) to a configuration under their names.
// Atoms need no registration with this actor library.
void add_program_message_types(caf::actor_system_config& config);

}  // namespace ts
