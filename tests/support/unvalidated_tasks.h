#pragma once

// The built-in task types whose scripts have no validateTask: libkvit_validate_json cannot check
// them and answers the script error.

#include <set>
#include <string>

namespace ts::test {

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
