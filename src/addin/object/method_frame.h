#pragma once

// The guarded part of every method frame, written once for all handlers.

#include <exception>
#include <string>
#include <variant>

#include "log/log_value.h"
#include "object/lirak_tessel_dox.h"

template <typename Body>
variant_value LirakTesselDOX::guard(const char* name, Body body) {
  last_error.reset();
  try {
    variant_value answer = body();
    if (const bool* done = std::get_if<bool>(&answer); done != nullptr && !*done) settle_error(name);
    return answer;
  } catch (const std::exception& e) {
    logger(std::string(name) + " error: " + log_value(e.what()));
    refuse_exception(name, e);
    return false;
  }
}
