#pragma once

// Base64 of RFC 4648 for the binary values 1C passes inside its XML arguments.

#include <cstddef>
#include <string>
#include <vector>

// Decodes up to the first "=" or the first character outside the alphabet (whitespace
// included); what follows it is ignored. A last group of one character gives no byte.
std::vector<unsigned char> base64_decode(const std::string& text);
// The standard encoding with "=" padding and no line breaks.
std::string base64_encode(const unsigned char* bytes, std::size_t count);
