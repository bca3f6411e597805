#pragma once
// Record kind and the field splitter through which every report reads a record line.
#include <functional>

#include "driver/Text.h"

namespace zedi {

// The record kind: the line's 2nd character, or 0 when the line is shorter than 2.
char16_t recordKind(TextView line);

using FieldSink = std::function<void(int number, const Text& value)>;

// Delivers (number, value) in increasing number. One character is dropped on each side of the
// delimiter, values are trimmed of codes <= 32, and with stripQuotes every quote character is
// removed (for a letter, in either case). The last field of a line is never delivered.
void splitFields(TextView line, char16_t delimiter, char16_t quote, bool stripQuotes,
                 const FieldSink& deliver);

}  // namespace zedi
