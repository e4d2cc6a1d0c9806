/*
 * Names the driver settings as wide string literals, so native code can pass a key straight to
 * functions that take wchar_t text, and a misspelt macro fails to compile. The macros carry key
 * names only, with no value types, ranges or defaults. The literal, not the macro name, is what a
 * caller shares with the driver: changing its text makes programs built with the old header ask
 * for a different key.
 */
#pragma once

/*
 * Keys of the driver settings: the members of the settings JSON object
 * (libkvit_get_settings / libkvit_set_settings) and the key argument of
 * libkvit_get_single_setting / libkvit_set_single_setting.
 */

#define LIBKVIT_SETTING_ACCESS_PASSWORD L"AccessPassword"
#define LIBKVIT_SETTING_BT_AUTODISABLE L"AutoDisableBluetooth"
#define LIBKVIT_SETTING_BT_AUTOENABLE L"AutoEnableBluetooth"
#define LIBKVIT_SETTING_AUTO_MEASUREMENT_UNIT L"AutoMeasurementUnit"
#define LIBKVIT_SETTING_AUTO_RECONNECT L"AutoReconnect"
#define LIBKVIT_SETTING_BAUDRATE L"BaudRate"
#define LIBKVIT_SETTING_BITS L"Bits"
#define LIBKVIT_SETTING_COM_FILE L"ComFile"
#define LIBKVIT_SETTING_DOCUMENTS_JOURNAL_PATH L"DocumentsJournalPath"
#define LIBKVIT_SETTING_IPADDRESS L"IPAddress"
#define LIBKVIT_SETTING_IPPORT L"IPPort"
#define LIBKVIT_SETTING_INVERT_CASH_DRAWER_STATUS L"InvertCashDrawerStatus"
#define LIBKVIT_SETTING_LIBRARY_PATH L"LibraryPath"
#define LIBKVIT_SETTING_MACADDRESS L"MACAddress"
#define LIBKVIT_SETTING_MODEL L"Model"
#define LIBKVIT_SETTING_OFD_CHANNEL L"OfdChannel"
#define LIBKVIT_SETTING_PARITY L"Parity"
#define LIBKVIT_SETTING_PORT L"Port"
#define LIBKVIT_SETTING_REMOTE_SERVER_ADDR L"RemoteServerAddr"
#define LIBKVIT_SETTING_REMOTE_SERVER_CONNECTION_TIMEOUT L"RemoteServerConnectionTimeout"
#define LIBKVIT_SETTING_SCRIPTS_PATH L"ScriptsPath"
#define LIBKVIT_SETTING_STOPBITS L"StopBits"
#define LIBKVIT_SETTING_USB_DEVICE_PATH L"UsbDevicePath"
#define LIBKVIT_SETTING_USE_DOCUMENTS_JOURNAL L"UseDocumentsJournal"
#define LIBKVIT_SETTING_USER_PASSWORD L"UserPassword"
/* The macro says MARK but the key text says Marks; code that spells the key by hand must follow
   the text. */
#define LIBKVIT_SETTING_VALIDATE_MARK_WITH_FNM_ONLY L"ValidateMarksWithFnmOnly"
/* A key name only: never stored, ignored when given. */
#define LIBKVIT_SETTING_EXISTED_COM_FILES L"ExistedComFiles"
