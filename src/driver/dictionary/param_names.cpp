/*
 * Turns numeric parameter ids and their values into text built from public constant names, falling
 * back to decimal digits where no name is known. The constant rows list number and name pairs; at
 * compile time they are spread into arrays indexed by the number, so most lookups are a range
 * check and one array access. An id goes through one shared lookup that serves both name
 * functions. A value is first checked against the secret id, then treated as a set of taxation
 * bits, then looked up in the table registered for its id, and otherwise printed as a plain
 * number. All tables are immutable, so the functions depend on no earlier call.
 */
#include "dictionary/param_names.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace ts::driver {

namespace {

// One number with its constant name, the source form of every table below. The view points at a
// string literal, which lives for the whole program, so rows and the arrays built from them can be
// copied freely without owning any text.
struct name_row {
  std::uint32_t number;
  std::string_view name;
};

// Finds the highest number among the rows at compile time, so that a table can be sized as this
// result plus one. The rows may stand in any order. A number of 4294967295 must not be used,
// because the plus one at the callers is 32-bit arithmetic and would wrap to a size of 0.
template <std::size_t N>
constexpr std::uint32_t max_number(const name_row (&rows)[N]) {
  // Zero is a valid starting point because the numbers are unsigned: a table whose only row is 0
  // gives 0, and its array then gets exactly one slot.
  std::uint32_t m = 0;
  for (const auto& row : rows) {
    m = row.number > m ? row.number : m;
  }
  return m;
}

// A table indexed by the number itself; numbers without a row hold an empty name.
template <std::size_t Size, std::size_t N>
constexpr std::array<std::string_view, Size> direct_index(const name_row (&rows)[N], std::uint32_t first = 0) {
  // The empty braces value-initialise each slot to an empty view. Lookups rely on this, since an
  // empty name is how a gap in the numbering is recognised later.
  std::array<std::string_view, Size> table{};
  for (const auto& row : rows) {
    // The lower bound is tested before the subtraction because the difference is unsigned and
    // would wrap for a smaller number. Rows outside the window are skipped without an error: with
    // first 65536 and Size 368, row 65540 goes to slot 4, while row 70000 gives 4464 and is left
    // out.
    if (row.number >= first && row.number - first < Size) {
      // If two rows carried the same number, the later one would replace the earlier one, and
      // nothing here would report it.
      table[row.number - first] = row.name;
    }
  }
  return table;
}

// Ties a parameter id or fiscal tag number to the table that names its values. The arrays have
// different lengths and therefore different types, so the entry keeps a pointer and a length to
// let one loop handle them all.
struct enumerated_param {
  std::uint32_t id;
  // Points into one of the constant arrays of this namespace and owns nothing. Those arrays have
  // static storage, so the pointer stays valid for the whole run.
  const std::string_view* names;
  // Number of slots, gaps included, not the number of named values. An index must be checked
  // against it before names is read.
  std::size_t size;
};

// Parameter ids with a public constant, in ascending order of the id.
constexpr name_row param_names[] = {
    {65536, "LIBKVIT_PARAM_TEXT"},
    {65537, "LIBKVIT_PARAM_TEXT_WRAP"},
    {65538, "LIBKVIT_PARAM_ALIGNMENT"},
    {65539, "LIBKVIT_PARAM_FONT"},
    {65540, "LIBKVIT_PARAM_FONT_DOUBLE_WIDTH"},
    {65541, "LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT"},
    {65542, "LIBKVIT_PARAM_LINESPACING"},
    {65543, "LIBKVIT_PARAM_BRIGHTNESS"},
    {65544, "LIBKVIT_PARAM_MODEL"},
    {65545, "LIBKVIT_PARAM_RECEIPT_TYPE"},
    {65546, "LIBKVIT_PARAM_REPORT_TYPE"},
    {65547, "LIBKVIT_PARAM_MODE"},
    {65548, "LIBKVIT_PARAM_EXTERNAL_DEVICE_TYPE"},
    {65549, "LIBKVIT_PARAM_EXTERNAL_DEVICE_DATA"},
    {65550, "LIBKVIT_PARAM_FREQUENCY"},
    {65551, "LIBKVIT_PARAM_DURATION"},
    {65552, "LIBKVIT_PARAM_CUT_TYPE"},
    {65553, "LIBKVIT_PARAM_DRAWER_ON_TIMEOUT"},
    {65554, "LIBKVIT_PARAM_DRAWER_OFF_TIMEOUT"},
    {65555, "LIBKVIT_PARAM_DRAWER_ON_QUANTITY"},
    {65556, "LIBKVIT_PARAM_TIMEOUT_ENQ"},
    {65557, "LIBKVIT_PARAM_COMMAND_BUFFER"},
    {65558, "LIBKVIT_PARAM_ANSWER_BUFFER"},
    {65559, "LIBKVIT_PARAM_SERIAL_NUMBER"},
    {65560, "LIBKVIT_PARAM_MANUFACTURER_CODE"},
    {65561, "LIBKVIT_PARAM_NO_NEED_ANSWER"},
    {65562, "LIBKVIT_PARAM_INFO_DISCOUNT_SUM"},
    {65563, "LIBKVIT_PARAM_USE_ONLY_TAX_TYPE"},
    {65564, "LIBKVIT_PARAM_PAYMENT_TYPE"},
    {65565, "LIBKVIT_PARAM_PAYMENT_SUM"},
    {65566, "LIBKVIT_PARAM_REMAINDER"},
    {65567, "LIBKVIT_PARAM_CHANGE"},
    {65568, "LIBKVIT_PARAM_DEPARTMENT"},
    {65569, "LIBKVIT_PARAM_TAX_TYPE"},
    {65570, "LIBKVIT_PARAM_TAX_SUM"},
    {65571, "LIBKVIT_PARAM_TAX_MODE"},
    {65572, "LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY"},
    {65573, "LIBKVIT_PARAM_USER_PASSWORD"},
    {65574, "LIBKVIT_PARAM_SCALE"},
    {65575, "LIBKVIT_PARAM_LEFT_MARGIN"},
    {65576, "LIBKVIT_PARAM_BARCODE"},
    {65577, "LIBKVIT_PARAM_BARCODE_TYPE"},
    {65578, "LIBKVIT_PARAM_BARCODE_PRINT_TEXT"},
    {65579, "LIBKVIT_PARAM_BARCODE_VERSION"},
    {65580, "LIBKVIT_PARAM_BARCODE_CORRECTION"},
    {65581, "LIBKVIT_PARAM_BARCODE_COLUMNS"},
    {65582, "LIBKVIT_PARAM_BARCODE_INVERT"},
    {65583, "LIBKVIT_PARAM_HEIGHT"},
    {65584, "LIBKVIT_PARAM_WIDTH"},
    {65585, "LIBKVIT_PARAM_FILENAME"},
    {65586, "LIBKVIT_PARAM_PICTURE_NUMBER"},
    {65587, "LIBKVIT_PARAM_DATA_TYPE"},
    {65588, "LIBKVIT_PARAM_OPERATOR_ID"},
    {65589, "LIBKVIT_PARAM_LOGICAL_NUMBER"},
    {65590, "LIBKVIT_PARAM_DATE_TIME"},
    {65591, "LIBKVIT_PARAM_FISCAL"},
    {65592, "LIBKVIT_PARAM_SHIFT_STATE"},
    {65593, "LIBKVIT_PARAM_CASHDRAWER_OPENED"},
    {65594, "LIBKVIT_PARAM_RECEIPT_PAPER_PRESENT"},
    {65595, "LIBKVIT_PARAM_COVER_OPENED"},
    {65596, "LIBKVIT_PARAM_SUBMODE"},
    {65597, "LIBKVIT_PARAM_RECEIPT_NUMBER"},
    {65598, "LIBKVIT_PARAM_DOCUMENT_NUMBER"},
    {65599, "LIBKVIT_PARAM_SHIFT_NUMBER"},
    {65600, "LIBKVIT_PARAM_RECEIPT_SUM"},
    {65601, "LIBKVIT_PARAM_RECEIPT_LINE_LENGTH"},
    {65602, "LIBKVIT_PARAM_RECEIPT_LINE_LENGTH_PIX"},
    {65603, "LIBKVIT_PARAM_MODEL_NAME"},
    {65604, "LIBKVIT_PARAM_UNIT_VERSION"},
    {65605, "LIBKVIT_PARAM_PRINTER_CONNECTION_LOST"},
    {65606, "LIBKVIT_PARAM_PRINTER_ERROR"},
    {65607, "LIBKVIT_PARAM_CUT_ERROR"},
    {65608, "LIBKVIT_PARAM_PRINTER_OVERHEAT"},
    {65609, "LIBKVIT_PARAM_UNIT_TYPE"},
    {65613, "LIBKVIT_PARAM_SUM"},
    {65614, "LIBKVIT_PARAM_COUNT"},
    {65615, "LIBKVIT_PARAM_COUNTER_TYPE"},
    {65616, "LIBKVIT_PARAM_STEP_COUNTER_TYPE"},
    {65617, "LIBKVIT_PARAM_ERROR_TAG_NUMBER"},
    {65618, "LIBKVIT_PARAM_TABLE"},
    {65619, "LIBKVIT_PARAM_ROW"},
    {65620, "LIBKVIT_PARAM_FIELD"},
    {65621, "LIBKVIT_PARAM_FIELD_VALUE"},
    {65622, "LIBKVIT_PARAM_FN_DATA_TYPE"},
    {65623, "LIBKVIT_PARAM_TAG_NUMBER"},
    {65624, "LIBKVIT_PARAM_TAG_VALUE"},
    {65625, "LIBKVIT_PARAM_DOCUMENTS_COUNT"},
    {65626, "LIBKVIT_PARAM_FISCAL_SIGN"},
    {65627, "LIBKVIT_PARAM_DEVICE_FFD_VERSION"},
    {65628, "LIBKVIT_PARAM_FN_FFD_VERSION"},
    {65629, "LIBKVIT_PARAM_FFD_VERSION"},
    {65630, "LIBKVIT_PARAM_CHECK_SUM"},
    {65631, "LIBKVIT_PARAM_COMMODITY_NAME"},
    {65632, "LIBKVIT_PARAM_PRICE"},
    {65633, "LIBKVIT_PARAM_QUANTITY"},
    {65634, "LIBKVIT_PARAM_POSITION_SUM"},
    {65635, "LIBKVIT_PARAM_FN_TYPE"},
    {65636, "LIBKVIT_PARAM_FN_VERSION"},
    {65637, "LIBKVIT_PARAM_REGISTRATIONS_REMAIN"},
    {65638, "LIBKVIT_PARAM_REGISTRATIONS_COUNT"},
    {65639, "LIBKVIT_PARAM_NO_ERROR_IF_NOT_SUPPORTED"},
    {65640, "LIBKVIT_PARAM_OFD_EXCHANGE_STATUS"},
    {65641, "LIBKVIT_PARAM_FN_ERROR_DATA"},
    {65642, "LIBKVIT_PARAM_FN_ERROR_CODE"},
    {65643, "LIBKVIT_PARAM_ENVD_MODE"},
    {65644, "LIBKVIT_PARAM_DOCUMENT_CLOSED"},
    {65645, "LIBKVIT_PARAM_JSON_DATA"},
    {65646, "LIBKVIT_PARAM_COMMAND_SUBSYSTEM"},
    {65647, "LIBKVIT_PARAM_FN_OPERATION_TYPE"},
    {65648, "LIBKVIT_PARAM_FN_STATE"},
    {65649, "LIBKVIT_PARAM_ENVD_MODE_ENABLED"},
    {65650, "LIBKVIT_PARAM_SETTING_ID"},
    {65651, "LIBKVIT_PARAM_SETTING_VALUE"},
    {65652, "LIBKVIT_PARAM_MAPPING_KEY"},
    {65653, "LIBKVIT_PARAM_MAPPING_VALUE"},
    {65654, "LIBKVIT_PARAM_COMMODITY_PIECE"},
    {65655, "LIBKVIT_PARAM_POWER_SOURCE_TYPE"},
    {65656, "LIBKVIT_PARAM_BATTERY_CHARGE"},
    {65657, "LIBKVIT_PARAM_VOLTAGE"},
    {65658, "LIBKVIT_PARAM_USE_BATTERY"},
    {65659, "LIBKVIT_PARAM_BATTERY_CHARGING"},
    {65660, "LIBKVIT_PARAM_CAN_PRINT_WHILE_ON_BATTERY"},
    {65661, "LIBKVIT_PARAM_MAC_ADDRESS"},
    {65662, "LIBKVIT_PARAM_FN_FISCAL"},
    {65663, "LIBKVIT_PARAM_NETWORK_ERROR"},
    {65664, "LIBKVIT_PARAM_OFD_ERROR"},
    {65665, "LIBKVIT_PARAM_FN_ERROR"},
    {65666, "LIBKVIT_PARAM_COMMAND_CODE"},
    {65667, "LIBKVIT_PARAM_PRINTER_TEMPERATURE"},
    {65668, "LIBKVIT_PARAM_RECORDS_TYPE"},
    {65669, "LIBKVIT_PARAM_OFD_FISCAL_SIGN"},
    {65670, "LIBKVIT_PARAM_HAS_OFD_TICKET"},
    {65672, "LIBKVIT_PARAM_RTC_FAULT"},
    {65673, "LIBKVIT_PARAM_SETTINGS_FAULT"},
    {65674, "LIBKVIT_PARAM_COUNTERS_FAULT"},
    {65675, "LIBKVIT_PARAM_USER_MEMORY_FAULT"},
    {65676, "LIBKVIT_PARAM_SERVICE_COUNTERS_FAULT"},
    {65677, "LIBKVIT_PARAM_ATTRIBUTES_FAULT"},
    {65678, "LIBKVIT_PARAM_FN_FAULT"},
    {65679, "LIBKVIT_PARAM_INVALID_FN"},
    {65680, "LIBKVIT_PARAM_HARD_FAULT"},
    {65681, "LIBKVIT_PARAM_MEMORY_MANAGER_FAULT"},
    {65682, "LIBKVIT_PARAM_SCRIPTS_FAULT"},
    {65683, "LIBKVIT_PARAM_FULL_RESET"},
    {65684, "LIBKVIT_PARAM_WAIT_FOR_REBOOT"},
    {65685, "LIBKVIT_PARAM_SCALE_PERCENT"},
    {65686, "LIBKVIT_PARAM_FN_NEED_REPLACEMENT"},
    {65687, "LIBKVIT_PARAM_FN_RESOURCE_EXHAUSTED"},
    {65688, "LIBKVIT_PARAM_FN_MEMORY_OVERFLOW"},
    {65689, "LIBKVIT_PARAM_FN_OFD_TIMEOUT"},
    {65690, "LIBKVIT_PARAM_FN_CRITICAL_ERROR"},
    {65691, "LIBKVIT_PARAM_OFD_MESSAGE_READ"},
    {65692, "LIBKVIT_PARAM_DEVICE_MIN_FFD_VERSION"},
    {65693, "LIBKVIT_PARAM_DEVICE_MAX_FFD_VERSION"},
    {65694, "LIBKVIT_PARAM_DEVICE_UPTIME"},
    {65695, "LIBKVIT_PARAM_NOMENCLATURE_TYPE"},
    {65696, "LIBKVIT_PARAM_GTIN"},
    {65697, "LIBKVIT_PARAM_FN_DOCUMENT_TYPE"},
    {65698, "LIBKVIT_PARAM_NETWORK_ERROR_TEXT"},
    {65699, "LIBKVIT_PARAM_FN_ERROR_TEXT"},
    {65700, "LIBKVIT_PARAM_OFD_ERROR_TEXT"},
    {65701, "LIBKVIT_PARAM_USER_SCRIPT_ID"},
    {65702, "LIBKVIT_PARAM_USER_SCRIPT_PARAMETER"},
    {65703, "LIBKVIT_PARAM_USER_MEMORY_OPERATION"},
    {65704, "LIBKVIT_PARAM_USER_MEMORY_DATA"},
    {65705, "LIBKVIT_PARAM_USER_MEMORY_STRING"},
    {65706, "LIBKVIT_PARAM_USER_MEMORY_ADDRESS"},
    {65707, "LIBKVIT_PARAM_FN_PRESENT"},
    {65709, "LIBKVIT_PARAM_DOCUMENT_PRINTED"},
    {65710, "LIBKVIT_PARAM_DISCOUNT_SUM"},
    {65711, "LIBKVIT_PARAM_SURCHARGE_SUM"},
    {65712, "LIBKVIT_PARAM_LK_USER_CODE"},
    {65714, "LIBKVIT_PARAM_DEFER"},
    {65715, "LIBKVIT_PARAM_CAP_54FZ"},
    {65716, "LIBKVIT_PARAM_CAP_MANUAL_CLICHE_CONTROL"},
    {65717, "LIBKVIT_PARAM_CAP_PAYMENTS_COUNT"},
    {65718, "LIBKVIT_PARAM_FIRMWARE_CHUNK_SIZE"},
    {65719, "LIBKVIT_PARAM_FIRMWARE_CHUNK_DATA"},
    {65720, "LIBKVIT_PARAM_FN_FLAGS"},
    {65721, "LIBKVIT_PARAM_PRINT_FOOTER"},
    {65727, "LIBKVIT_PARAM_ETHERNET_CONFIG_TIMEOUT"},
    {65728, "LIBKVIT_PARAM_ETHERNET_DHCP"},
    {65729, "LIBKVIT_PARAM_ETHERNET_IP"},
    {65730, "LIBKVIT_PARAM_ETHERNET_MASK"},
    {65731, "LIBKVIT_PARAM_ETHERNET_GATEWAY"},
    {65732, "LIBKVIT_PARAM_ETHERNET_PORT"},
    {65733, "LIBKVIT_PARAM_ETHERNET_DNS_IP"},
    {65734, "LIBKVIT_PARAM_ETHERNET_DNS_STATIC"},
    {65735, "LIBKVIT_PARAM_STORE_IN_JOURNAL"},
    {65736, "LIBKVIT_PARAM_NEW_PLATFORM"},
    {65737, "LIBKVIT_PARAM_UNIT_RELEASE_VERSION"},
    {65738, "LIBKVIT_PARAM_USE_VAT18"},
    {65739, "LIBKVIT_PARAM_TAG_NAME"},
    {65740, "LIBKVIT_PARAM_TAG_TYPE"},
    {65741, "LIBKVIT_PARAM_TAG_IS_COMPLEX"},
    {65742, "LIBKVIT_PARAM_TAG_IS_REPEATABLE"},
    {65743, "LIBKVIT_PARAM_SHIFT_AUTO_OPENED"},
    {65744, "LIBKVIT_PARAM_CONTAINER_FIRMWARE_VERSION"},
    {65745, "LIBKVIT_PARAM_CONTAINER_CONFIGURATION_VERSION"},
    {65746, "LIBKVIT_PARAM_CONTAINER_BOOTLOADER_VERSION"},
    {65747, "LIBKVIT_PARAM_CONTAINER_SCRIPTS_VERSION"},
    {65748, "LIBKVIT_PARAM_PAPER_NEAR_END"},
    {65749, "LIBKVIT_PARAM_REPORT_ELECTRONICALLY"},
    {65752, "LIBKVIT_PARAM_UIN"},
    {65753, "LIBKVIT_PARAM_VERSION"},
    {65755, "LIBKVIT_PARAM_CAP_DISABLE_PRINT_REPORTS"},
    {65756, "LIBKVIT_PARAM_REGISTRATION_NUMBER"},
    {65757, "LIBKVIT_PARAM_PIXEL_BUFFER"},
    {65758, "LIBKVIT_PARAM_REPEAT_NUMBER"},
    {65759, "LIBKVIT_PARAM_FIELD_TYPE"},
    {65760, "LIBKVIT_PARAM_MARKING_CODE"},
    {65761, "LIBKVIT_PARAM_CONTAINER_DIRECT_BOOT_VERSION"},
    {65762, "LIBKVIT_PARAM_SCRIPT_NAME"},
    {65763, "LIBKVIT_PARAM_SCRIPT_HASH"},
    {65764, "LIBKVIT_PARAM_RECORDS_ID"},
    {65765, "LIBKVIT_PARAM_USER_SCRIPT_RESULT_1"},
    {65766, "LIBKVIT_PARAM_USER_SCRIPT_RESULT_2"},
    {65767, "LIBKVIT_PARAM_USER_SCRIPT_RESULT_3"},
    {65768, "LIBKVIT_PARAM_USER_SCRIPT_RESULT_4"},
    {65769, "LIBKVIT_PARAM_USER_SCRIPT_RESULT_5"},
    {65770, "LIBKVIT_PARAM_IS_USER_SCRIPT"},
    {65771, "LIBKVIT_PARAM_DOCUMENT_NUMBER_END"},
    {65772, "LIBKVIT_PARAM_SHIFT_NUMBER_END"},
    {65773, "LIBKVIT_PARAM_SCRIPT_CODE"},
    {65774, "LIBKVIT_PARAM_SCRIPT_RESULT"},
    {65775, "LIBKVIT_PARAM_SCRIPT_TYPE"},
    {65776, "LIBKVIT_PARAM_WIFI_CONFIG_TIMEOUT"},
    {65777, "LIBKVIT_PARAM_WIFI_DHCP"},
    {65778, "LIBKVIT_PARAM_WIFI_IP"},
    {65779, "LIBKVIT_PARAM_WIFI_MASK"},
    {65780, "LIBKVIT_PARAM_WIFI_GATEWAY"},
    {65781, "LIBKVIT_PARAM_WIFI_PORT"},
    {65782, "LIBKVIT_PARAM_UC_VERSION"},
    {65783, "LIBKVIT_PARAM_UC_AVAILABLE_MEMORY"},
    {65784, "LIBKVIT_PARAM_UC_USED_MEMORY_BY_SUMS"},
    {65785, "LIBKVIT_PARAM_UC_USED_MEMORY_BY_QUANTITIES"},
    {65786, "LIBKVIT_PARAM_UC_LAYER_1"},
    {65787, "LIBKVIT_PARAM_UC_FLAGS_1"},
    {65788, "LIBKVIT_PARAM_UC_MASK_1"},
    {65789, "LIBKVIT_PARAM_UC_LAYER_VALUE_1"},
    {65790, "LIBKVIT_PARAM_UC_LAYER_2"},
    {65791, "LIBKVIT_PARAM_UC_FLAGS_2"},
    {65792, "LIBKVIT_PARAM_UC_MASK_2"},
    {65793, "LIBKVIT_PARAM_UC_LAYER_VALUE_2"},
    {65794, "LIBKVIT_PARAM_UC_LAYER_3"},
    {65795, "LIBKVIT_PARAM_UC_FLAGS_3"},
    {65796, "LIBKVIT_PARAM_UC_MASK_3"},
    {65797, "LIBKVIT_PARAM_UC_LAYER_VALUE_3"},
    {65798, "LIBKVIT_PARAM_UC_LAYER_4"},
    {65799, "LIBKVIT_PARAM_UC_FLAGS_4"},
    {65800, "LIBKVIT_PARAM_UC_MASK_4"},
    {65801, "LIBKVIT_PARAM_UC_LAYER_VALUE_4"},
    {65802, "LIBKVIT_PARAM_RECEIPTS_COUNT"},
    {65803, "LIBKVIT_PARAM_PAYMENTS_SUM_CASH"},
    {65804, "LIBKVIT_PARAM_PAYMENTS_SUM_ELECTRONICALLY"},
    {65805, "LIBKVIT_PARAM_PAYMENTS_SUM_PREPAID"},
    {65806, "LIBKVIT_PARAM_PAYMENTS_SUM_CREDIT"},
    {65807, "LIBKVIT_PARAM_PAYMENTS_SUM_OTHER"},
    {65808, "LIBKVIT_PARAM_TAXES_SUM_VAT20"},
    {65809, "LIBKVIT_PARAM_TAXES_SUM_VAT120"},
    {65810, "LIBKVIT_PARAM_TAXES_SUM_VAT10"},
    {65811, "LIBKVIT_PARAM_TAXES_SUM_VAT110"},
    {65812, "LIBKVIT_PARAM_TAXES_SUM_VAT0"},
    {65813, "LIBKVIT_PARAM_TAXES_SUM_NO"},
    {65814, "LIBKVIT_PARAM_CORRECTIONS_COUNT"},
    {65815, "LIBKVIT_PARAM_CORRECTIONS_SUM"},
    {65816, "LIBKVIT_PARAM_FN_COUNTERS_TYPE"},
    {65817, "LIBKVIT_PARAM_FN_DAYS_REMAIN"},
    {65818, "LIBKVIT_PARAM_FREE_MEMORY"},
    {65819, "LIBKVIT_PARAM_FN_MAX_FFD_VERSION"},
    {65820, "LIBKVIT_PARAM_RECEIPTS_SUM"},
    {65822, "LIBKVIT_PARAM_UNIVERSAL_COUNTERS_FAULT"},
    {65826, "LIBKVIT_PARAM_MARKING_CODE_TYPE"},
    {65827, "LIBKVIT_PARAM_SETTING_NAME"},
    {65828, "LIBKVIT_PARAM_SETTING_TYPE"},
    {65829, "LIBKVIT_PARAM_FONT_WIDTH"},
    {65830, "LIBKVIT_PARAM_REMOTE_CALL"},
    {65831, "LIBKVIT_PARAM_SCRIPT_PARAMS"},
    {65832, "LIBKVIT_PARAM_IGNORE_EMPTY"},
    {65833, "LIBKVIT_PARAM_METHOD_DATA"},
    {65834, "LIBKVIT_PARAM_METHOD_RESULT"},
    {65835, "LIBKVIT_PARAM_RPC_SERVER_OS"},
    {65836, "LIBKVIT_PARAM_RPC_SERVER_VERSION"},
    {65837, "LIBKVIT_PARAM_RPC_DRIVER_VERSION"},
    {65839, "LIBKVIT_PARAM_BOUND"},
    {65840, "LIBKVIT_PARAM_COMMODITIES_TABLE_FAULT"},
    {65841, "LIBKVIT_PARAM_HAS_ADDITIONAL_DATA"},
    {65842, "LIBKVIT_PARAM_FISCAL_SIGN_ARCHIVE"},
    {65843, "LIBKVIT_PARAM_COMMAND_GROUP"},
    {65844, "LIBKVIT_PARAM_ERROR_CODE"},
    {65845, "LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT"},
    {65846, "LIBKVIT_PARAM_MARKING_CODE_STATUS"},
    {65847, "LIBKVIT_PARAM_MARKING_CODE_VALIDATION_RESULT"},
    {65848, "LIBKVIT_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR"},
    {65849, "LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR"},
    {65850, "LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY"},
    {65851, "LIBKVIT_PARAM_MEASUREMENT_UNIT"},
    {65852, "LIBKVIT_PARAM_MARKING_PROCESSING_MODE"},
    {65853, "LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY"},
    {65854, "LIBKVIT_PARAM_PRODUCT_CODE"},
    {65855, "LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS"},
    {65856, "LIBKVIT_PARAM_INSURANCE_ACTIVITY"},
    {65857, "LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY"},
    {65858, "LIBKVIT_PARAM_TLV_LIST"},
    {65859, "LIBKVIT_PARAM_CHECK_MARKING_SERVER_READY"},
    {65860, "LIBKVIT_PARAM_MARKING_SERVER_RESPONSE_TIME"},
    {65861, "LIBKVIT_PARAM_MARKING_SERVER_ERROR_CODE"},
    {65862, "LIBKVIT_PARAM_MARKING_SERVER_ERROR_DESCRIPTION"},
    {65863, "LIBKVIT_PARAM_ISM_ERROR"},
    {65864, "LIBKVIT_PARAM_ISM_ERROR_TEXT"},
    {65865, "LIBKVIT_PARAM_MARKING_MODE_CHECKING_STATUS"},
    {65866, "LIBKVIT_PARAM_MARK_CHECKING_COUNT"},
    {65867, "LIBKVIT_PARAM_MARK_SOLD_COUNT"},
    {65868, "LIBKVIT_PARAM_NOTICE_IS_BEGIN"},
    {65869, "LIBKVIT_PARAM_NOTICE_FREE_MEMORY"},
    {65870, "LIBKVIT_PARAM_NOTICE_COUNT"},
    {65871, "LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER"},
    {65872, "LIBKVIT_PARAM_DOCUMENT_TYPE"},
    {65873, "LIBKVIT_PARAM_PRINT_REPORT"},
    {65874, "LIBKVIT_PARAM_FN_EXECUTION"},
    {65875, "LIBKVIT_PARAM_MCU_SN"},
    {65876, "LIBKVIT_PARAM_MCU_PART_ID"},
    {65877, "LIBKVIT_PARAM_MCU_PART_NAME"},
    {65878, "LIBKVIT_PARAM_IS_REQUEST_SENT"},
    {65879, "LIBKVIT_PARAM_FN_CHECK_MARK_TIME"},
    {65880, "LIBKVIT_PARAM_SENDING_MARK_TIME"},
    {65881, "LIBKVIT_PARAM_MARKING_SERVER_EXCHANGE_TIME"},
    {65882, "LIBKVIT_PARAM_FULL_SENDING_MARK_TIME"},
    {65883, "LIBKVIT_PARAM_MARK_CHECKING_STATUS_IN_CASH"},
    {65884, "LIBKVIT_PARAM_MARK_CHECKING_TYPE_IN_CASH"},
    {65885, "LIBKVIT_PARAM_MARK_CHECKING_STAGE_IN_CASH"},
    {65886, "LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT"},
    {65887, "LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION"},
    {65888, "LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI"},
    {65889, "LIBKVIT_PARAM_MARKING_CODE_CLEAR"},
    {65890, "LIBKVIT_PARAM_MODULE_ADDRESS"},
    {65891, "LIBKVIT_PARAM_SEGMENT_ADDRESS"},
    {65892, "LIBKVIT_PARAM_LAST_SUCCESSFUL_OKP"},
    {65893, "LIBKVIT_PARAM_FN_SERIAL_NUMBER"},
    {65894, "LIBKVIT_PARAM_ECR_REGISTRATION_NUMBER"},
    {65895, "LIBKVIT_PARAM_OFD_VATIN"},
    {65896, "LIBKVIT_PARAM_FNS_URL"},
    {65897, "LIBKVIT_PARAM_MACHINE_NUMBER"},
    {65898, "LIBKVIT_PARAM_MARKING_PRODUCT_ID"},
    {65899, "LIBKVIT_PARAM_TIMEOUT"},
    {65900, "LIBKVIT_PARAM_PRINT_UPDATE_FNM_KEYS_REPORT"},
    {65901, "LIBKVIT_PARAM_FN_KEYS_UPDATER_SERVER_URI"},
    {65902, "LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY"},
    {65903, "LIBKVIT_PARAM_LAST"},
    {70000, "LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY"},
    {70001, "LIBKVIT_PARAM_CATERING_ACTIVITY"},
    {70002, "LIBKVIT_PARAM_WHOLESALE_ACTIVITY"},
    {999998, "LIBKVIT_PARAM_CONNECT_DATE_TIME"},
    {999999, "LIBKVIT_PARAM_OKP_ADDRESS"},
};

// Values of LIBKVIT_PARAM_TEXT_WRAP (65537)
constexpr name_row text_wrap_rows[] = {
    {0, "LIBKVIT_TW_NONE"},
    {1, "LIBKVIT_TW_WORDS"},
    {2, "LIBKVIT_TW_CHARS"},
};
// The pattern shared by the value tables: the highest row number plus one gives the size, here 2 +
// 1 = 3, so each row is certain to fit and a new row enlarges the array by itself. A new table
// takes effect only once it also has an entry in enumerated_params.
constexpr auto text_wrap_names = direct_index<max_number(text_wrap_rows) + 1>(text_wrap_rows);

// Values of LIBKVIT_PARAM_ALIGNMENT (65538)
constexpr name_row alignment_rows[] = {
    {0, "LIBKVIT_ALIGNMENT_LEFT"},
    {1, "LIBKVIT_ALIGNMENT_CENTER"},
    {2, "LIBKVIT_ALIGNMENT_RIGHT"},
};
constexpr auto alignment_names = direct_index<max_number(alignment_rows) + 1>(alignment_rows);

// Values of LIBKVIT_PARAM_RECEIPT_TYPE (65545)
constexpr name_row receipt_type_rows[] = {
    {0, "LIBKVIT_RT_CLOSED"},
    {1, "LIBKVIT_RT_SELL"},
    {2, "LIBKVIT_RT_SELL_RETURN"},
    {4, "LIBKVIT_RT_BUY"},
    {5, "LIBKVIT_RT_BUY_RETURN"},
    {7, "LIBKVIT_RT_SELL_CORRECTION"},
    {8, "LIBKVIT_RT_SELL_RETURN_CORRECTION"},
    {9, "LIBKVIT_RT_BUY_CORRECTION"},
    {10, "LIBKVIT_RT_BUY_RETURN_CORRECTION"},
};
// The numbering has gaps: the highest row is 10, so there are 11 slots, and slots 3 and 6 stay
// empty. A value of 3 is therefore inside the table but has no name, and is shown as its number in
// parentheses only.
constexpr auto receipt_type_names = direct_index<max_number(receipt_type_rows) + 1>(receipt_type_rows);

// Values of LIBKVIT_PARAM_REPORT_TYPE (65546)
constexpr name_row report_type_rows[] = {
    {0, "LIBKVIT_RT_CLOSE_SHIFT"},
    {1, "LIBKVIT_RT_X"},
    {2, "LIBKVIT_RT_LAST_DOCUMENT"},
    {3, "LIBKVIT_RT_OFD_EXCHANGE_STATUS"},
    {4, "LIBKVIT_RT_KKT_DEMO"},
    {5, "LIBKVIT_RT_KKT_INFO"},
    {6, "LIBKVIT_RT_OFD_TEST"},
    {7, "LIBKVIT_RT_FN_DOC_BY_NUMBER"},
    {8, "LIBKVIT_RT_QUANTITY"},
    {9, "LIBKVIT_RT_DEPARTMENTS"},
    {10, "LIBKVIT_RT_OPERATORS"},
    {11, "LIBKVIT_RT_HOURS"},
    {12, "LIBKVIT_RT_FN_REGISTRATIONS"},
    {13, "LIBKVIT_RT_FN_SHIFT_TOTAL_COUNTERS"},
    {14, "LIBKVIT_RT_FN_TOTAL_COUNTERS"},
    {15, "LIBKVIT_RT_FN_NOT_SENT_DOCUMENTS_COUNTERS"},
    {16, "LIBKVIT_RT_COMMODITIES_BY_TAXATION_TYPES"},
    {17, "LIBKVIT_RT_COMMODITIES_BY_DEPARTMENTS"},
    {18, "LIBKVIT_RT_COMMODITIES_BY_SUMS"},
    {19, "LIBKVIT_RT_START_SERVICE"},
    {20, "LIBKVIT_RT_DISCOUNTS"},
    {21, "LIBKVIT_RT_JOURNAL_DOCUMENT_BY_NUMBERS"},
    {22, "LIBKVIT_RT_JOURNAL_DOCUMENT_BY_SHIFTS"},
    {23, "LIBKVIT_RT_CLOSE_SHIFT_REPORTS"},
    {30, "LIBKVIT_RT_FN_ARCHIVE_DOC_BY_NUMBER"},
};
// The prefix LIBKVIT_RT_ is shared by receipt types, report types and record types, so a name
// alone does not tell which table it belongs to. The value 1 is LIBKVIT_RT_SELL, LIBKVIT_RT_X or
// LIBKVIT_RT_FN_DOCUMENT_TLVS depending on the parameter id. Keep the rows in separate tables. The
// size here is 31, with slots 24 to 29 empty.
constexpr auto report_type_names = direct_index<max_number(report_type_rows) + 1>(report_type_rows);

// Values of LIBKVIT_PARAM_CUT_TYPE (65552)
constexpr name_row cut_type_rows[] = {
    {0, "LIBKVIT_CT_FULL"},
    {1, "LIBKVIT_CT_PART"},
};
// These names share the prefix LIBKVIT_CT_ with the counter types of parameter 65615, where 0 and
// 1 have other meanings.
constexpr auto cut_type_names = direct_index<max_number(cut_type_rows) + 1>(cut_type_rows);

// Values of LIBKVIT_PARAM_PAYMENT_TYPE (65564)
constexpr name_row payment_type_rows[] = {
    {0, "LIBKVIT_PT_CASH"},    {1, "LIBKVIT_PT_ELECTRONICALLY"},
    {2, "LIBKVIT_PT_PREPAID"}, {3, "LIBKVIT_PT_CREDIT"},
    {4, "LIBKVIT_PT_OTHER"},   {5, "LIBKVIT_PT_6"},
    {6, "LIBKVIT_PT_7"},       {7, "LIBKVIT_PT_8"},
    {8, "LIBKVIT_PT_9"},       {9, "LIBKVIT_PT_10"},
};
// From 5 on, the digit in the name is one higher than the value: 5 is LIBKVIT_PT_6 and 9 is
// LIBKVIT_PT_10. The row number is what counts for the lookup, so do not align it with the name.
constexpr auto payment_type_names = direct_index<max_number(payment_type_rows) + 1>(payment_type_rows);

// Values of LIBKVIT_PARAM_TAX_TYPE (65569)
constexpr name_row tax_type_rows[] = {
    {0, "LIBKVIT_TAX_DEPARTMENT"}, {1, "LIBKVIT_TAX_VAT18"},   {2, "LIBKVIT_TAX_VAT10"}, {3, "LIBKVIT_TAX_VAT118"},
    {4, "LIBKVIT_TAX_VAT110"},     {5, "LIBKVIT_TAX_VAT0"},    {6, "LIBKVIT_TAX_NO"},    {7, "LIBKVIT_TAX_VAT20"},
    {8, "LIBKVIT_TAX_VAT120"},     {9, "LIBKVIT_TAX_INVALID"},
};
// The numbers do not follow the tax rates: VAT18 is 1, while VAT20 is 7 and VAT120 is 8. Sorting
// or renumbering the rows by rate would attach wrong names to values.
constexpr auto tax_type_names = direct_index<max_number(tax_type_rows) + 1>(tax_type_rows);

// Values of LIBKVIT_PARAM_TAX_MODE (65571)
constexpr name_row tax_mode_rows[] = {
    {0, "LIBKVIT_TM_POSITION"},
    {1, "LIBKVIT_TM_UNIT"},
};
constexpr auto tax_mode_names = direct_index<max_number(tax_mode_rows) + 1>(tax_mode_rows);

// Values of LIBKVIT_PARAM_BARCODE_TYPE (65577)
constexpr name_row barcode_type_rows[] = {
    {0, "LIBKVIT_BT_EAN_8"},    {1, "LIBKVIT_BT_EAN_13"},   {2, "LIBKVIT_BT_UPC_A"},
    {3, "LIBKVIT_BT_UPC_E"},    {4, "LIBKVIT_BT_CODE_39"},  {5, "LIBKVIT_BT_CODE_93"},
    {6, "LIBKVIT_BT_CODE_128"}, {7, "LIBKVIT_BT_CODABAR"},  {8, "LIBKVIT_BT_ITF"},
    {9, "LIBKVIT_BT_ITF_14"},   {10, "LIBKVIT_BT_GS1_128"}, {11, "LIBKVIT_BT_QR"},
    {12, "LIBKVIT_BT_PDF417"},  {13, "LIBKVIT_BT_AZTEC"},   {14, "LIBKVIT_BT_CODE_39_EXTENDED"},
};
constexpr auto barcode_type_names = direct_index<max_number(barcode_type_rows) + 1>(barcode_type_rows);

// Values of LIBKVIT_PARAM_BARCODE_CORRECTION (65580)
constexpr name_row barcode_correction_rows[] = {
    {0, "LIBKVIT_BC_DEFAULT"}, {1, "LIBKVIT_BC_0"}, {2, "LIBKVIT_BC_1"}, {3, "LIBKVIT_BC_2"}, {4, "LIBKVIT_BC_3"},
    {5, "LIBKVIT_BC_4"},       {6, "LIBKVIT_BC_5"}, {7, "LIBKVIT_BC_6"}, {8, "LIBKVIT_BC_7"}, {9, "LIBKVIT_BC_8"},
};
// The value is one above the digit in the name, because 0 is taken by LIBKVIT_BC_DEFAULT: 1 is
// LIBKVIT_BC_0 and 9 is LIBKVIT_BC_8.
constexpr auto barcode_correction_names =
    direct_index<max_number(barcode_correction_rows) + 1>(barcode_correction_rows);

// Values of LIBKVIT_PARAM_DATA_TYPE (65587)
constexpr name_row data_type_rows[] = {
    {0, "LIBKVIT_DT_STATUS"},
    {1, "LIBKVIT_DT_CASH_SUM"},
    {2, "LIBKVIT_DT_UNIT_VERSION"},
    {3, "LIBKVIT_DT_PICTURE_INFO"},
    {5, "LIBKVIT_DT_REGISTRATIONS_SUM"},
    {6, "LIBKVIT_DT_REGISTRATIONS_COUNT"},
    {7, "LIBKVIT_DT_PAYMENT_SUM"},
    {8, "LIBKVIT_DT_CASHIN_SUM"},
    {9, "LIBKVIT_DT_CASHIN_COUNT"},
    {10, "LIBKVIT_DT_CASHOUT_SUM"},
    {11, "LIBKVIT_DT_CASHOUT_COUNT"},
    {12, "LIBKVIT_DT_REVENUE"},
    {13, "LIBKVIT_DT_DATE_TIME"},
    {14, "LIBKVIT_DT_SHIFT_STATE"},
    {15, "LIBKVIT_DT_RECEIPT_STATE"},
    {16, "LIBKVIT_DT_SERIAL_NUMBER"},
    {17, "LIBKVIT_DT_MODEL_INFO"},
    {18, "LIBKVIT_DT_RECEIPT_LINE_LENGTH"},
    {19, "LIBKVIT_DT_CUTTER_RESOURCE"},
    {20, "LIBKVIT_DT_STEP_RESOURCE"},
    {21, "LIBKVIT_DT_TERMAL_RESOURCE"},
    {22, "LIBKVIT_DT_ENVD_MODE"},
    {23, "LIBKVIT_DT_SHIFT_TAX_SUM"},
    {24, "LIBKVIT_DT_RECEIPT_TAX_SUM"},
    {25, "LIBKVIT_DT_NON_NULLABLE_SUM"},
    {26, "LIBKVIT_DT_RECEIPT_COUNT"},
    {27, "LIBKVIT_DT_CANCELLATION_COUNT_ALL"},
    {28, "LIBKVIT_DT_CANCELLATION_SUM"},
    {29, "LIBKVIT_DT_CANCELLATION_SUM_ALL"},
    {30, "LIBKVIT_DT_POWER_SOURCE_STATE"},
    {31, "LIBKVIT_DT_CANCELLATION_COUNT"},
    {32, "LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS"},
    {33, "LIBKVIT_DT_PRINTER_TEMPERATURE_STATUS"},
    {34, "LIBKVIT_DT_FATAL_STATUS"},
    {35, "LIBKVIT_DT_MAC_ADDRESS"},
    {36, "LIBKVIT_DT_DEVICE_UPTIME"},
    {37, "LIBKVIT_DT_RECEIPT_BYTE_COUNT"},
    {38, "LIBKVIT_DT_DISCOUNT_AND_SURCHARGE_SUM"},
    {39, "LIBKVIT_DT_LK_USER_CODE"},
    {40, "LIBKVIT_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME"},
    {41, "LIBKVIT_DT_SHORT_STATUS"},
    {42, "LIBKVIT_DT_PICTURES_ARRAY_INFO"},
    {43, "LIBKVIT_DT_ETHERNET_INFO"},
    {44, "LIBKVIT_DT_SCRIPTS_INFO"},
    {45, "LIBKVIT_DT_SHIFT_TOTALS"},
    {46, "LIBKVIT_DT_WIFI_INFO"},
    {47, "LIBKVIT_DT_FONT_INFO"},
    {49, "LIBKVIT_DT_LAST_SENT_ISM_NOTICE_DATE_TIME"},
    {50, "LIBKVIT_DT_MCU_INFO"},
    {98, "LIBKVIT_DT_LK_EXCHANGE_STATUS"},
    {99, "LIBKVIT_DT_SOFTWARE_CRC"},
};
// The two rows 98 and 99 stretch the table to 100 slots. Slots 4, 48 and 51 to 97 are empty, so a
// value such as 60 passes the size check and still yields no name.
constexpr auto data_type_names = direct_index<max_number(data_type_rows) + 1>(data_type_rows);

// Values of LIBKVIT_PARAM_SHIFT_STATE (65592)
constexpr name_row shift_state_rows[] = {
    {0, "LIBKVIT_SS_CLOSED"},
    {1, "LIBKVIT_SS_OPENED"},
    {2, "LIBKVIT_SS_EXPIRED"},
};
constexpr auto shift_state_names = direct_index<max_number(shift_state_rows) + 1>(shift_state_rows);

// Values of LIBKVIT_PARAM_UNIT_TYPE (65609)
constexpr name_row unit_type_rows[] = {
    {0, "LIBKVIT_UT_FIRMWARE"},     {1, "LIBKVIT_UT_CONFIGURATION"}, {2, "LIBKVIT_UT_TEMPLATES"},
    {3, "LIBKVIT_UT_CONTROL_UNIT"}, {4, "LIBKVIT_UT_BOOT"},
};
constexpr auto unit_type_names = direct_index<max_number(unit_type_rows) + 1>(unit_type_rows);

// Values of LIBKVIT_PARAM_COUNTER_TYPE (65615)
constexpr name_row counter_type_rows[] = {
    {0, "LIBKVIT_CT_ROLLUP"},
    {1, "LIBKVIT_CT_RESETTABLE"},
};
constexpr auto counter_type_names = direct_index<max_number(counter_type_rows) + 1>(counter_type_rows);

// Values of LIBKVIT_PARAM_STEP_COUNTER_TYPE (65616)
constexpr name_row step_counter_type_rows[] = {
    {0, "LIBKVIT_SCT_OVERALL"},
    {1, "LIBKVIT_SCT_FORWARD"},
};
constexpr auto step_counter_type_names = direct_index<max_number(step_counter_type_rows) + 1>(step_counter_type_rows);

// Values of LIBKVIT_PARAM_FN_DATA_TYPE (65622)
constexpr name_row fn_data_type_rows[] = {
    {0, "LIBKVIT_FNDT_TAG_VALUE"},
    {1, "LIBKVIT_FNDT_OFD_EXCHANGE_STATUS"},
    {2, "LIBKVIT_FNDT_FN_INFO"},
    {3, "LIBKVIT_FNDT_LAST_REGISTRATION"},
    {4, "LIBKVIT_FNDT_LAST_RECEIPT"},
    {5, "LIBKVIT_FNDT_LAST_DOCUMENT"},
    {6, "LIBKVIT_FNDT_SHIFT"},
    {7, "LIBKVIT_FNDT_FFD_VERSIONS"},
    {8, "LIBKVIT_FNDT_VALIDITY"},
    {9, "LIBKVIT_FNDT_REG_INFO"},
    {10, "LIBKVIT_FNDT_DOCUMENTS_COUNT_IN_SHIFT"},
    {11, "LIBKVIT_FNDT_ERRORS"},
    {12, "LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER"},
    {13, "LIBKVIT_FNDT_DOCUMENT_BY_NUMBER"},
    {14, "LIBKVIT_FNDT_REGISTRATION_TLV"},
    {15, "LIBKVIT_FNDT_ERROR_DETAIL"},
    {16, "LIBKVIT_FNDT_VALIDITY_DAYS"},
    {17, "LIBKVIT_FNDT_FREE_MEMORY"},
    {18, "LIBKVIT_FNDT_TOTALS"},
    {19, "LIBKVIT_FNDT_ISM_ERRORS"},
    {20, "LIBKVIT_FNDT_ISM_EXCHANGE_STATUS"},
    {21, "LIBKVIT_FNDT_MARKING_MODE_STATUS"},
    {22, "LIBKVIT_FNDT_CHECK_MARK_TIME"},
    {99, "LIBKVIT_FNDT_OKP_ADDRESS"},
};
// Row 99 sets the size to 100 although the other rows end at 22. Slots 23 to 98 hold empty names.
constexpr auto fn_data_type_names = direct_index<max_number(fn_data_type_rows) + 1>(fn_data_type_rows);

// Values of LIBKVIT_PARAM_FN_TYPE (65635)
constexpr name_row fn_type_rows[] = {
    {0, "LIBKVIT_FNT_DEBUG"},
    {1, "LIBKVIT_FNT_RELEASE"},
    {2, "LIBKVIT_FNT_UNKNOWN"},
};
constexpr auto fn_type_names = direct_index<max_number(fn_type_rows) + 1>(fn_type_rows);

// Values of LIBKVIT_PARAM_FN_OPERATION_TYPE (65647)
constexpr name_row fn_operation_type_rows[] = {
    {0, "LIBKVIT_FNOP_REGISTRATION"},
    {1, "LIBKVIT_FNOP_CHANGE_FN"},
    {2, "LIBKVIT_FNOP_CHANGE_PARAMETERS"},
    {3, "LIBKVIT_FNOP_CLOSE_ARCHIVE"},
};
constexpr auto fn_operation_type_names = direct_index<max_number(fn_operation_type_rows) + 1>(fn_operation_type_rows);

// Values of LIBKVIT_PARAM_FN_STATE (65648)
constexpr name_row fn_state_rows[] = {
    {0, "LIBKVIT_FNS_INITIAL"},         {1, "LIBKVIT_FNS_CONFIGURED"},      {3, "LIBKVIT_FNS_FISCAL_MODE"},
    {7, "LIBKVIT_FNS_POSTFISCAL_MODE"}, {15, "LIBKVIT_FNS_ACCESS_ARCHIVE"},
};
// The state numbers are 0, 1, 3, 7 and 15, so the array has 16 slots of which five are named. A
// value in between, such as 2, is not rounded to a neighbouring state; it simply has no name.
constexpr auto fn_state_names = direct_index<max_number(fn_state_rows) + 1>(fn_state_rows);

// Values of LIBKVIT_PARAM_POWER_SOURCE_TYPE (65655)
constexpr name_row power_source_type_rows[] = {
    {0, "LIBKVIT_PST_POWER_SUPPLY"},
    {1, "LIBKVIT_PST_RTC_BATTERY"},
    {2, "LIBKVIT_PST_BATTERY"},
};
constexpr auto power_source_type_names = direct_index<max_number(power_source_type_rows) + 1>(power_source_type_rows);

// Values of LIBKVIT_PARAM_RECORDS_TYPE (65668)
constexpr name_row records_type_rows[] = {
    {0, "LIBKVIT_RT_LAST_DOCUMENT_LINES"},
    {1, "LIBKVIT_RT_FN_DOCUMENT_TLVS"},
    {2, "LIBKVIT_RT_EXEC_USER_SCRIPT"},
    {3, "LIBKVIT_RT_FIRMWARE"},
    {5, "LIBKVIT_RT_FN_REGISTRATION_TLVS"},
    {6, "LIBKVIT_RT_PARSE_COMPLEX_ATTR"},
    {7, "LIBKVIT_RT_FN_SUM_COUNTERS"},
    {8, "LIBKVIT_RT_FN_QUANTITY_COUNTERS"},
    {9, "LIBKVIT_RT_FN_UNSENT_DOCS_COUNTERS"},
    {10, "LIBKVIT_RT_SETTINGS"},
    {11, "LIBKVIT_RT_RUN_COMMAND"},
};
// Number 4 has no row, so its slot among the 12 is empty.
constexpr auto records_type_names = direct_index<max_number(records_type_rows) + 1>(records_type_rows);

// Values of LIBKVIT_PARAM_NOMENCLATURE_TYPE (65695)
constexpr name_row nomenclature_type_rows[] = {
    {0, "LIBKVIT_NT_FURS"},
    {1, "LIBKVIT_NT_MEDICINES"},
    {2, "LIBKVIT_NT_TOBACCO"},
    {3, "LIBKVIT_NT_SHOES"},
};
constexpr auto nomenclature_type_names = direct_index<max_number(nomenclature_type_rows) + 1>(nomenclature_type_rows);

// Values of LIBKVIT_PARAM_FN_DOCUMENT_TYPE (65697)
constexpr name_row fn_document_type_rows[] = {
    {1, "LIBKVIT_FN_DOC_REGISTRATION"},
    {2, "LIBKVIT_FN_DOC_OPEN_SHIFT"},
    {3, "LIBKVIT_FN_DOC_RECEIPT"},
    {4, "LIBKVIT_FN_DOC_BSO"},
    {5, "LIBKVIT_FN_DOC_CLOSE_SHIFT"},
    {6, "LIBKVIT_FN_DOC_CLOSE_FN"},
    {7, "LIBKVIT_FN_DOC_OPERATOR_CONFIRMATION"},
    {11, "LIBKVIT_FN_DOC_REREGISTRATION"},
    {21, "LIBKVIT_FN_DOC_EXCHANGE_STATUS"},
    {31, "LIBKVIT_FN_DOC_CORRECTION"},
    {41, "LIBKVIT_FN_DOC_BSO_CORRECTION"},
};
// The numbering starts at 1, which leaves slot 0 empty, and the last row gives 42 slots. These
// numbers are unrelated to those of LIBKVIT_PARAM_DOCUMENT_TYPE: 3 is LIBKVIT_FN_DOC_RECEIPT here
// and LIBKVIT_DT_RECEIPT_BUY there.
constexpr auto fn_document_type_names = direct_index<max_number(fn_document_type_rows) + 1>(fn_document_type_rows);

// Values of LIBKVIT_PARAM_USER_MEMORY_OPERATION (65703)
constexpr name_row user_memory_operation_rows[] = {
    {0, "LIBKVIT_UMO_GET_SIZE"},    {1, "LIBKVIT_UMO_READ_DATA"},    {2, "LIBKVIT_UMO_WRITE_DATA"},
    {3, "LIBKVIT_UMO_READ_STRING"}, {4, "LIBKVIT_UMO_WRITE_STRING"}, {5, "LIBKVIT_UMO_COMMIT"},
};
constexpr auto user_memory_operation_names =
    direct_index<max_number(user_memory_operation_rows) + 1>(user_memory_operation_rows);

// Values of LIBKVIT_PARAM_DEFER (65714)
constexpr name_row defer_rows[] = {
    {0, "LIBKVIT_DEFER_NONE"},
    {1, "LIBKVIT_DEFER_PRE"},
    {2, "LIBKVIT_DEFER_POST"},
    {3, "LIBKVIT_DEFER_OVERLAY"},
};
constexpr auto defer_names = direct_index<max_number(defer_rows) + 1>(defer_rows);

// Values of LIBKVIT_PARAM_TAG_TYPE (65740)
constexpr name_row tag_type_rows[] = {
    {0, "LIBKVIT_TAG_TYPE_STLV"},      {1, "LIBKVIT_TAG_TYPE_STRING"},  {2, "LIBKVIT_TAG_TYPE_ARRAY"},
    {3, "LIBKVIT_TAG_TYPE_FVLN"},      {4, "LIBKVIT_TAG_TYPE_BITS"},    {5, "LIBKVIT_TAG_TYPE_BYTE"},
    {6, "LIBKVIT_TAG_TYPE_VLN"},       {7, "LIBKVIT_TAG_TYPE_UINT_16"}, {8, "LIBKVIT_TAG_TYPE_UINT_32"},
    {9, "LIBKVIT_TAG_TYPE_UNIX_TIME"}, {10, "LIBKVIT_TAG_TYPE_BOOL"},
};
// The numbers agree one by one with the enumerators of ffd_tag_type, from tag_type_stlv as 0 to
// tag_type_bool as 10. The two lists are kept by hand, so a type added to the enumeration needs a
// row here to be shown by name.
constexpr auto tag_type_names = direct_index<max_number(tag_type_rows) + 1>(tag_type_rows);

// Values of LIBKVIT_PARAM_SCRIPT_TYPE (65775)
constexpr name_row script_type_rows[] = {
    {0, "LIBKVIT_SCRIPT_EXECUTABLE"},
    {1, "LIBKVIT_SCRIPT_JSON"},
    {2, "LIBKVIT_SCRIPT_SETTINGS"},
    {3, "LIBKVIT_SCRIPT_LIBRARY"},
};
constexpr auto script_type_names = direct_index<max_number(script_type_rows) + 1>(script_type_rows);

// Values of LIBKVIT_PARAM_FN_COUNTERS_TYPE (65816)
constexpr name_row fn_counters_type_rows[] = {
    {0, "LIBKVIT_FNCT_SHIFT"},
    {1, "LIBKVIT_FNCT_NON_NULLABLE"},
};
constexpr auto fn_counters_type_names = direct_index<max_number(fn_counters_type_rows) + 1>(fn_counters_type_rows);

// Values of LIBKVIT_PARAM_MARKING_CODE_TYPE (65826)
constexpr name_row marking_code_type_rows[] = {
    {0, "LIBKVIT_MCT12_UNKNOWN"},     {1, "LIBKVIT_MCT12_SHORT"},    {2, "LIBKVIT_MCT12_88_CHECK"},
    {3, "LIBKVIT_MCT12_44_NO_CHECK"}, {4, "LIBKVIT_MCT12_44_CHECK"}, {5, "LIBKVIT_MCT12_4_NO_CHECK"},
    {256, "LIBKVIT_MCT12_AUTO"},
};
// A single row, LIBKVIT_MCT12_AUTO at 256, makes this an array of 257 slots with 6 to 255 empty.
// The direct index trades that unused space for a lookup without a search.
constexpr auto marking_code_type_names = direct_index<max_number(marking_code_type_rows) + 1>(marking_code_type_rows);

// Values of LIBKVIT_PARAM_SETTING_TYPE (65828)
constexpr name_row setting_type_rows[] = {
    {0, "LIBKVIT_ST_NUMBER"},
    {1, "LIBKVIT_ST_STRING"},
    {2, "LIBKVIT_ST_BOOL"},
};
constexpr auto setting_type_names = direct_index<max_number(setting_type_rows) + 1>(setting_type_rows);

// Values of LIBKVIT_PARAM_MARKING_CODE_STATUS (65846)
constexpr name_row marking_code_status_rows[] = {
    {1, "LIBKVIT_MES_PIECE_SOLD"}, {2, "LIBKVIT_MES_DRY_FOR_SALE"}, {3, "LIBKVIT_MES_PIECE_RETURN"},
    {4, "LIBKVIT_MES_DRY_RETURN"}, {255, "LIBKVIT_MES_UNCHANGED"},
};
// There is no row for 0, and row 255 extends the table to 256 slots, with 5 to 254 empty. A status
// of 0 thus has no name, unlike 0 in most of the neighbouring tables.
constexpr auto marking_code_status_names =
    direct_index<max_number(marking_code_status_rows) + 1>(marking_code_status_rows);

// Values of LIBKVIT_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR (65848)
constexpr name_row marking_code_offline_validation_error_rows[] = {
    {0, "LIBKVIT_CER_CHECKED"}, {1, "LIBKVIT_CER_TYPE_INCORRECT"}, {2, "LIBKVIT_CER_NO_KEYS"},
    {3, "LIBKVIT_CER_NO_GS1"},  {4, "LIBKVIT_CER_OTHER"},
};
constexpr auto marking_code_offline_validation_error_names =
    direct_index<max_number(marking_code_offline_validation_error_rows) + 1>(
        marking_code_offline_validation_error_rows);

// Values of LIBKVIT_PARAM_MEASUREMENT_UNIT (65851)
constexpr name_row measurement_unit_rows[] = {
    {0, "LIBKVIT_IU_PIECE"},
    {10, "LIBKVIT_IU_GRAM"},
    {11, "LIBKVIT_IU_KILOGRAM"},
    {12, "LIBKVIT_IU_TON"},
    {20, "LIBKVIT_IU_CENTIMETER"},
    {21, "LIBKVIT_IU_DECIMETER"},
    {22, "LIBKVIT_IU_METER"},
    {30, "LIBKVIT_IU_SQUARE_CENTIMETER"},
    {31, "LIBKVIT_IU_SQUARE_DECIMETER"},
    {32, "LIBKVIT_IU_SQUARE_METER"},
    {40, "LIBKVIT_IU_MILLILITER"},
    {41, "LIBKVIT_IU_LITER"},
    {42, "LIBKVIT_IU_CUBIC_METER"},
    {50, "LIBKVIT_IU_KILOWATT_HOUR"},
    {51, "LIBKVIT_IU_GKAL"},
    {70, "LIBKVIT_IU_DAY"},
    {71, "LIBKVIT_IU_HOUR"},
    {72, "LIBKVIT_IU_MINUTE"},
    {73, "LIBKVIT_IU_SECOND"},
    {80, "LIBKVIT_IU_KILOBYTE"},
    {81, "LIBKVIT_IU_MEGABYTE"},
    {82, "LIBKVIT_IU_GIGABYTE"},
    {83, "LIBKVIT_IU_TERABYTE"},
    {255, "LIBKVIT_IU_OTHER"},
};
// Units are numbered in groups with gaps between them, for example 10 to 12 and then 20 to 22. The
// highest row is 255, which gives 256 slots; a number such as 13 falls into an empty one.
constexpr auto measurement_unit_names = direct_index<max_number(measurement_unit_rows) + 1>(measurement_unit_rows);

// Values of LIBKVIT_PARAM_MARKING_MODE_CHECKING_STATUS (65865)
constexpr name_row marking_mode_checking_status_rows[] = {
    {0, "LIBKVIT_MCS_BLOCK"},
    {1, "LIBKVIT_MCS_NO_MARK_FOR_CHECK"},
    {2, "LIBKVIT_MCS_MARK_RECEIVE_B1"},
    {3, "LIBKVIT_MCS_MARK_STATE_QUERY_B5"},
    {4, "LIBKVIT_MCS_MARK_STATE_ANSWER_B6"},
};
// The prefix LIBKVIT_MCS_ is used again for parameter 65883 further down, where 1 is
// LIBKVIT_MCS_EXECUTED instead of LIBKVIT_MCS_NO_MARK_FOR_CHECK. The parameter id decides which
// table applies.
constexpr auto marking_mode_checking_status_names =
    direct_index<max_number(marking_mode_checking_status_rows) + 1>(marking_mode_checking_status_rows);

// Values of LIBKVIT_PARAM_NOTICE_FREE_MEMORY (65869)
constexpr name_row notice_free_memory_rows[] = {
    {0, "LIBKVIT_NFM_LESS_50_PERCENT"},
    {1, "LIBKVIT_NFM_FROM_50_TO_80_PERCENT"},
    {2, "LIBKVIT_NFM_FROM_80_TO_90_PERCENT"},
    {3, "LIBKVIT_NFM_MORE_90_PERCENT"},
};
// The value is the number of a band, not a percentage: 2 is the band from 80 to 90 percent, while
// a value of 50 lies outside the four slots and has no name.
constexpr auto notice_free_memory_names =
    direct_index<max_number(notice_free_memory_rows) + 1>(notice_free_memory_rows);

// Values of LIBKVIT_PARAM_DOCUMENT_TYPE (65872)
constexpr name_row document_type_rows[] = {
    {0, "LIBKVIT_DT_CLOSED"},
    {1, "LIBKVIT_DT_RECEIPT_SELL"},
    {2, "LIBKVIT_DT_RECEIPT_SELL_RETURN"},
    {3, "LIBKVIT_DT_RECEIPT_BUY"},
    {4, "LIBKVIT_DT_RECEIPT_BUY_RETURN"},
    {5, "LIBKVIT_DT_OPEN_SHIFT"},
    {6, "LIBKVIT_DT_CLOSE_SHIFT"},
    {7, "LIBKVIT_DT_REGISTRATION"},
    {8, "LIBKVIT_DT_CLOSE_ARCHIVE"},
    {11, "LIBKVIT_DT_OFD_EXCHANGE_STATUS"},
    {12, "LIBKVIT_DT_RECEIPT_SELL_CORRECTION"},
    {13, "LIBKVIT_DT_RECEIPT_SELL_RETURN_CORRECTION"},
    {14, "LIBKVIT_DT_RECEIPT_BUY_CORRECTION"},
    {15, "LIBKVIT_DT_RECEIPT_BUY_RETURN_CORRECTION"},
    {20, "LIBKVIT_DT_DOCUMENT_SERVICE"},
    {21, "LIBKVIT_DT_DOCUMENT_COPY"},
};
// Slots 9, 10 and 16 to 19 of the 22 are empty. The prefix LIBKVIT_DT_ also belongs to the data
// types of parameter 65587, where 1 is LIBKVIT_DT_CASH_SUM and not LIBKVIT_DT_RECEIPT_SELL.
constexpr auto document_type_names = direct_index<max_number(document_type_rows) + 1>(document_type_rows);

// Values of LIBKVIT_PARAM_MARK_CHECKING_STATUS_IN_CASH (65883)
constexpr name_row mark_checking_status_in_cash_rows[] = {
    {0, "LIBKVIT_MCS_NOT_EXECUTED"},
    {1, "LIBKVIT_MCS_EXECUTED"},
    {2, "LIBKVIT_MCS_IS_OVER"},
    {3, "LIBKVIT_MCS_RESULT_IS_RECIEVED"},
};
constexpr auto mark_checking_status_in_cash_names =
    direct_index<max_number(mark_checking_status_in_cash_rows) + 1>(mark_checking_status_in_cash_rows);

// Values of LIBKVIT_PARAM_MARK_CHECKING_STAGE_IN_CASH (65885)
constexpr name_row mark_checking_stage_in_cash_rows[] = {
    {0, "LIBKVIT_MCST_WAITING_FOR_TASK"},   {1, "LIBKVIT_MCST_OPENING_CONNECTION"}, {2, "LIBKVIT_MCST_SENDING"},
    {3, "LIBKVIT_MCST_WAITING_FOR_RESULT"}, {4, "LIBKVIT_MCST_GETTING_RESULT"},     {5, "LIBKVIT_MCST_DECODE_RESULT"},
    {6, "LIBKVIT_MCST_TASK_IS_OVER"},       {7, "LIBKVIT_MCST_WAITING_FOR_REPEAT"},
};
constexpr auto mark_checking_stage_in_cash_names =
    direct_index<max_number(mark_checking_stage_in_cash_rows) + 1>(mark_checking_stage_in_cash_rows);

// Values of fiscal tag 1057
constexpr name_row agent_type_rows[] = {
    {0, "LIBKVIT_AT_NONE"},
    {1, "LIBKVIT_AT_BANK_PAYING_AGENT"},
    {2, "LIBKVIT_AT_BANK_PAYING_SUBAGENT"},
    {4, "LIBKVIT_AT_PAYING_AGENT"},
    {8, "LIBKVIT_AT_PAYING_SUBAGENT"},
    {16, "LIBKVIT_AT_ATTORNEY"},
    {32, "LIBKVIT_AT_COMMISSION_AGENT"},
    {64, "LIBKVIT_AT_ANOTHER"},
};
// The rows are 0 and the powers of two up to 64, giving 65 slots. The lookup matches the whole
// number and does not split it into bits as the taxation ids do, so 4 is LIBKVIT_AT_PAYING_AGENT
// and 3 meets an empty slot.
constexpr auto agent_type_names = direct_index<max_number(agent_type_rows) + 1>(agent_type_rows);

// Values of fiscal tag 1209 and of the FFD version parameters LIBKVIT_PARAM_DEVICE_FFD_VERSION,
// LIBKVIT_PARAM_FN_FFD_VERSION, LIBKVIT_PARAM_FFD_VERSION, LIBKVIT_PARAM_DEVICE_MIN_FFD_VERSION,
// LIBKVIT_PARAM_DEVICE_MAX_FFD_VERSION and LIBKVIT_PARAM_FN_MAX_FFD_VERSION
constexpr name_row ffd_version_rows[] = {
    {0, "LIBKVIT_FFD_UNKNOWN"}, {100, "LIBKVIT_FFD_1_0"}, {105, "LIBKVIT_FFD_1_0_5"},
    {110, "LIBKVIT_FFD_1_1"},   {120, "LIBKVIT_FFD_1_2"},
};
// The value is the version written without its points, such as 105 for 1.0.5 and 120 for 1.2, so
// the array needs 121 slots for five names. Several ids share this one table through their own
// entries in enumerated_params, and a new version row reaches all of them at once.
constexpr auto ffd_version_names = direct_index<max_number(ffd_version_rows) + 1>(ffd_version_rows);

// Enumerated parameters and fiscal tags with the table that names their values.
constexpr enumerated_param enumerated_params[] = {
    {65537, text_wrap_names.data(), text_wrap_names.size()},
    {65538, alignment_names.data(), alignment_names.size()},
    {65545, receipt_type_names.data(), receipt_type_names.size()},
    {65546, report_type_names.data(), report_type_names.size()},
    {65552, cut_type_names.data(), cut_type_names.size()},
    {65564, payment_type_names.data(), payment_type_names.size()},
    {65569, tax_type_names.data(), tax_type_names.size()},
    {65571, tax_mode_names.data(), tax_mode_names.size()},
    {65577, barcode_type_names.data(), barcode_type_names.size()},
    {65580, barcode_correction_names.data(), barcode_correction_names.size()},
    {65587, data_type_names.data(), data_type_names.size()},
    {65592, shift_state_names.data(), shift_state_names.size()},
    {65609, unit_type_names.data(), unit_type_names.size()},
    {65615, counter_type_names.data(), counter_type_names.size()},
    {65616, step_counter_type_names.data(), step_counter_type_names.size()},
    {65622, fn_data_type_names.data(), fn_data_type_names.size()},
    {65635, fn_type_names.data(), fn_type_names.size()},
    {65647, fn_operation_type_names.data(), fn_operation_type_names.size()},
    {65648, fn_state_names.data(), fn_state_names.size()},
    {65655, power_source_type_names.data(), power_source_type_names.size()},
    {65668, records_type_names.data(), records_type_names.size()},
    {65695, nomenclature_type_names.data(), nomenclature_type_names.size()},
    {65697, fn_document_type_names.data(), fn_document_type_names.size()},
    {65703, user_memory_operation_names.data(), user_memory_operation_names.size()},
    {65714, defer_names.data(), defer_names.size()},
    {65740, tag_type_names.data(), tag_type_names.size()},
    {65775, script_type_names.data(), script_type_names.size()},
    {65816, fn_counters_type_names.data(), fn_counters_type_names.size()},
    {65826, marking_code_type_names.data(), marking_code_type_names.size()},
    {65828, setting_type_names.data(), setting_type_names.size()},
    {65846, marking_code_status_names.data(), marking_code_status_names.size()},
    {65848, marking_code_offline_validation_error_names.data(), marking_code_offline_validation_error_names.size()},
    {65851, measurement_unit_names.data(), measurement_unit_names.size()},
    {65865, marking_mode_checking_status_names.data(), marking_mode_checking_status_names.size()},
    {65869, notice_free_memory_names.data(), notice_free_memory_names.size()},
    {65872, document_type_names.data(), document_type_names.size()},
    {65883, mark_checking_status_in_cash_names.data(), mark_checking_status_in_cash_names.size()},
    {65885, mark_checking_stage_in_cash_names.data(), mark_checking_stage_in_cash_names.size()},
    {1057, agent_type_names.data(), agent_type_names.size()},
    {1209, ffd_version_names.data(), ffd_version_names.size()},
    {65627, ffd_version_names.data(), ffd_version_names.size()},
    {65628, ffd_version_names.data(), ffd_version_names.size()},
    {65629, ffd_version_names.data(), ffd_version_names.size()},
    {65692, ffd_version_names.data(), ffd_version_names.size()},
    {65693, ffd_version_names.data(), ffd_version_names.size()},
    {65819, ffd_version_names.data(), ffd_version_names.size()},
};

// Fiscal tags 1055 and 1062 and id 2 hold a set of taxation systems, one bit each.
constexpr std::uint32_t taxation_flag_ids[] = {1055, 1062, 2};
// The position in this array is the bit number: bit 0 is LIBKVIT_TT_OSN with the value 1, bit 3 is
// LIBKVIT_TT_ENVD with the value 8. Reordering the entries, or inserting one before the end, would
// change the meaning of the later bits.
constexpr std::string_view taxation_flag_names[] = {
    "LIBKVIT_TT_OSN",  "LIBKVIT_TT_USN_INCOME", "LIBKVIT_TT_USN_INCOME_OUTCOME",
    "LIBKVIT_TT_ENVD", "LIBKVIT_TT_ESN",        "LIBKVIT_TT_PATENT",
};

// Stops the build when a row is lost or added without a matching change of this count. The range
// 65536 to 65903 has 368 ids of which 19 have no constant, and five more rows lie above it: 368 -
// 19 + 5 = 354. Only the number of rows is checked, so a duplicate id replacing another one would
// pass.
static_assert(std::size(param_names) == 354, "every public parameter constant has a name");

// Lowest id that can have a parameter name. Smaller numbers, fiscal tags such as 1057 among them,
// are printed as digits by the name functions, although param_value_text does know names for the
// values of some of them.
constexpr std::uint32_t first_param_id = 65536;
// End of the dense part of the numbering, which is served by the direct array. A row above this
// limit is still found by the slower scan, so the constant decides the speed and the size of the
// array, not whether a name is found.
constexpr std::uint32_t last_direct_param_id = 65903;
// Upper limit of the scan in public_name, equal to the highest number in param_names. A row with a
// larger number would not be found until this limit is raised as well.
constexpr std::uint64_t largest_param_id = 999999;
// Slot 0 stands for id 65536 and slot 367 for 65903. The five sparse rows from 70000 upwards are
// dropped by the range check in direct_index; including them would need an array of more than
// 900000 slots.
constexpr auto direct_param_names =
    direct_index<last_direct_param_id - first_param_id + 1>(param_names, first_param_id);

// The one id whose value is withheld from the text. It is compared in is_secret_param, so other
// code can ask the same question without knowing the number.
constexpr std::uint32_t user_password_id = 65573;

// Joins a name and a number as "name (number)", for example "LIBKVIT_PARAM_TEXT (65536)". With an
// empty name only the part from the space on remains, so 3 becomes " (3)" with a leading space.
// Callers that want bare digits for an unknown name must test for that themselves, as
// param_name_text does.
QString with_number(std::string_view name, std::uint64_t number) {
  // The length is passed explicitly because a string_view does not promise a terminating zero.
  // Latin-1 conversion is enough since the names are plain ASCII.
  return QString::fromLatin1(name.data(), static_cast<int>(name.size())) + QStringLiteral(" (") +
         QString::number(number) + QLatin1Char(')');
}

}  // namespace

namespace {

// The public name of a parameter id; empty for an id without one.
std::string_view public_name(std::uint64_t number) {
  // Dense range: the offset from the first id is the slot, so 65576 reads slot 40 and gives
  // LIBKVIT_PARAM_BARCODE. An id in a gap, such as 65610, also returns here, with the empty name
  // of its slot and without starting the scan.
  if (number >= first_param_id && number <= last_direct_param_id) return direct_param_names[number - first_param_id];
  // The limits keep the scan for the few sparse ids. Numbers below 65536 or above 999999 skip it,
  // including a negative id, which the callers have already turned into a very large unsigned
  // number.
  if (number > last_direct_param_id && number <= largest_param_id) {
    for (const auto& row : param_names) {
      // Compared in 64 bits, since the 32-bit row number is widened. The matching rows stand at
      // the end of the table, so both a hit and a miss here walk through nearly the whole list.
      if (row.number == number) return row.name;
    }
  }
  // An empty view is the signal for "no public name"; both callers test it with empty() and print
  // the number instead.
  return {};
}

}  // namespace

// Gives name and number together, as in "LIBKVIT_PARAM_BARCODE (65576)". An id without a public
// name gives its digits alone, so 65610 becomes "65610" without parentheses.
QString param_name_text(std::int64_t id) {
  // The conversion makes one upper range check enough for negative ids too. It also shows in the
  // result: -1 is printed as 18446744073709551615, not as -1.
  const auto number = static_cast<std::uint64_t>(id);
  const std::string_view name = public_name(number);
  return name.empty() ? QString::number(number) : with_number(name, number);
}

// The same lookup as param_name_text, but a known name comes without its number: 65576 gives
// "LIBKVIT_PARAM_BARCODE". The fallback to digits is identical, so the result is not empty for any
// id.
QString param_name(std::int64_t id) {
  const auto number = static_cast<std::uint64_t>(id);
  const std::string_view name = public_name(number);
  return name.empty() ? QString::number(number) : QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}

// Describes a value in the light of its parameter id. The first branch that applies returns, and
// the order matters for the secret check, which has to come before any branch that writes the
// value out.
QString param_value_text(std::int64_t id, std::uint64_t value) {
  const auto number = static_cast<std::uint64_t>(id);
  // All known ids fit into 32 bits, so a larger number, or a negative id after the conversion,
  // cannot match anything below and its value is printed as digits. The secret id 65573 lies under
  // this limit and therefore does not leave through this return.
  if (number > 0xFFFFFFFFu) {
    return QString::number(value);
  }
  // The mask replaces the value completely, leaving no digits or length to read. Id 65573 has no
  // entry in the tables below, so without this step the value would reach the last line of the
  // function and be printed in full.
  if (is_secret_param(id)) {
    return QString::fromLatin1(secret_value_mask);
  }
  // These ids hold a combination of bits, so one table slot per value would not describe them.
  // None of the three appears in enumerated_params, which means a new flag id belongs in
  // taxation_flag_ids and not in both lists.
  for (const std::uint32_t flag_id : taxation_flag_ids) {
    if (flag_id == number) {
      QString names;
      // Visits only the bits that have a name, from the lowest up, so the names come out in array
      // order whatever the value is. Higher bits add no name but remain visible in the number at
      // the end.
      for (std::size_t bit = 0; bit < std::size(taxation_flag_names); ++bit) {
        if ((value >> bit) & 1u) {
          const std::string_view name = taxation_flag_names[bit];
          names += QString::fromLatin1(name.data(), static_cast<int>(name.size()));
          // A space follows each name, the last one too, which leaves two spaces before the
          // parenthesis. The value 9 has bits 0 and 3 set and gives "LIBKVIT_TT_OSN
          // LIBKVIT_TT_ENVD  (9)".
          names += QLatin1Char(' ');
        }
      }
      // The complete number is appended even when no name was found, so nothing is lost: 0 gives "
      // (0)" and 64, a bit beyond the six names, gives " (64)".
      return names + QStringLiteral(" (") + QString::number(value) + QLatin1Char(')');
    }
  }
  // A linear search in which the first entry with the id wins, so an id should be listed once. The
  // entries need no particular order; the fiscal tags 1057 and 1209 stand among the larger
  // parameter ids.
  for (const auto& param : enumerated_params) {
    if (param.id == number) {
      // The size test comes first so that names is not read past its end. For the shift state with
      // three slots, 1 gives LIBKVIT_SS_OPENED, while 7 takes the empty view. A value beyond the
      // table and a gap within it therefore look the same to the next line. The full 64-bit value
      // is compared, so a large one is not cut down to a valid index.
      const std::string_view name = value < param.size ? param.names[value] : std::string_view{};
      // The number is added for known names as well, and an unknown value of an enumerated id
      // keeps the parentheses, as in " (7)". That sets it apart from the bare digits given for ids
      // that have no table.
      return with_number(name, value);
    }
  }
  // Reached by ids without a value table, for instance LIBKVIT_PARAM_HEIGHT, where 40 is simply
  // "40". The value is unsigned, so a negative number passed by a caller appears as a large
  // positive one.
  return QString::number(value);
}

// The comparison is done in 64 bits and takes the id as it is, so a negative id or one that equals
// 65573 only in its lower 32 bits does not match. To withhold the value of a further parameter,
// extend this test; param_value_text follows it without a change of its own.
bool is_secret_param(std::int64_t id) { return id == user_password_id; }

}  // namespace ts::driver
