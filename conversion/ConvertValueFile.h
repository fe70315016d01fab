#pragma once

// One conversion run, from the value file to the price list file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/ByteSource.h"
#include "conversion/Failures.h"
#include "conversion/FileLayer.h"
#include "conversion/PriceListFormat.h"
#include "conversion/PriceListSelection.h"

namespace marrowick {

// What a run wrote: its price lines, and the held symbols it met in none of
// them (the values lack them), in their order.
struct PriceListWritten {
    std::uint64_t lines = 0;
    std::vector<std::string> heldMissing;
};

// Converts the redemption value file at `inputPath` into the price list file
// at `outputPath`, pricing with `baseUnitText` exactly as the user typed it,
// in the lines of `format` (Quicken's unless told otherwise).
// Paths and texts are byte strings (UTF-8 paths on Windows); an empty path
// stands for standard input or output. A refused base unit is quoted as
// `baseUnitEncoding` says its bytes read. Throws ConversionFailure on the
// first failure; the price list file then holds the lines of every row
// flushed before it, and both files are released. A format's header line
// goes out with the first row's lines: a file without a price line has no
// header either. `selection` keeps only the lines of held symbols (a run
// that then writes none fails at its end, saying so) and prices the months
// of NO PAY as it says. Returns what it wrote.
PriceListWritten ConvertValueFile(
    const std::string& inputPath, const std::string& outputPath, std::string_view baseUnitText,
    FileSystem& files = HostFileSystem(),
    MessageEncoding baseUnitEncoding = MessageEncoding::SystemCodePage,
    const PriceListFormat& format = {}, const PriceListSelection& selection = {});

// The rows of `rows` (the classic rows of a download's records, say) priced
// and written into `output`, a file that `files` opened for writing and
// that the run takes over: written out and released at the end, released
// after a failure (which then leaves the lines of the rows flushed before
// it). The rows and the lines are those of ConvertValueFile; whatever a read
// of `rows` throws passes through. Returns what it wrote.
PriceListWritten ConvertRows(ValueSource& rows, FileSystem& files, FileHandle output,
                             std::string_view baseUnitText, MessageEncoding baseUnitEncoding,
                             const PriceListFormat& format,
                             const PriceListSelection& selection = {});

// The rows of `rows` as the price list in the file at `path`, as ConvertRows
// writes it: beside the file and put in its place at the end (directly for
// standard output, a device or a pipe), so that a failure leaves a file as
// it was. Throws the failures of ConvertRows and FileIoError.
PriceListWritten ConvertRowsToFile(ValueSource& rows, const std::string& path,
                                   std::string_view baseUnitText, MessageEncoding baseUnitEncoding,
                                   const PriceListFormat& format,
                                   const PriceListSelection& selection = {});

// The value file or export at `inputPath` (empty: standard input) as the
// price list ConvertRowsToFile writes: beside the file at `outputPath` and
// put in its place at the end, so that a failure leaves it as it was.
PriceListWritten ConvertValueFileToFile(const std::string& inputPath, const std::string& outputPath,
                                        std::string_view baseUnitText,
                                        MessageEncoding baseUnitEncoding,
                                        const PriceListFormat& format,
                                        const PriceListSelection& selection = {});

}  // namespace marrowick
