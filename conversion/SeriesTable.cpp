// The savings-bond series, one row each.
#include "conversion/SeriesTable.h"

namespace marrowick {

// Both lookups walk the table from the front; an unlisted series falls back to the first row, E,
// an unlisted letter gives null.
const SeriesRow& RowOf(BondSeries series) {
    for (const SeriesRow& row : kSeriesTable) {
        if (row.series == series) return row;
    }
    return kSeriesTable.front();
}

const SeriesRow* RowOfTableLetter(char letter) {
    for (const SeriesRow& row : kSeriesTable) {
        if (row.tableLetter == letter) return &row;
    }
    return nullptr;
}

}  // namespace marrowick
