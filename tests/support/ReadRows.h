#pragma once

// What the value-file reader yields, row by row, without pricing.

#include <string>
#include <vector>

#include "conversion/ByteSource.h"

namespace marrowick::test {

// Reads every row from `source` the way a run does, without pricing, so that
// malformed rows show what the reader yields: "series|year|month|issue
// year|v1 ... v12", with CR, LF and tab spelled out as <CR>, <LF> and <TAB>.
// A failed read ends the list with its message. Stops after 1,000 rows, so a
// reader that never ends cannot hang a test.
std::vector<std::string> ReadRows(ByteSource& source);

// `text` with CR, LF and tab spelled out.
std::string Visible(const std::string& text);

}  // namespace marrowick::test
