// Which lines a price list holds.
#include "conversion/PriceListSelection.h"

namespace marrowick {

// Joins the missing symbols into one sentence part, commas first and "and" before the last: three
// give "A, B and C", one takes the singular ending.
std::string HeldMissingWarning(const std::vector<std::string>& missing) {
    std::string text = "the values hold no price for ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) text += i + 1 < missing.size() ? ", " : " and ";
        text += missing[i];
    }
    return text +
           (missing.size() == 1 ? ", a bond of the bonds file" : ", bonds of the bonds file");
}

}  // namespace marrowick
