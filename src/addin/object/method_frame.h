#pragma once

// The guarded part of every method frame, written once for all handlers.

#include <exception>
#include <string>

#include "log/log_value.h"
#include "object/lirak_tessel_dox.h"

template <typename Body>
variant_value LirakTesselDOX::guard(const char* name, Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    logger(std::string(name) + " error: " + log_value(e.what()));
    return false;
  }
}
