// Helpers shared by the methods: dates, FFD versions, the open receipt, texts, the one-position
// text document, parse errors and the cashier-and-place block.
#include <cwchar>
#include <iomanip>
#include <locale>
#include <sstream>

#include "libkvit.h"
#include "log/log_value.h"
#include "object/lirak_tessel_dox.h"
#include "object/values.h"
#include "text/conversions.h"
#include "xml/escape.h"

std::wstring LirakTesselDOX::tm_to_wstr(const tm& time) {
  wchar_t buffer[100] = {};
  const std::size_t length = std::wcsftime(buffer, 100, L"%Y-%m-%dT%H:%M:%S", &time);
  return std::wstring(buffer, length);
}

tm LirakTesselDOX::str_to_tm(const char* text) {
  tm time{};
  std::istringstream in(text != nullptr ? text : "");
  in.imbue(std::locale::classic());
  in >> std::get_time(&time, "%Y-%m-%dT%H:%M:%S");
  // Only the fields of the text: the week and year days that the parser may work out stay 0.
  time.tm_wday = 0;
  time.tm_yday = 0;
  return time;
}

namespace {

struct ffd_version {
  int code;
  const char* text;
  int document_version;
};

const ffd_version ffd_versions[] = {
    {LIBKVIT_FFD_1_0, "1.0", 1},
    {LIBKVIT_FFD_1_0_5, "1.0.5", 2},
    {LIBKVIT_FFD_1_1, "1.1", 3},
    {LIBKVIT_FFD_1_2, "1.2", 4},
};

const ffd_version* find_ffd(int code) {
  for (const ffd_version& v : ffd_versions)
    if (v.code == code) return &v;
  return nullptr;
}

template <typename Text>
Text replace_quotes(const Text& text, const Text& entity) {
  Text out;
  for (const auto c : text) {
    if (c == '"')
      out += entity;
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string LirakTesselDOX::ffd_convert_version(int code) {
  const ffd_version* v = find_ffd(code);
  return v != nullptr ? v->text : "0";
}

int LirakTesselDOX::param_version_convert_ffd(int code) {
  const ffd_version* v = find_ffd(code);
  return v != nullptr ? v->document_version : 0;
}

int LirakTesselDOX::ffd_version_convert_str_to_int(std::string text) {
  for (const ffd_version& v : ffd_versions)
    if (text == v.text) return v.code;
  return LIBKVIT_FFD_UNKNOWN;
}

int LirakTesselDOX::receipt_type_request() {
  kvit_for_xdo->setParam(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_RECEIPT_STATE);
  kvit_for_xdo->queryData();
  return kvit_for_xdo->getParamInt(LIBKVIT_PARAM_RECEIPT_TYPE);
}

std::string LirakTesselDOX::replace_symbol(std::string text) { return replace_quotes(text, std::string("&quot;")); }

std::wstring LirakTesselDOX::replace_symbol(std::wstring text) { return replace_quotes(text, std::wstring(L"&quot;")); }

std::vector<std::string> LirakTesselDOX::split_string(const std::string& text, std::string delimiters) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find_first_of(delimiters, start)) != std::string::npos; start = at + 1)
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

std::string LirakTesselDOX::wrap_attribute_into_xmlstruct(const pugi::xml_node& position) {
  // The values are escaped, so a line with & or < reaches the text document as it was sent.
  std::string document = "<Document><Positions>";
  const std::string name = position.name();
  if (name == "TextString") {
    document += "<TextString Text=\"" + xml::escape(position.attribute("Text").value());
  } else if (name == "Barcode") {
    document += "<Barcode Type=\"" + xml::escape(position.attribute("Type").value()) + "\" ValueBase64=\"" +
                xml::escape(position.attribute("ValueBase64").value());
  }
  return document + "\" PaperCutFlag=\"\" /></Positions></Document>";
}

void LirakTesselDOX::loggingParseErrors(const std::string&, const pugi::xml_document& document,
                                        const pugi::xml_parse_result& result) {
  logger("XML parsed with errors, attr value: [" + log_value(document.child("node").attribute("attr").value()) + "]");
  logger(std::string("Error description: ") + result.description());
  logger("Error offset: " + std::to_string(result.offset));
  refuse(LIBKVIT_ERROR_INVALID_PARAM, "XML-документ не разобран: ошибка в позиции " + std::to_string(result.offset) +
                                          " (" + result.description() + ")");
}

pugi::xml_node LirakTesselDOX::input_parameters(const pugi::xml_document& document) {
  // The first child that is an element, whatever its name: text before it is passed over.
  return document.child("InputParameters").find_child([](const pugi::xml_node& node) {
    return node.type() == pugi::node_element;
  });
}

int LirakTesselDOX::set_cashier_and_place(const pugi::xml_document& document, bool with_place) {
  const pugi::xml_node parameters = input_parameters(document);
  int login = 0;
  if (const pugi::xml_attribute cashier = parameters.attribute("CashierName")) {
    kvit_for_xdo->setParam(1021, Protocol::Kvit::wstr(cashier.value()));
    if (const pugi::xml_attribute inn = parameters.attribute("CashierINN"))
      kvit_for_xdo->setParam(1203, Protocol::Kvit::wstr(inn.value()));
    login = kvit_for_xdo->operatorLogin();
    if (login != 0) return login;
  }
  // The driver refuses a place of settlement for an operation whose FN document does not
  // take it, and the cash moves, the X report and the status queries make none; 1C writes
  // the place in every InputParameters all the same.
  if (!with_place) return login;
  if (const pugi::xml_attribute address = parameters.attribute("SaleAddress"))
    kvit_for_xdo->setParam(1009, Protocol::Kvit::wstr(address.value()));
  if (const pugi::xml_attribute location = parameters.attribute("SaleLocation"))
    kvit_for_xdo->setParam(1187, Protocol::Kvit::wstr(location.value()));
  // PrintRequired="false" asks for no paper: the document is made electronically; any other
  // value prints it, as does a document without the attribute (the driver's default).
  if (const pugi::xml_attribute print = parameters.attribute("PrintRequired"))
    kvit_for_xdo->setParam(LIBKVIT_PARAM_REPORT_ELECTRONICALLY, addin_values::is_false_text(print.value()));
  return login;
}
