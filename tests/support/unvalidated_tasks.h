/*
 * Holds a fixed set of task type names against which a type can be looked up. Nothing here reads
 * the scripts, so the list has to be edited by hand when a script gains or loses its validateTask.
 * A lookup compares whole strings, case included: "getFnInfo" is found, "getfninfo" is not.
 */
#pragma once

// The built-in task types whose scripts have no validateTask: they read no field of the task, so
// libkvit_validate_json has nothing to check in them and answers 0, as executing would.

#include <set>
#include <string>

namespace ts::test {

// The set is built on the first call and the same object is returned by reference from then on, in
// whichever source file the call stands, because the function is inline. Iteration follows string
// order, not the order written here, so "acceptMarkingCode" comes first.
inline const std::set<std::string>& unvalidated_task_types() {
  static const std::set<std::string> types = {"getMarkingCodeValidationStatus",
                                              "acceptMarkingCode",
                                              "declineMarkingCode",
                                              "cancelMarkingCodeValidation",
                                              "clearMarkingCodeValidationResult",
                                              "checkMarkingCodeValidationsReady",
                                              "checkImcTime",
                                              "checkImcWorkState",
                                              "ismExchangeStatus",
                                              "getDeviceInfo",
                                              "getDeviceStatus",
                                              "getCashDrawerStatus",
                                              "getShiftStatus",
                                              "getFnStatus",
                                              "getFnInfo",
                                              "ofdExchangeStatus",
                                              "getRegistrationInfo",
                                              "getShiftTotals",
                                              "getOverallTotals",
                                              "reportDepartments",
                                              "printLastReceiptCopy",
                                              "openCashDrawer",
                                              "continuePrint"};
  return types;
}

}  // namespace ts::test
