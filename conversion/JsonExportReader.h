// Reading a JSON export of the value data set as a stream: its records one by
// one, and the few members around them that say what the export holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "conversion/ByteSource.h"
#include "conversion/ExportRecord.h"

namespace marrowick {

// What a JSON export says besides its records.
struct JsonExportShape {
    // The document is an object with one "data" member, an array.
    bool hasData = false;
    // Its "meta" member's "total-count" and "total-pages", when each is a
    // whole number.
    std::optional<std::uint64_t> totalCount;
    std::optional<std::uint64_t> totalPages;
    // Its "links" member names a next page.
    bool nextPage = false;
};

// Why a JSON text could not be read as an export. `byte` counts from 1 at
// the first byte the reader was given.
struct JsonExportProblem {
    enum class Kind {
        CutOff,         // the text ends inside its value
        Damaged,        // a byte that JSON does not allow there
        TooDeep,        // values nested deeper than any export nests them
        TooLong,        // one token (a string, a number) longer than any export holds
        WithoutValues,  // brackets, commas and blanks without a value, longer than any
                        // export holds them
        TooLarge,       // more bytes than any export has
        OutOfRange      // a number beyond a double's range
    };
    Kind kind;
    std::size_t byte;
};

// Values nest at most this deep; the data set's records lie three levels down.
inline constexpr std::size_t kJsonDepthLimit = 8;
// No string or number of an export comes near this many bytes, nor does
// any stretch between two of its values.
inline constexpr std::size_t kJsonTokenLimit = std::size_t{1} << 20;

// Reads the JSON text of `source`, at most `byteLimit` bytes, and hands every
// record of the document's "data" array to `record` as its fields' texts
// (strings as they read, kept as CellText keeps them; numbers as written; null
// and a field's absence as told in ExportCells; an array or object as "[...]"
// or "{...}"); an element that is not an object is a record without fields.
// Nothing else of the document is kept, so memory follows the records that
// `record` keeps, not the text. Throws FileIoError when a read fails and
// JsonExportProblem when the text is not JSON within the limits above;
// whatever `record` throws passes through.
JsonExportShape ReadJsonExport(ByteSource& source, std::size_t byteLimit,
                               const std::function<void(const ExportCells&)>& record);

}  // namespace marrowick
