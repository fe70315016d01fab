#pragma once

// The value rows a run reads, held in memory: a value file's or an export's,
// several joined, and the test whether a file holds such rows.

#include <memory>
#include <string>
#include <vector>

#include "conversion/ByteSource.h"
#include "conversion/FileLayer.h"

namespace marrowick {

// The bytes a run reads of the value file or export at `path`: a classic
// file's own, an export's classic rows, whole and checked (an export's bad
// record fails here). Kept, they give a run (StoredRows) the very rows and
// lines the file gives. Throws FileIoError and the export's failures.
std::string LoadValueRows(const std::string& path, FileSystem& files = HostFileSystem());

// Rows kept in memory (LoadValueRows', or a download's) as a run reads
// them; `rows` must outlive the source.
std::unique_ptr<ValueSource> StoredRows(const std::string& rows);

// The rows of several value files or exports (LoadValueRows' of each, named
// by `names` for the messages) read together as if joined, oldest file
// first: a value month that a later file gives again with the same rows is
// taken once; with other rows it is refused, naming the month and both files.
std::string JoinValueRows(const std::vector<std::string>& rows,
                          const std::vector<std::string>& names);

// The rows of the value files or exports at `paths` as JoinValueRows joins
// them (one file's rows as they are).
std::string LoadJoinedValueRows(const std::vector<std::string>& paths,
                                FileSystem& files = HostFileSystem());

// Whether `head`, the first bytes of a file, are those of a value file or an
// export: its first row reads as a table's row.
bool HoldsValueRows(const std::string& head);

}  // namespace marrowick
