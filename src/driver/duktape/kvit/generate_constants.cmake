# Writes the constants of the driver object from the public headers, in their order:
#   cmake -DOUTPUT=<file.inc> -DHEADERS="<libkvit.h>|<libkvit_settings.h>" -P generate_constants.cmake
# A number becomes TS_KVIT_NUMBER(NAME), a settings key TS_KVIT_TEXT(NAME); the values come from
# compiling against the same headers.
# The header's LIBKVIT_PARAM_BOUND names no parameter a script sets or reads: scripts do not
# see it.
string(REPLACE "|" ";" HEADERS "${HEADERS}")
set(left_out LIBKVIT_PARAM_BOUND)
set(lines "// Generated from the public headers at build time; do not edit.\n")
foreach(header ${HEADERS})
  file(STRINGS ${header} defines REGEX "^#define LIBKVIT_[A-Z0-9_]+ ")
  foreach(define ${defines})
    string(REGEX REPLACE "^#define (LIBKVIT_[A-Z0-9_]+) +(.*)$" "\\1" name "${define}")
    string(REGEX REPLACE "^#define (LIBKVIT_[A-Z0-9_]+) +(.*)$" "\\2" value "${define}")
    list(FIND left_out ${name} at)
    if(NOT at EQUAL -1)
      continue()
    endif()
    if(value MATCHES "^\\(?-?[0-9]+\\)?$")
      string(APPEND lines "TS_KVIT_NUMBER(${name})\n")
    elseif(value MATCHES "^L\"")
      string(APPEND lines "TS_KVIT_TEXT(${name})\n")
    endif()
  endforeach()
endforeach()
# Only a changed list touches the file, so that nothing rebuilds for nothing.
set(current "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} current)
endif()
if(NOT current STREQUAL lines)
  file(WRITE ${OUTPUT} "${lines}")
endif()
