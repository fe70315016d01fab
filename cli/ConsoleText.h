#pragma once

// The converter's text at the edge of the system: its arguments as UTF-8, and
// what it writes to a console in a form the console shows as written.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/Failures.h"

namespace marrowick {

// The program's arguments as the conversion takes paths: UTF-8. On Windows
// main()'s argv is in the ANSI code page, which cannot hold every file name,
// so they are taken from the wide command line instead.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Writes `text`, whose bytes read as `encoding` says (the fixed texts are
// ASCII, the arguments UTF-8). A Windows console shows bytes in its own code
// page, which is neither UTF-8 nor, as a rule, the ANSI code page of a value
// file's bytes: there the text goes out as UTF-16. A redirected stream, and
// every stream elsewhere, gets the bytes as they are.
void Print(std::FILE* stream, std::string_view text,
           MessageEncoding encoding = MessageEncoding::Utf8);

// Whether standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

}  // namespace marrowick
