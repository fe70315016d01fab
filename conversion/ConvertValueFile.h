#pragma once

// One conversion run, from the value file to the price list file.

#include <string>
#include <string_view>

#include "conversion/Failures.h"
#include "conversion/FileLayer.h"
#include "conversion/PriceListFormat.h"

namespace marrowick {

// Converts the redemption value file at `inputPath` into the price list file
// at `outputPath`, pricing with `baseUnitText` exactly as the user typed it,
// in the lines of `format` (Quicken's unless told otherwise).
// Paths and texts are byte strings (UTF-8 paths on Windows); an empty path
// stands for standard input or output. A refused base unit is quoted as
// `baseUnitEncoding` says its bytes read. Throws ConversionFailure on the
// first failure; the price list file then holds the lines of every row
// flushed before it, and both files are released. A format's header line
// goes out with the first row's lines: a file without a price line has no
// header either.
void ConvertValueFile(const std::string& inputPath, const std::string& outputPath,
                      std::string_view baseUnitText, FileSystem& files = HostFileSystem(),
                      MessageEncoding baseUnitEncoding = MessageEncoding::SystemCodePage,
                      const PriceListFormat& format = {});

}  // namespace marrowick
