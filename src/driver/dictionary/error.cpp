/*
 * Turns failures from two sources, the register's error bytes and the ts::protobuf statuses, into
 * one set of driver codes, and looks up a code's constant name and Russian description. A register
 * error travels in two steps: the byte and its sub-code become a compact number that fits in one
 * byte, and that number then becomes a code. Callers can take the steps separately or together
 * through from_register_error(). Lookups by code share one sorted table, while the compact
 * numbering is built from two row lists at compile time. Static assertions check the order of the
 * lists, so a misplaced row stops the build. Nothing here changes at run time.
 */
#include "dictionary/error.h"

#include <algorithm>

#include "tessel.pb.h"

namespace ts::driver::error {

namespace {

// Rows must stand in strictly ascending order of the numeric code, because find_entry() searches
// by halving. A new code therefore goes in at its numeric place, not at the end, and code_count
// has to grow with it, since more rows than code_count do not compile. Names and texts reach
// callers as they stand here, so respelling one changes what constant_name() or description()
// returns. A text does not identify a code: commodity_not_found and blocked_commodity_not_found
// share theirs.
constexpr std::array<code_entry, code_count> entries{{
    {ok, "LIBKVIT_OK", "Ошибок нет"},
    {connection_disabled, "LIBKVIT_ERROR_CONNECTION_DISABLED", "Соединение не установлено"},
    {no_connection, "LIBKVIT_ERROR_NO_CONNECTION", "Нет связи"},
    {port_busy, "LIBKVIT_ERROR_PORT_BUSY", "Порт занят"},
    {port_not_available, "LIBKVIT_ERROR_PORT_NOT_AVAILABLE", "Порт недоступен"},
    {incorrect_data, "LIBKVIT_ERROR_INCORRECT_DATA", "Некорректные данные от устройства"},
    {internal, "LIBKVIT_ERROR_INTERNAL", "Внутренняя ошибка библиотеки"},
    {unsupported_cast, "LIBKVIT_ERROR_UNSUPPORTED_CAST", "Неподдерживаемое преобразование типа параметра"},
    {no_required_param, "LIBKVIT_ERROR_NO_REQUIRED_PARAM", "Не найден обязательный параметр"},
    {invalid_settings, "LIBKVIT_ERROR_INVALID_SETTINGS", "Некорректные настройки"},
    {not_configured, "LIBKVIT_ERROR_NOT_CONFIGURED", "Драйвер не настроен"},
    {not_supported, "LIBKVIT_ERROR_NOT_SUPPORTED", "Не поддерживается в данной версии(драйвера или ККТ)"},
    {invalid_mode, "LIBKVIT_ERROR_INVALID_MODE", "Не поддерживается в данном режиме"},
    {invalid_param, "LIBKVIT_ERROR_INVALID_PARAM", "Нeкорректное значение параметра"},
    {not_loaded, "LIBKVIT_ERROR_NOT_LOADED", "Не удалось загрузить библиотеку"},
    {unknown, "LIBKVIT_ERROR_UNKNOWN", "Неизвестная ошибка"},
    {invalid_sum, "LIBKVIT_ERROR_INVALID_SUM", "Неверная цена(сумма)"},
    {invalid_quantity, "LIBKVIT_ERROR_INVALID_QUANTITY", "Неверное количество"},
    {cash_counter_overflow, "LIBKVIT_ERROR_CASH_COUNTER_OVERFLOW", "Переполнение счетчика наличности"},
    {last_operation_storno_denied, "LIBKVIT_ERROR_LAST_OPERATION_STORNO_DENIED",
     "Невозможно сторно последней операции"},
    {storno_by_code_denied, "LIBKVIT_ERROR_STORNO_BY_CODE_DENIED", "Сторно по коду невозможно"},
    {last_operation_not_repeatable, "LIBKVIT_ERROR_LAST_OPERATION_NOT_REPEATABLE",
     "Невозможен повтор последней операции"},
    {discount_not_repeatable, "LIBKVIT_ERROR_DISCOUNT_NOT_REPEATABLE", "Повторная скидка на операцию невозможна"},
    {discount_denied, "LIBKVIT_ERROR_DISCOUNT_DENIED", "Невозможно начислить скидку / надбавку"},
    {invalid_commodity_code, "LIBKVIT_ERROR_INVALID_COMMODITY_CODE", "Неверный код товара"},
    {invalid_commodity_barcode, "LIBKVIT_ERROR_INVALID_COMMODITY_BARCODE", "Неверный штрихкод товара"},
    {invalid_command_format, "LIBKVIT_ERROR_INVALID_COMMAND_FORMAT", "Неверный формат команды"},
    {invalid_command_length, "LIBKVIT_ERROR_INVALID_COMMAND_LENGTH", "Неверная длина"},
    {blocked_in_date_input_mode, "LIBKVIT_ERROR_BLOCKED_IN_DATE_INPUT_MODE", "ККТ заблокирована в режиме ввода даты"},
    {need_date_accept, "LIBKVIT_ERROR_NEED_DATE_ACCEPT", "Требуется подтверждение ввода даты"},
    {no_more_data, "LIBKVIT_ERROR_NO_MORE_DATA", "Нет больше данных"},
    {no_accept_or_cancel, "LIBKVIT_ERROR_NO_ACCEPT_OR_CANCEL", "Нет подтверждения или отмены продажи"},
    {blocked_by_report_interruption, "LIBKVIT_ERROR_BLOCKED_BY_REPORT_INTERRUPTION", "Отчет о закрытии смены прерван"},
    {disable_cash_control_denied, "LIBKVIT_ERROR_DISABLE_CASH_CONTROL_DENIED",
     "Отключение контроля наличности невозможно( не настроены необходимые типы оплаты)"},
    {mode_blocked, "LIBKVIT_ERROR_MODE_BLOCKED", "Вход в режим заблокирован"},
    {check_date_time, "LIBKVIT_ERROR_CHECK_DATE_TIME", "Проверьте дату и время"},
    {date_time_less_than_fs, "LIBKVIT_ERROR_DATE_TIME_LESS_THAN_FS",
     "Переданные дата / время меньше даты / времени последнего фискального документа"},
    {close_archive_denied, "LIBKVIT_ERROR_CLOSE_ARCHIVE_DENIED", "Невозможно закрыть архив"},
    {commodity_not_found, "LIBKVIT_ERROR_COMMODITY_NOT_FOUND", "Товар не найден"},
    {weight_barcode_with_invalid_quantity, "LIBKVIT_ERROR_WEIGHT_BARCODE_WITH_INVALID_QUANTITY",
     "Весовой штрихкод с количеством<> 1.000"},
    {receipt_buffer_overflow, "LIBKVIT_ERROR_RECEIPT_BUFFER_OVERFLOW", "Переполнение буфера чека"},
    {quantity_too_few, "LIBKVIT_ERROR_QUANTITY_TOO_FEW", "Недостаточное количество товара"},
    {storno_too_much, "LIBKVIT_ERROR_STORNO_TOO_MUCH", "Сторнируемое количество больше проданного"},
    {blocked_commodity_not_found, "LIBKVIT_ERROR_BLOCKED_COMMODITY_NOT_FOUND", "Товар не найден"},
    {no_paper, "LIBKVIT_ERROR_NO_PAPER", "Нет бумаги"},
    {cover_opened, "LIBKVIT_ERROR_COVER_OPENED", "Открыта крышка"},
    {printer_fault, "LIBKVIT_ERROR_PRINTER_FAULT", "Нет связи с принтером чеков"},
    {mechanical_fault, "LIBKVIT_ERROR_MECHANICAL_FAULT", "Механическая ошибка печатающего устройства"},
    {invalid_receipt_type, "LIBKVIT_ERROR_INVALID_RECEIPT_TYPE", "Неверный тип чека"},
    {invalid_unit_type, "LIBKVIT_ERROR_INVALID_UNIT_TYPE", "Недопустимое целевое устройство"},
    {no_memory, "LIBKVIT_ERROR_NO_MEMORY", "Нет места в массиве картинок / штрихкодов"},
    {picture_not_found, "LIBKVIT_ERROR_PICTURE_NOT_FOUND",
     "Неверный номер картинки / штрихкода(картинка / штрихкод отсутствует)"},
    {noncach_payments_too_much, "LIBKVIT_ERROR_NONCACH_PAYMENTS_TOO_MUCH",
     "Сумма не наличных платежей превышает сумму чека"},
    {return_denied, "LIBKVIT_ERROR_RETURN_DENIED", "Накопление меньше суммы возврата или аннулирования"},
    {payments_overflow, "LIBKVIT_ERROR_PAYMENTS_OVERFLOW", "Переполнение суммы платежей"},
    {busy, "LIBKVIT_ERROR_BUSY", "Предыдущая операция незавершена"},
    {gsm, "LIBKVIT_ERROR_GSM", "Ошибка GSM-модуля"},
    {invalid_discount, "LIBKVIT_ERROR_INVALID_DISCOUNT", "Неверная величина скидки / надбавки"},
    {operation_after_discount_denied, "LIBKVIT_ERROR_OPERATION_AFTER_DISCOUNT_DENIED",
     "Операция после скидки / надбавки невозможна"},
    {invalid_department, "LIBKVIT_ERROR_INVALID_DEPARTMENT", "Неверная секция"},
    {invalid_payment_type, "LIBKVIT_ERROR_INVALID_PAYMENT_TYPE", "Неверный вид оплаты"},
    {multiplication_overflow, "LIBKVIT_ERROR_MULTIPLICATION_OVERFLOW", "Переполнение при умножении"},
    {denied_by_settings, "LIBKVIT_ERROR_DENIED_BY_SETTINGS", "Операция запрещена в таблице настроек"},
    {total_overflow, "LIBKVIT_ERROR_TOTAL_OVERFLOW", "Переполнение итога чека"},
    {denied_in_annulation_receipt, "LIBKVIT_ERROR_DENIED_IN_ANNULATION_RECEIPT",
     "Открыт чек аннулирования – операция невозможна"},
    {journal_overflow, "LIBKVIT_ERROR_JOURNAL_OVERFLOW", "Переполнение буфера ЭЖ"},
    {not_fully_paid, "LIBKVIT_ERROR_NOT_FULLY_PAID", "Чек оплачен не полностью"},
    {denied_in_return_receipt, "LIBKVIT_ERROR_DENIED_IN_RETURN_RECEIPT", "Открыт чек возврата – операция невозможна"},
    {shift_expired, "LIBKVIT_ERROR_SHIFT_EXPIRED", "Смена превысила 24 часа"},
    {denied_in_sell_receipt, "LIBKVIT_ERROR_DENIED_IN_SELL_RECEIPT", "Открыт чек продажи – операция невозможна"},
    {fiscal_memory_overflow, "LIBKVIT_ERROR_FISCAL_MEMORY_OVERFLOW", "Переполнение ФП"},
    {invalid_password, "LIBKVIT_ERROR_INVALID_PASSWORD", "Неверный пароль"},
    {journal_busy, "LIBKVIT_ERROR_JOURNAL_BUSY", "Идет обработка ЭЖ"},
    {denied_in_closed_shift, "LIBKVIT_ERROR_DENIED_IN_CLOSED_SHIFT", "Смена закрыта - операция невозможна"},
    {invalid_table_number, "LIBKVIT_ERROR_INVALID_TABLE_NUMBER", "Неверный номер таблицы"},
    {invalid_row_number, "LIBKVIT_ERROR_INVALID_ROW_NUMBER", "Неверный номер ряда"},
    {invalid_field_number, "LIBKVIT_ERROR_INVALID_FIELD_NUMBER", "Неверный номер поля"},
    {invalid_date_time, "LIBKVIT_ERROR_INVALID_DATE_TIME", "Неверная дата и / или время"},
    {invalid_storno_sum, "LIBKVIT_ERROR_INVALID_STORNO_SUM", "Неверная сумма сторно"},
    {change_calculation, "LIBKVIT_ERROR_CHANGE_CALCULATION", "Подсчет суммы сдачи невозможен"},
    {no_cash, "LIBKVIT_ERROR_NO_CASH", "В ККТ нет денег для выплаты"},
    {denied_in_closed_receipt, "LIBKVIT_ERROR_DENIED_IN_CLOSED_RECEIPT", "Чек закрыт – операция невозможна"},
    {denied_in_opened_receipt, "LIBKVIT_ERROR_DENIED_IN_OPENED_RECEIPT", "Чек открыт – операция невозможна"},
    {denied_in_opened_shift, "LIBKVIT_ERROR_DENIED_IN_OPENED_SHIFT", "Смена открыта, операция невозможна"},
    {serial_number_already_entered, "LIBKVIT_ERROR_SERIAL_NUMBER_ALREADY_ENTERED",
     "Серийный номер / MAC-адрес уже задан"},
    {too_much_reregistrations, "LIBKVIT_ERROR_TOO_MUCH_REREGISTRATIONS", "Исчерпан лимит перерегистраций"},
    {invalid_shift_number, "LIBKVIT_ERROR_INVALID_SHIFT_NUMBER", "Неверный номер смены"},
    {invalid_serial_number, "LIBKVIT_ERROR_INVALID_SERIAL_NUMBER", "Недопустимый серийный номер ККТ"},
    {invalid_rnm_vatin, "LIBKVIT_ERROR_INVALID_RNM_VATIN", "Недопустимый РНМ и/или ИНН"},
    {fiscal_printer_not_activated, "LIBKVIT_ERROR_FISCAL_PRINTER_NOT_ACTIVATED", "ККТ не зарегистрирована"},
    {serial_number_not_entered, "LIBKVIT_ERROR_SERIAL_NUMBER_NOT_ENTERED", "Не задан серийный номер"},
    {no_more_reports, "LIBKVIT_ERROR_NO_MORE_REPORTS", "Нет отчетов"},
    {mode_not_activated, "LIBKVIT_ERROR_MODE_NOT_ACTIVATED", "Режим не активизирован"},
    {record_not_found_in_journal, "LIBKVIT_ERROR_RECORD_NOT_FOUND_IN_JOURNAL", "Данные документа отсутствуют"},
    {need_full_reset, "LIBKVIT_ERROR_NEED_FULL_RESET", "Требуется выполнение общего гашения"},
    {discount_cancellation_denied, "LIBKVIT_ERROR_DISCOUNT_CANCELLATION_DENIED", "Невозможна отмена скидки/надбавки"},
    {close_receipt_denied, "LIBKVIT_ERROR_CLOSE_RECEIPT_DENIED", "Невозможно закрыть чек данным типом оплаты"},
    {invalid_route_number, "LIBKVIT_ERROR_INVALID_ROUTE_NUMBER", "Неверный номер маршрута"},
    {invalid_start_zone_number, "LIBKVIT_ERROR_INVALID_START_ZONE_NUMBER", "Неверный номер начальной зоны"},
    {invalid_end_zone_number, "LIBKVIT_ERROR_INVALID_END_ZONE_NUMBER", "Неверный номер конечной зоны"},
    {invalid_rate_type, "LIBKVIT_ERROR_INVALID_RATE_TYPE", "Неверный тип тарифа"},
    {invalid_rate, "LIBKVIT_ERROR_INVALID_RATE", "Неверный тариф"},
    {fiscal_module_exchange, "LIBKVIT_ERROR_FISCAL_MODULE_EXCHANGE", "Ошибка обмена с фискальным модулем"},
    {need_technical_support, "LIBKVIT_ERROR_NEED_TECHNICAL_SUPPORT", "Необходимо провести профилактические работы"},
    {shift_numbers_did_not_match, "LIBKVIT_ERROR_SHIFT_NUMBERS_DID_NOT_MATCH", "Неверные номера смен в ККТ и ФН"},
    {device_not_found, "LIBKVIT_ERROR_DEVICE_NOT_FOUND", "Нет устройства, обрабатывающего данную команду"},
    {external_device_connection, "LIBKVIT_ERROR_EXTERNAL_DEVICE_CONNECTION", "Нет связи с внешним устройством"},
    {dispenser_invalid_state, "LIBKVIT_ERROR_DISPENSER_INVALID_STATE", "Ошибочное состояние ТРК"},
    {invalid_positions_count, "LIBKVIT_ERROR_INVALID_POSITIONS_COUNT", "Недопустимое кол-во позиций в чеке"},
    {dispenser_invalid_number, "LIBKVIT_ERROR_DISPENSER_INVALID_NUMBER", "Ошибочный номер ТРК"},
    {invalid_divider, "LIBKVIT_ERROR_INVALID_DIVIDER", "Неверный делитель"},
    {fn_activation_denied, "LIBKVIT_ERROR_FN_ACTIVATION_DENIED",
     "Активация данного ФН в составе данной ККТ невозможна"},
    {printer_overheat, "LIBKVIT_ERROR_PRINTER_OVERHEAT", "Перегрев головки принтера"},
    {fn_exchange, "LIBKVIT_ERROR_FN_EXCHANGE", "Ошибка обмена с ФН на уровне интерфейса RS"},
    {fn_invalid_format, "LIBKVIT_ERROR_FN_INVALID_FORMAT", "Ошибка формата передачи ФН"},
    {fn_invalid_state, "LIBKVIT_ERROR_FN_INVALID_STATE", "Неверное состояние ФН"},
    {fn_fault, "LIBKVIT_ERROR_FN_FAULT", "Неисправимая ошибка ФН"},
    {fn_crypto_fault, "LIBKVIT_ERROR_FN_CRYPTO_FAULT", "Ошибка КС ФН"},
    {fn_expired, "LIBKVIT_ERROR_FN_EXPIRED", "Закончен срок эксплуатации ФН"},
    {fn_overflow, "LIBKVIT_ERROR_FN_OVERFLOW", "Архив ФН переполнен"},
    {fn_invalid_date_time, "LIBKVIT_ERROR_FN_INVALID_DATE_TIME", "В ФН переданы неверная дата или время"},
    {fn_no_more_data, "LIBKVIT_ERROR_FN_NO_MORE_DATA", "В ФН нет запрошенных данных"},
    {fn_total_overflow, "LIBKVIT_ERROR_FN_TOTAL_OVERFLOW", "Переполнение ФН(итог чека / смены)"},
    {buffer_overflow, "LIBKVIT_ERROR_BUFFER_OVERFLOW", "Буфер переполнен"},
    {print_second_copy_denied, "LIBKVIT_ERROR_PRINT_SECOND_COPY_DENIED",
     "Невозможно напечатать вторую фискальную копию"},
    {need_reset_journal, "LIBKVIT_ERROR_NEED_RESET_JOURNAL", "Требуется гашение ЭЖ"},
    {tax_sum_too_much, "LIBKVIT_ERROR_TAX_SUM_TOO_MUCH", "Некорректная сумма налога"},
    {tax_on_last_operation_denied, "LIBKVIT_ERROR_TAX_ON_LAST_OPERATION_DENIED",
     "Начисление налога на последнюю операцию невозможно"},
    {invalid_fn_number, "LIBKVIT_ERROR_INVALID_FN_NUMBER", "Неверный номер ФН"},
    {tax_cancel_denied, "LIBKVIT_ERROR_TAX_CANCEL_DENIED",
     "Сумма сторно налога больше суммы зарегистрированного налога данного типа"},
    {low_battery, "LIBKVIT_ERROR_LOW_BATTERY", "Операция невозможна, недостаточно питания"},
    {fn_invalid_command, "LIBKVIT_ERROR_FN_INVALID_COMMAND", "Некорректное значение параметров команды ФН"},
    {fn_command_overflow, "LIBKVIT_ERROR_FN_COMMAND_OVERFLOW", "Превышение размеров TLV данных ФН"},
    {fn_no_transport_connection, "LIBKVIT_ERROR_FN_NO_TRANSPORT_CONNECTION", "Нет транспортного соединения ФН"},
    {fn_crypto_has_expired, "LIBKVIT_ERROR_FN_CRYPTO_HAS_EXPIRED", "Исчерпан ресурс КС ФН"},
    {fn_resource_has_expired, "LIBKVIT_ERROR_FN_RESOURCE_HAS_EXPIRED", "Ресурс хранения ФД исчерпан"},
    {invalid_message_from_ofd, "LIBKVIT_ERROR_INVALID_MESSAGE_FROM_OFD", "Сообщение от ОФД не может быть принято ФН"},
    {fn_has_not_send_documents, "LIBKVIT_ERROR_FN_HAS_NOT_SEND_DOCUMENTS", "В ФН есть неотправленные ФД"},
    {fn_timeout, "LIBKVIT_ERROR_FN_TIMEOUT", "Исчерпан ресурс ожидания передачи сообщения в ФН"},
    {fn_shift_expired, "LIBKVIT_ERROR_FN_SHIFT_EXPIRED", "Продолжительность смены ФН более 24 часов"},
    {fn_invalid_time_difference, "LIBKVIT_ERROR_FN_INVALID_TIME_DIFFERENCE",
     "Неверная разница во времени между двумя операциями ФН"},
    {invalid_taxation_type, "LIBKVIT_ERROR_INVALID_TAXATION_TYPE", "Некорректная СНО"},
    {invalid_tax_type, "LIBKVIT_ERROR_INVALID_TAX_TYPE", "Недопустимый номер ставки налога"},
    {invalid_commodity_payment_type, "LIBKVIT_ERROR_INVALID_COMMODITY_PAYMENT_TYPE", "Недопустимый тип оплаты товара"},
    {invalid_commodity_code_type, "LIBKVIT_ERROR_INVALID_COMMODITY_CODE_TYPE", "Недопустимый тип кода товара"},
    {excisable_commodity_denied, "LIBKVIT_ERROR_EXCISABLE_COMMODITY_DENIED",
     "Недопустима регистрация подакцизного товара"},
    {fiscal_property_write, "LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE", "Ошибка программирования реквизита"},
    {invalid_counter_type, "LIBKVIT_ERROR_INVALID_COUNTER_TYPE", "Неверный тип счетчика"},
    {cutter_fault, "LIBKVIT_ERROR_CUTTER_FAULT", "Ошибка отрезчика"},
    {report_interrupted, "LIBKVIT_ERROR_REPORT_INTERRUPTED", "Снятие отчета прервалось"},
    {invalid_left_margin, "LIBKVIT_ERROR_INVALID_LEFT_MARGIN", "Недопустимое значение отступа слева"},
    {invalid_alignment, "LIBKVIT_ERROR_INVALID_ALIGNMENT", "Недопустимое значение выравнивания"},
    {invalid_tax_mode, "LIBKVIT_ERROR_INVALID_TAX_MODE", "Недопустимое значение режима работы с налогом"},
    {file_not_found, "LIBKVIT_ERROR_FILE_NOT_FOUND", "Файл не найден или неверный формат"},
    {picture_too_big, "LIBKVIT_ERROR_PICTURE_TOO_BIG", "Размер картинки слишком большой"},
    {invalid_barcode_params, "LIBKVIT_ERROR_INVALID_BARCODE_PARAMS", "Не удалось сформировать штрихкод"},
    {fiscal_property_denied, "LIBKVIT_ERROR_FISCAL_PROPERTY_DENIED", "Неразрешенные реквизиты"},
    {fn_interface, "LIBKVIT_ERROR_FN_INTERFACE", "Ошибка интерфейса ФН"},
    {data_duplicate, "LIBKVIT_ERROR_DATA_DUPLICATE", "Дублирование данных"},
    {no_required_fiscal_property, "LIBKVIT_ERROR_NO_REQUIRED_FISCAL_PROPERTY", "Не указаны обязательные реквизиты"},
    {fn_read_document, "LIBKVIT_ERROR_FN_READ_DOCUMENT", "Ошибка чтения документа из ФН"},
    {float_overflow, "LIBKVIT_ERROR_FLOAT_OVERFLOW", "Переполнение чисел с плавающей точкой"},
    {invalid_setting_value, "LIBKVIT_ERROR_INVALID_SETTING_VALUE", "Неверное значение параметра ККТ"},
    {hard_fault, "LIBKVIT_ERROR_HARD_FAULT", "Внутренняя ошибка ККТ"},
    {fn_not_found, "LIBKVIT_ERROR_FN_NOT_FOUND", "ФН не найден"},
    {invalid_agent_fiscal_property, "LIBKVIT_ERROR_INVALID_AGENT_FISCAL_PROPERTY",
     "Невозможно записать реквизит агента"},
    {invalid_fiscal_property_value_1002_1056, "LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1002_1056",
     "Недопустимое сочетания реквизитов 1002 и 1056"},
    {invalid_fiscal_property_value_1002_1017, "LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1002_1017",
     "Недопустимое сочетания реквизитов 1002 и 1017"},
    {script, "LIBKVIT_ERROR_SCRIPT", "Ошибка скриптового движка ККТ"},
    {invalid_user_memory_index, "LIBKVIT_ERROR_INVALID_USER_MEMORY_INDEX",
     "Неверный номер пользовательской ячейки памяти"},
    {no_active_operator, "LIBKVIT_ERROR_NO_ACTIVE_OPERATOR", "Кассир не зарегистрирован"},
    {registration_report_interrupted, "LIBKVIT_ERROR_REGISTRATION_REPORT_INTERRUPTED",
     "Отчет о регистрации ККТ прерван"},
    {close_fn_report_interrupted, "LIBKVIT_ERROR_CLOSE_FN_REPORT_INTERRUPTED", "Отчет о закрытии ФН прерван"},
    {open_shift_report_interrupted, "LIBKVIT_ERROR_OPEN_SHIFT_REPORT_INTERRUPTED", "Отчет об открытии смены прерван"},
    {ofd_exchange_report_interrupted, "LIBKVIT_ERROR_OFD_EXCHANGE_REPORT_INTERRUPTED",
     "Отчет о состоянии расчетов прерван"},
    {close_receipt_interrupted, "LIBKVIT_ERROR_CLOSE_RECEIPT_INTERRUPTED", "Закрытие чека прервано"},
    {fn_query_interrupted, "LIBKVIT_ERROR_FN_QUERY_INTERRUPTED", "Получение документа из ФН прервано"},
    {rtc_fault, "LIBKVIT_ERROR_RTC_FAULT", "Сбой часов"},
    {memory_fault, "LIBKVIT_ERROR_MEMORY_FAULT", "Сбой памяти"},
    {chip_fault, "LIBKVIT_ERROR_CHIP_FAULT", "Сбой микросхемы"},
    {templates_corrupted, "LIBKVIT_ERROR_TEMPLATES_CORRUPTED", "Ошибка шаблонов документов"},
    {invalid_mac_address, "LIBKVIT_ERROR_INVALID_MAC_ADDRESS", "Недопустимое значение MAC-адреса"},
    {invalid_script_number, "LIBKVIT_ERROR_INVALID_SCRIPT_NUMBER", "Неверный тип(номер) шаблона"},
    {scripts_fault, "LIBKVIT_ERROR_SCRIPTS_FAULT", "Загруженные шаблоны повреждены или отсутствуют"},
    {invalid_scripts_version, "LIBKVIT_ERROR_INVALID_SCRIPTS_VERSION", "Несовместимая версия загруженных шаблонов"},
    {invalid_cliche_format, "LIBKVIT_ERROR_INVALID_CLICHE_FORMAT", "Ошибка в формате клише"},
    {wait_for_reboot, "LIBKVIT_ERROR_WAIT_FOR_REBOOT", "Требуется перезагрузка ККТ"},
    {invalid_ffd_version, "LIBKVIT_ERROR_INVALID_FFD_VERSION", "Неверная версия ФФД"},
    {change_setting_denied, "LIBKVIT_ERROR_CHANGE_SETTING_DENIED", "Параметр доступен только для чтения"},
    {invalid_nomenclature_type, "LIBKVIT_ERROR_INVALID_NOMENCLATURE_TYPE", "Неверный тип кода товара"},
    {invalid_gtin, "LIBKVIT_ERROR_INVALID_GTIN", "Неверное значение GTIN"},
    {negative_math_result, "LIBKVIT_ERROR_NEGATIVE_MATH_RESULT", "Отрицательный результат математической операции"},
    {fiscal_properties_combination, "LIBKVIT_ERROR_FISCAL_PROPERTIES_COMBINATION", "Недопустимое сочетание реквизитов"},
    {operator_login, "LIBKVIT_ERROR_OPERATOR_LOGIN", "Ошибка регистрации кассира"},
    {invalid_internet_channel, "LIBKVIT_ERROR_INVALID_INTERNET_CHANNEL", "Данный канал Интернет отсутствует в ККТ"},
    {datetime_not_syncronized, "LIBKVIT_ERROR_DATETIME_NOT_SYNCRONIZED", "Дата и время не синхронизированы"},
    {journal, "LIBKVIT_ERROR_JOURNAL", "Ошибка электронного журнала"},
    {denied_in_opened_doc, "LIBKVIT_ERROR_DENIED_IN_OPENED_DOC", "Документ открыт-операция невозможна"},
    {denied_in_closed_doc, "LIBKVIT_ERROR_DENIED_IN_CLOSED_DOC", "Документ закрыт-операция невозможна"},
    {need_cancel_document, "LIBKVIT_ERROR_NEED_CANCEL_DOCUMENT",
     "Произошла критичная ошибка, документ необходимо отменить"},
    {registers_not_initialized, "LIBKVIT_ERROR_REGISTERS_NOT_INITIALIZED", "Регистры ККТ еще не инициализированы"},
    {total_required, "LIBKVIT_ERROR_TOTAL_REQUIRED", "Требуется регистрация итога"},
    {settings_fault, "LIBKVIT_ERROR_SETTINGS_FAULT", "Сбой таблицы настроек"},
    {counters_fault, "LIBKVIT_ERROR_COUNTERS_FAULT", "Сбой счетчиков и регистров ККТ"},
    {user_memory_fault, "LIBKVIT_ERROR_USER_MEMORY_FAULT", "Сбой пользовательской памяти"},
    {service_counters_fault, "LIBKVIT_ERROR_SERVICE_COUNTERS_FAULT", "Сбой сервисных регистров"},
    {attributes_fault, "LIBKVIT_ERROR_ATTRIBUTES_FAULT", "Сбой реквизитов ККТ"},
    {already_in_update_mode, "LIBKVIT_ERROR_ALREADY_IN_UPDATE_MODE", "ККТ уже в режиме обновления конфигурации"},
    {invalid_firmware, "LIBKVIT_ERROR_INVALID_FIRMWARE", "Конфигурация не прошла проверку"},
    {invalid_channel, "LIBKVIT_ERROR_INVALID_CHANNEL",
     "Аппаратный канал отсутствует, выключен или ещё не проинициализирован"},
    {interface_down, "LIBKVIT_ERROR_INTERFACE_DOWN", "Сетевой интерфейс не подключен, или на нём не получен IP-адрес"},
    {invalid_fiscal_property_value_1212_1030, "LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1212_1030",
     "Недопустимое сочетание реквизитов 1212 и 1030"},
    {invalid_fiscal_property_value_1214, "LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1214",
     "Некорректный признак способа расчета"},
    {invalid_fiscal_property_value_1212, "LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1212",
     "Некорректный признак предмета расчета"},
    {sync_time, "LIBKVIT_ERROR_SYNC_TIME", "Ошибка синхронизации времени"},
    {vat18_vat20_in_receipt, "LIBKVIT_ERROR_VAT18_VAT20_IN_RECEIPT",
     "В одном чеке одновременно не может быть позиций с НДС 18%(18/118) и НДС 20%(20/120)"},
    {picture_not_closed, "LIBKVIT_ERROR_PICTURE_NOT_CLOSED", "Картинка не закрыта"},
    {interface_busy, "LIBKVIT_ERROR_INTERFACE_BUSY", "Сетевой интерфейс занят"},
    {invalid_picture_number, "LIBKVIT_ERROR_INVALID_PICTURE_NUMBER", "Неверный номер картинки"},
    {invalid_container, "LIBKVIT_ERROR_INVALID_CONTAINER", "Ошибка проверки контейнера"},
    {archive_closed, "LIBKVIT_ERROR_ARCHIVE_CLOSED", "Архив ФН закрыт"},
    {need_registration, "LIBKVIT_ERROR_NEED_REGISTRATION", "Нужно выполнить регистрацию/перерегистрацию"},
    {denied_during_update, "LIBKVIT_ERROR_DENIED_DURING_UPDATE", "Операция невозможна, идет обновление ПО ККТ"},
    {invalid_total, "LIBKVIT_ERROR_INVALID_TOTAL", "Неверный итог чека"},
    {marking_code_conflict, "LIBKVIT_ERROR_MARKING_CODE_CONFLICT",
     "Запрещена одновременная передача КМ и реквизита 1162"},
    {invalid_records_id, "LIBKVIT_ERROR_INVALID_RECORDS_ID", "Набор записей по заданному идентификатору не найден"},
    {invalid_signature, "LIBKVIT_ERROR_INVALID_SIGNATURE", "Ошибка цифровой подписи"},
    {invalid_excise_sum, "LIBKVIT_ERROR_INVALID_EXCISE_SUM", "Некорректная сумма акциза"},
    {no_documents_found_in_journal, "LIBKVIT_ERROR_NO_DOCUMENTS_FOUND_IN_JOURNAL",
     "Заданный диапазон документов не найден в БД документов"},
    {invalid_script_type, "LIBKVIT_ERROR_INVALID_SCRIPT_TYPE", "Неподдерживаемый тип скрипта"},
    {invalid_script_name, "LIBKVIT_ERROR_INVALID_SCRIPT_NAME", "Некорректный идентификатор скрипта"},
    {invalid_positions_count_with_1162, "LIBKVIT_ERROR_INVALID_POSITIONS_COUNT_WITH_1162",
     "Кол-во позиций с реквизитом 1162 в автономном режиме превысило разрешенный лимит"},
    {invalid_uc_counter, "LIBKVIT_ERROR_INVALID_UC_COUNTER",
     "Универсальный счетчик с заданными параметрами недоступен"},
    {invalid_uc_tag, "LIBKVIT_ERROR_INVALID_UC_TAG", "Неподдерживаемый тег для универсальных счетчиков"},
    {invalid_uc_idx, "LIBKVIT_ERROR_INVALID_UC_IDX", "Некорректный индекс для универсальных счетчиков"},
    {invalid_uc_size, "LIBKVIT_ERROR_INVALID_UC_SIZE", "Неверный размер универсального счетчика"},
    {invalid_uc_config, "LIBKVIT_ERROR_INVALID_UC_CONFIG", "Неверная конфигурация универсальных счетчиков"},
    {connection_lost, "LIBKVIT_ERROR_CONNECTION_LOST", "Соединение с ККТ потеряно"},
    {universal_counters_fault, "LIBKVIT_ERROR_UNIVERSAL_COUNTERS_FAULT", "Ошибка универсальных счетчиков"},
    {invalid_tax_sum, "LIBKVIT_ERROR_INVALID_TAX_SUM", "Некорректная сумма налога"},
    {invalid_marking_code_type, "LIBKVIT_ERROR_INVALID_MARKING_CODE_TYPE",
     "Некорректное значение типа кода маркировки"},
    {document_canceled, "LIBKVIT_ERROR_DOCUMENT_CANCELED", "Документ был отменен"},
    {invalid_script_params, "LIBKVIT_ERROR_INVALID_SCRIPT_PARAMS", "Некорректные параметры скрипта"},
    {cliche_too_long, "LIBKVIT_ERROR_CLICHE_TOO_LONG", "Длина клише превышает максимальное значение"},
    {commodities_table_fault, "LIBKVIT_ERROR_COMMODITIES_TABLE_FAULT", "Ошибка таблицы товаров"},
    {commodities_table, "LIBKVIT_ERROR_COMMODITIES_TABLE", "Общая ошибка таблицы товаров"},
    {commodities_table_invalid_tag, "LIBKVIT_ERROR_COMMODITIES_TABLE_INVALID_TAG",
     "Некорректный тег для таблицы товаров"},
    {commodities_table_invalid_tag_size, "LIBKVIT_ERROR_COMMODITIES_TABLE_INVALID_TAG_SIZE",
     "Некорректный размер тега для таблицы товаров"},
    {commodities_table_no_tag_data, "LIBKVIT_ERROR_COMMODITIES_TABLE_NO_TAG_DATA",
     "Нет данных по тегу в таблице товаров"},
    {commodities_table_no_free_memory, "LIBKVIT_ERROR_COMMODITIES_TABLE_NO_FREE_MEMORY",
     "Нет места в динамической области памяти таблицы товаров"},
    {invalid_cache, "LIBKVIT_ERROR_INVALID_CACHE", "Ошибка чтения/записи данных кеша"},
    {scheduler_not_ready, "LIBKVIT_ERROR_SCHEDULER_NOT_READY", "Функции планировщика заданий не доступны"},
    {scheduler_invalid_task, "LIBKVIT_ERROR_SCHEDULER_INVALID_TASK", "Неизвестный тип задания планировщика"},
    {minipos_no_position_payment, "LIBKVIT_ERROR_MINIPOS_NO_POSITION_PAYMENT", "Отсутствует позиция оплаты"},
    {minipos_command_time_out, "LIBKVIT_ERROR_MINIPOS_COMMAND_TIME_OUT", "Таймаут выполнения команды истек"},
    {minipos_mode_fr_disabled, "LIBKVIT_ERROR_MINIPOS_MODE_FR_DISABLED", "Режим ФР выключен"},
    {entry_not_found_in_otp, "LIBKVIT_ERROR_ENTRY_NOT_FOUND_IN_OTP", "Не найдена запись в OTP"},
    {base_marking, "LIBKVIT_ERROR_BASE_MARKING", "BASE_MARKING"},
    {marking_code_validation_in_progress, "LIBKVIT_ERROR_MARKING_CODE_VALIDATION_IN_PROGRESS",
     "Процедура проверки КМ уже запущена"},
    {no_connection_with_server, "LIBKVIT_ERROR_NO_CONNECTION_WITH_SERVER", "Ошибка соединения с сервером"},
    {marking_code_validation_canceled, "LIBKVIT_ERROR_MARKING_CODE_VALIDATION_CANCELED",
     "Процедура проверки КМ прервана"},
    {invalid_marking_code_status, "LIBKVIT_ERROR_INVALID_MARKING_CODE_STATUS", "Некорректное значение статуса КМ"},
    {invalid_gs1, "LIBKVIT_ERROR_INVALID_GS1", "Неверный код GS1"},
    {marking_work_denied, "LIBKVIT_ERROR_MARKING_WORK_DENIED", "Запрещена работа с маркированным товарами"},
    {marking_work_temporary_blocked, "LIBKVIT_ERROR_MARKING_WORK_TEMPORARY_BLOCKED",
     "Работа с маркированными товарами временно заблокирована"},
    {marks_overflow, "LIBKVIT_ERROR_MARKS_OVERFLOW", "Переполнена таблица хранения КМ"},
    {invalid_marking_code, "LIBKVIT_ERROR_INVALID_MARKING_CODE", "Некорректный код маркировки"},
    {invalid_state, "LIBKVIT_ERROR_INVALID_STATE", "Неверное состояние процесса проверки КМ"},
    {ofd_exchange, "LIBKVIT_ERROR_OFD_EXCHANGE", "Ошибка обмена с сервером ОФД или ИСМ"},
    {invalid_measurement_unit, "LIBKVIT_ERROR_INVALID_MEASUREMENT_UNIT", "Некорректное значение единиц измерения"},
    {operation_denied_in_current_ffd, "LIBKVIT_ERROR_OPERATION_DENIED_IN_CURRENT_FFD",
     "Операция не разрешена в данной версии ФФД"},
    {marking_operation_denied, "LIBKVIT_ERROR_MARKING_OPERATION_DENIED",
     "Операция не разрешена, при регистрации не был установлен признак ТМТ"},
    {no_data_to_send, "LIBKVIT_ERROR_NO_DATA_TO_SEND", "Нет данных для отправки"},
    {no_marked_position, "LIBKVIT_ERROR_NO_MARKED_POSITION", "Нет маркированных позиций в чеке"},
    {has_not_send_notices, "LIBKVIT_ERROR_HAS_NOT_SEND_NOTICES", "Имеются неотправленные уведомления"},
    {update_keys_required, "LIBKVIT_ERROR_UPDATE_KEYS_REQUIRED",
     "Требуется повторное проведение процедуры обновления ключей"},
    {update_keys_service, "LIBKVIT_ERROR_UPDATE_KEYS_SERVICE", "Ошибка сервиса обновления ключей проверки КМ"},
    {mark_not_checked, "LIBKVIT_ERROR_MARK_NOT_CHECKED", "КМ не проверен в ФН"},
    {marking_end, "LIBKVIT_ERROR_MARKING_END", "MARKING_END"},
    {base_web, "LIBKVIT_ERROR_BASE_WEB", "BASE_WEB"},
    {receipt_parse_error, "LIBKVIT_ERROR_RECEIPT_PARSE_ERROR", "Ошибка парсинга чека/запроса"},
    {interrupted_by_previous_errors, "LIBKVIT_ERROR_INTERRUPTED_BY_PREVIOUS_ERRORS",
     "Выполнение прервано из-за предыдущих ошибок"},
    {driver_script_error, "LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR", "Ошибка скрипта драйвера"},
    {validate_func_not_found, "LIBKVIT_ERROR_VALIDATE_FUNC_NOT_FOUND", "Функция проверки задания не найдена"},
    {web_fail, "LIBKVIT_ERROR_WEB_FAIL", "WEB_FAIL"},
    {web_end, "LIBKVIT_ERROR_WEB_END", "WEB_END"},
    {base_rpc, "LIBKVIT_ERROR_BASE_RPC", "BASE_RPC"},
    {rcp_server_busy, "LIBKVIT_ERROR_RCP_SERVER_BUSY", "RCP_SERVER_BUSY"},
    {rcp_server_version, "LIBKVIT_ERROR_RCP_SERVER_VERSION", "RCP_SERVER_VERSION"},
    {rcp_server_exchange, "LIBKVIT_ERROR_RCP_SERVER_EXCHANGE", "RCP_SERVER_EXCHANGE"},
    {rpc_end, "LIBKVIT_ERROR_RPC_END", "RPC_END"},
    {users_scripts_base, "LIBKVIT_ERROR_USERS_SCRIPTS_BASE", "USERS_SCRIPTS_BASE"},
    {users_scripts_end, "LIBKVIT_ERROR_USERS_SCRIPTS_END", "USERS_SCRIPTS_END"},
}};

// Comparing neighbours is enough: if each code is greater than the one before it, the whole list
// ascends. The function is constexpr so that the assertion below can run it while compiling, at no
// cost at run time.
constexpr bool ascending() {
  // Starts at 1 because row 0 has no predecessor; with i = 0 the index i - 1 would wrap round to a
  // huge unsigned value.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    // The test is >= rather than >, so two rows with the same code fail just like two rows in the
    // wrong order. With a duplicate, the search would stop at the first of the pair, and the name
    // and text of the second could never be found.
    if (entries[i - 1].code >= entries[i].code) {
      return false;
    }
  }
  return true;
}
// std::lower_bound needs a sorted range and does not check for one. Without this assertion a
// misplaced row would still compile, and the search could then miss codes that are in the list,
// which description() would report as NOT_SUPPORTED and to_int() would replace.
static_assert(ascending(), "the code list must be in ascending order for the binary search");

// The single lookup behind is_code(), description() and constant_name(), and through is_code()
// behind to_int() and from_int(). It takes 64 bits so that a wide number is compared whole,
// instead of being cut down and matching some code by chance. The result points into the static
// table, so the caller must not free it and need not copy it. Null means that the number is not a
// listed code, and the callers here each choose their own fallback for that.
const code_entry* find_entry(std::int64_t number) {
  // Numbers outside 0 to 65535 are turned away before the search: -1 and 65536 both give null. The
  // bound also limits the list itself, since a row with a code above 0xFFFF would compile but
  // never be found.
  if (number < 0 || number > 0xFFFF) {
    return nullptr;
  }
  // Finds the first row whose code is not less than the number, in a count of steps that grows
  // with the logarithm of the list's length. The lambda compares a row directly with a bare
  // number, so no dummy code_entry has to be built as the search key.
  const auto it = std::lower_bound(entries.begin(), entries.end(), number,
                                   [](const code_entry& e, std::int64_t n) { return e.code < n; });
  // A number that falls into a gap between two codes still yields a position, that of the next
  // higher row, so the equality test is what tells a hit from a near miss. The end test must come
  // first: for a number above the last code there is no row to read. &*it turns the array iterator
  // into the plain pointer that is returned.
  return it != entries.end() && it->code == number ? &*it : nullptr;
}

// Row type shared by the two lists below. Several rows may carry the same code, as 0x42 and 0x43
// do, but within one list the key has to be unique, because it becomes an index into a lookup
// array.
struct register_error_row {
  // In register_errors this is the error byte itself; in f6_sub_codes it is the sub-code that came
  // with error byte 0xF6. The same number can therefore occur in both lists with different
  // meanings: 0x08 is invalid_sum in the first, and 8 is invalid_state in the second.
  std::uint8_t byte;
  value code;
};

// Register error bytes with a meaning, in ascending order of the byte.
constexpr register_error_row register_errors[] = {
    {0x08, invalid_sum},
    {0x0A, invalid_quantity},
    {0x0B, cash_counter_overflow},
    {0x0C, last_operation_storno_denied},
    {0x0D, storno_by_code_denied},
    {0x0E, last_operation_not_repeatable},
    {0x0F, discount_not_repeatable},
    {0x10, discount_denied},
    {0x11, invalid_commodity_code},
    {0x12, invalid_commodity_barcode},
    {0x13, invalid_command_format},
    {0x14, invalid_command_length},
    {0x15, blocked_in_date_input_mode},
    {0x16, need_date_accept},
    {0x18, no_more_data},
    {0x19, no_accept_or_cancel},
    {0x1A, blocked_by_report_interruption},
    {0x1B, disable_cash_control_denied},
    {0x1E, mode_blocked},
    {0x1F, check_date_time},
    {0x20, date_time_less_than_fs},
    {0x21, close_archive_denied},
    {0x3D, commodity_not_found},
    {0x41, storno_too_much},
    {0x42, blocked_commodity_not_found},
    {0x43, blocked_commodity_not_found},
    {0x46, incorrect_data},
    {0x66, invalid_mode},
    {0x67, no_paper},
    {0x68, printer_fault},
    {0x69, mechanical_fault},
    {0x6A, invalid_receipt_type},
    {0x6B, no_more_data},
    {0x6C, not_supported},
    {0x6D, invalid_unit_type},
    {0x6E, no_memory},
    {0x6F, picture_not_found},
    {0x70, storno_too_much},
    {0x71, noncach_payments_too_much},
    {0x72, not_fully_paid},
    {0x73, return_denied},
    {0x75, payments_overflow},
    {0x76, busy},
    {0x7A, not_supported},
    {0x7B, invalid_discount},
    {0x7C, operation_after_discount_denied},
    {0x7D, invalid_department},
    {0x7E, invalid_payment_type},
    {0x80, denied_by_settings},
    {0x86, not_fully_paid},
    {0x88, shift_expired},
    {0x8A, fiscal_memory_overflow},
    {0x8C, invalid_password},
    {0x91, invalid_table_number},
    {0x92, invalid_row_number},
    {0x93, invalid_field_number},
    {0x94, invalid_date_time},
    {0x95, invalid_date_time},
    {0x97, change_calculation},
    {0x98, no_cash},
    {0x9A, denied_in_closed_receipt},
    {0x9B, denied_in_opened_receipt},
    {0x9C, denied_in_opened_shift},
    {0x9E, serial_number_already_entered},
    {0x9F, too_much_reregistrations},
    {0xA2, invalid_shift_number},
    {0xA3, not_supported},
    {0xA4, invalid_password},
    {0xA5, invalid_serial_number},
    {0xA6, invalid_rnm_vatin},
    {0xA7, invalid_rnm_vatin},
    {0xA8, fiscal_printer_not_activated},
    {0xA9, serial_number_not_entered},
    {0xAA, no_more_reports},
    {0xAB, mode_not_activated},
    {0xAC, record_not_found_in_journal},
    {0xAD, no_more_data},
    {0xB0, need_full_reset},
    {0xB2, discount_cancellation_denied},
    {0xBA, fiscal_module_exchange},
    {0xBE, need_technical_support},
    {0xBF, shift_numbers_did_not_match},
    {0xC8, device_not_found},
    {0xC9, external_device_connection},
    {0xCA, dispenser_invalid_state},
    {0xCB, invalid_positions_count},
    {0xCC, dispenser_invalid_number},
    {0xCD, invalid_divider},
    {0xD0, fn_activation_denied},
    {0xD1, printer_overheat},
    {0xD2, fn_exchange},
    {0xD3, fn_invalid_format},
    {0xD4, fn_invalid_state},
    {0xD5, fn_fault},
    {0xD6, fn_crypto_fault},
    {0xD7, fn_expired},
    {0xD8, fn_overflow},
    {0xD9, fn_invalid_date_time},
    {0xDA, fn_no_more_data},
    {0xDB, fn_total_overflow},
    {0xDC, buffer_overflow},
    {0xDD, print_second_copy_denied},
    {0xDF, tax_sum_too_much},
    {0xE0, tax_on_last_operation_denied},
    {0xE1, invalid_fn_number},
    {0xE4, tax_cancel_denied},
    {0xE6, low_battery},
    {0xE7, fn_invalid_command},
    {0xE8, fn_command_overflow},
    {0xE9, fn_no_transport_connection},
    {0xEA, fn_crypto_has_expired},
    {0xEB, fn_resource_has_expired},
    {0xEC, invalid_message_from_ofd},
    {0xED, fn_has_not_send_documents},
    {0xEF, fn_timeout},
    {0xF0, fn_shift_expired},
    {0xF1, fn_invalid_time_difference},
    {0xF2, invalid_command_format},
    {0xF3, invalid_positions_count},
    {0xF4, invalid_command_format},
    {0xF5, excisable_commodity_denied},
};

// Sub-codes of error byte 0xF6, in ascending order of the sub-code.
constexpr register_error_row f6_sub_codes[] = {
    {0, invalid_positions_count},
    {1, invalid_ffd_version},
    {3, hard_fault},
    {4, change_setting_denied},
    {5, update_keys_service},
    {6, update_keys_required},
    {7, marking_work_denied},
    {8, invalid_state},
    {9, marking_work_temporary_blocked},
    {10, marks_overflow},
    {11, invalid_marking_code},
    {12, mark_not_checked},
    {13, invalid_state},
    {14, marking_code_validation_in_progress},
    {15, fiscal_property_write},
    {16, invalid_mode},
};

// Counts are taken from the lists rather than written by hand, so adding a row changes them at
// once and the assertion below notices. As the lists stand, they are 121 here and 16 for the
// sub-codes.
constexpr std::size_t register_error_count = std::size(register_errors);
constexpr std::size_t f6_sub_code_count = std::size(f6_sub_codes);
// Ties the highest compact number to the lists: 121 + 16 + 1 = 138. The rows take numbers 1 to
// 137, 0 is success, and 138 is left for errors without a row. Whoever adds or removes a row must
// change unknown_device_error by the same amount. Were it too small, make_compact_tables() would
// give a real row the number that stands for unknown; were it too large, some numbers in between
// would belong to no row.
static_assert(register_error_count + f6_sub_code_count + 1 == unknown_device_error,
              "unknown_device_error follows the last listed compact number");

// This byte carries no meaning alone: the cause is in the sub-code, which has its own list and
// lookup array. For that reason it may not appear in register_errors, and device_error_from_byte()
// tests for it before any other lookup.
constexpr std::uint8_t f6_error_byte = 0xF6;

// Checks at compile time what make_compact_tables() takes for granted about both lists. That
// function writes by index without looking at what is already there, so a repeated key would
// silently replace an earlier number, and a row for 0x00 would turn success into an error.
constexpr bool register_rows_well_formed() {
  for (std::size_t i = 0; i < register_error_count; ++i) {
    const auto byte = register_errors[i].byte;
    // The first two tests keep out the reserved bytes, and the third demands a strictly greater
    // byte than in the previous row. The i > 0 guard must stay ahead of the access to i - 1,
    // because the loop starts at row 0 so that the reserved bytes are tested there too.
    if (byte == 0 || byte == f6_error_byte || (i > 0 && register_errors[i - 1].byte >= byte)) {
      return false;
    }
  }
  // The sub-codes are checked for order and duplicates alone. Zero is not excluded here as it is
  // for error bytes, because sub-code 0 is a real cause with its own row, invalid_positions_count.
  // Gaps are allowed as well: there is no row for 2.
  for (std::size_t i = 1; i < f6_sub_code_count; ++i) {
    if (f6_sub_codes[i - 1].byte >= f6_sub_codes[i].byte) {
      return false;
    }
  }
  return true;
}
// The order matters beyond tidiness, because the position of a row fixes its compact number.
// Inserting a row for 0x09, for example, would move 0x0A from number 2 to 3 and shift the later
// rows likewise, so a compact number must be read back with the same lists that produced it.
static_assert(register_rows_well_formed(),
              "error bytes ascend, skip 0x00 (success) and 0xF6 (refined by its sub-codes)");

// Compact numbers run in ascending order of the error byte, the 0xF6 sub-codes last.
struct compact_tables {
  // Error byte to compact number. It has 256 slots, so any std::uint8_t is a valid index and the
  // lookup needs no range check. The highest number stored is 138, which still fits the element
  // type.
  std::array<std::uint8_t, 256> by_byte{};
  // Sub-code to compact number, consulted only when the error byte is 0xF6. Like the array above
  // it covers the full range of a byte, so an unexpected sub-code lands on unknown_device_error
  // instead of outside the array.
  std::array<std::uint8_t, 256> by_f6_sub_code{};
  // Compact number to driver code, the way back from both arrays above. The extra element makes
  // unknown_device_error itself a valid index. Different numbers may hold the same code: 0x42 and
  // 0x43 become 25 and 26, and both lead to blocked_commodity_not_found. The compact number thus
  // keeps a distinction that the code loses.
  std::array<value, unknown_device_error + 1> code_of{};
};

// Fills the three arrays in one pass over each list, using a single running counter, so that the
// way there and the way back cannot disagree. The steps depend on their order: defaults first,
// then the success entry, then the ordinary bytes, and the sub-codes last.
constexpr compact_tables make_compact_tables() {
  compact_tables t{};
  // Every slot starts as unknown, and the rows below then overwrite the bytes that have a meaning.
  // Byte 0x09 has no row and so stays at 138. Without this step it would hold 0 from the
  // initialization and an unlisted error would read as success. Run after the loops, the fill
  // would wipe out their results.
  for (auto& n : t.by_byte) {
    n = unknown_device_error;
  }
  // The same default for the sub-codes. Sub-code 2, which has no row, and those above 16 keep 138
  // and end up as unknown.
  for (auto& n : t.by_f6_sub_code) {
    n = unknown_device_error;
  }
  // Byte 0 is success and has to be set by hand, because the fill above has just marked it as
  // unknown and register_errors may not contain it. There is no matching line for sub-code 0,
  // which is an error.
  t.by_byte[0] = 0;
  t.code_of[0] = ok;
  // Counting begins at 1 because 0 is already taken by success. The counter is one byte wide,
  // which suffices while the last number stays at or below 255; it ends at 138 with the present
  // lists.
  std::uint8_t next = 1;
  // Each row writes both directions with the same number before the counter moves on. The first
  // row, 0x08, gives by_byte[0x08] = 1 and code_of[1] = invalid_sum; the next, 0x0A, gets 2; the
  // last, 0xF5, gets 121.
  for (const auto& row : register_errors) {
    t.by_byte[row.byte] = next;
    t.code_of[next] = row.code;
    ++next;
  }
  // The counter goes on from the first loop instead of starting again, so the two ranges do not
  // overlap. Sub-code 0 gets 122, sub-code 1 gets 123, sub-code 3 gets 124 because gaps use up no
  // number, and sub-code 16 gets 137.
  for (const auto& row : f6_sub_codes) {
    t.by_f6_sub_code[row.byte] = next;
    t.code_of[next] = row.code;
    ++next;
  }
  // The counter now stands at exactly this index, 138, as the assertion on unknown_device_error
  // guarantees, so no row's code is overwritten and no slot is left without one.
  t.code_of[unknown_device_error] = unknown;
  return t;
}

// Evaluated while compiling, so the arrays are finished constants before any code runs. They can
// be read during the start-up of other static objects and from several threads without a lock.
constexpr compact_tables compact = make_compact_tables();

}  // namespace

// Hands out the table by reference, without a copy. The rows come in ascending order of code, and
// the reference stays valid for as long as the library is loaded, so a caller may keep pointers
// into it for that time.
const std::array<code_entry, code_count>& code_entries() { return entries; }

// True for numbers that have a row in the table, which is narrower than being in range: a number
// between two listed codes gives false. Success counts as a code too, since ok has a row.
bool is_code(std::int64_t number) { return find_entry(number) != nullptr; }

// The cast selects the 64-bit overload, which does the work. Without it the call would match this
// function exactly and recurse without end.
QString description(value code) { return description(static_cast<std::int64_t>(code)); }

// Accepts any number, so a caller can pass one that came from outside without checking it first.
QString description(std::int64_t number) {
  const code_entry* e = find_entry(number);
  if (e == nullptr) {
    // A plain marker for numbers without a row. It differs from the Russian text of the listed
    // code not_supported, so the two cases can still be told apart in a message.
    return QStringLiteral("NOT_SUPPORTED");
  }
  // The length is passed explicitly, so the conversion does not depend on a terminating zero. The
  // texts are stored as UTF-8, and reading them in the local 8-bit encoding instead could garble
  // the Cyrillic.
  return QString::fromUtf8(e->description_utf8.data(), static_cast<int>(e->description_utf8.size()));
}

// Gives an empty view for a value without a row, where description() gives a marker text; callers
// that print the name have to allow for that. Otherwise the view refers to a literal in the static
// table, so it needs no copy to outlive the call.
std::string_view constant_name(value code) {
  const code_entry* e = find_entry(code);
  return e != nullptr ? e->constant_name : std::string_view{};
}

// Replaces a value that has no row by not_supported, so the integer that leaves here always
// belongs to the list and can be given to description() or from_int() with a real result. Listed
// codes pass through unchanged, including ok.
int to_int(value code) { return is_code(code) ? static_cast<int>(code) : static_cast<int>(not_supported); }

// The lookup comes before the cast, so the cast is made only for numbers that are listed codes.
// Others, such as -1 or 65536, become not_supported rather than a value outside the list. The
// original number is lost in that case, so a caller that wants to report it must keep it.
value from_int(int number) { return is_code(number) ? static_cast<value>(number) : not_supported; }

// First half of the translation: packs the byte and sub-code into one number from 0 to 138. Byte
// 0x00 gives 0, 0x0A gives 2, and 0xF6 with sub-code 5 gives 126. Bytes without a row give 138.
// The result is not a driver code and has to go through from_device_error().
std::uint8_t device_error_from_byte(std::uint8_t error_byte, std::uint8_t sub_code) {
  // The sub-code counts for this byte alone. With other bytes it is ignored, so whatever the
  // caller passes there has no effect on the result.
  if (error_byte == f6_error_byte) {
    return compact.by_f6_sub_code[sub_code];
  }
  return compact.by_byte[error_byte];
}

// Second half of the translation: reads a number made by device_error_from_byte() back into a
// code, so 0 becomes ok, 2 becomes invalid_quantity and 126 becomes update_keys_service.
value from_device_error(unsigned int device_error) {
  // The comparison is > and not >=, because 138 is a valid entry meaning unknown. From 139 on the
  // number cannot have come from the tables, and not_supported marks that case apart while keeping
  // the index inside the array. As the parameter is unsigned, a negative argument arrives as a
  // large number and is caught here too.
  if (device_error > unknown_device_error) {
    return not_supported;
  }
  return compact.code_of[device_error];
}

// Both halves in one call, for callers that do not need the compact number. Byte 0x46 becomes 27
// and then incorrect_data; byte 0xF6 with sub-code 2 becomes 138 and then unknown.
value from_register_error(std::uint8_t error_byte, std::uint8_t sub_code) {
  // The passage through to_int() and from_int() holds the result to the list of codes: should a
  // row in the error lists ever name a code that is missing from the table, the caller would get
  // not_supported, which has a name and a text. For codes in the table it changes nothing.
  return from_int(to_int(from_device_error(device_error_from_byte(error_byte, sub_code))));
}

// Many statuses share one result, so the status cannot be recovered from the code; a caller that
// needs the detail has to log or keep the status itself. Because the switch works on an integer,
// the compiler will not warn about an enumerator added to the schema later: it falls to the
// default until it gets a case here.
value from_service_error(ts::protobuf::error status) {
  // The schema's enumeration is open: a peer may send any number, so switch on the integer.
  switch (static_cast<int>(status)) {
    // Both kinds of success become ok, so code that only sees the driver code cannot tell them
    // apart.
    case ts::protobuf::SUCCESS:
    case ts::protobuf::SUCCESS_OPTIONALLY:
      return ok;
    case ts::protobuf::DEVICE_NOT_FOUND:
      return device_not_found;
    // These statuses have no counterpart of their own in the driver codes chosen here and are
    // merged into internal. In particular, an occupied device is not reported as port_busy, so a
    // caller must not wait for that code from this function.
    case ts::protobuf::DEVICE_STATUS_NOT_CHANGE:
    case ts::protobuf::COM_REGISTRY_NOT_AVAILABLE:
    case ts::protobuf::DEVICE_OCCUPIED_ALREADY:
    case ts::protobuf::DEVICE_NOT_OCCUPIED:
    case ts::protobuf::DEVICE_OCCUPIED_FOR_DIFFERENT_CONN:
      return internal;
    // Failures to serve, connect or open are merged for TCP and serial ports alike; the code says
    // that the port could not be used, not which kind of port it was.
    case ts::protobuf::TCP_PORT_CANNOT_SERVE:
    case ts::protobuf::TCP_PORT_CANNOT_CONNECT:
    case ts::protobuf::IN_COM_PORT_CANNOT_OPEN:
    case ts::protobuf::OUT_COM_PORT_CANNOT_OPEN:
      return port_not_available;
    default:
      // TEST_CMD_ENDED_WITH_ERROR and any status without a row: a failure of unknown kind.
      return unknown;
  }
}

}  // namespace ts::driver::error
