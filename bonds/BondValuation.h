#pragma once

// What one bond is worth in a month, by the Treasury's tables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bonds/Bonds.h"
#include "bonds/ValueTable.h"
#include "conversion/Failures.h"
#include "conversion/Period.h"
#include "conversion/PriceListSelection.h"

namespace marrowick {

// The notes of the Treasury's calculator.
enum class BondNote {
    None,
    NotIssued,    // NI: issued after the month it is valued in
    NotEligible,  // NE: the table says NO PAY, it cannot be cashed yet
    Penalty,      // P5: younger than five years, the three months' interest penalty included
    Matured,      // MA: at or past final maturity, earning nothing
    Redeemed,     // RD: cashed before the month it is valued in; outside the totals
};

// "NI", "NE", "P5", "MA", or "" for none.
std::string_view NoteCode(BondNote note);
// What a note means: "NI: not yet issued in the month of the values".
std::string NoteMeaning(BondNote note);

// A bond valued in one month; every amount in cents.
struct BondValue {
    std::int64_t issuePrice = 0;
    std::int64_t value = 0;
    // Value - issue price.
    std::int64_t interest = 0;
    // Value - the value in December of the year before; none when the
    // table does not hold that December.
    std::optional<std::int64_t> ytdInterest;
    Period finalMaturity{2000, 1};
    // The next month in which its value grows: the first later month whose
    // value the table holds higher, and beyond the months it holds the
    // series' rule (every month, or every six from the issue month); for a
    // bond not yet payable the month it becomes payable; none at or past
    // final maturity and for a bond not yet issued.
    std::optional<Period> nextAccrual;
    BondNote note = BondNote::None;
    // What to enter as shares for prices of the base unit.
    std::string shares;
};

// A bond the tables cannot value. UTF-8, like the bonds file it names.
class BondValueError : public ConversionFailure {
  public:
    explicit BondValueError(std::string message)
        : ConversionFailure(std::move(message), MessageEncoding::Utf8) {}
};

// The bond's value in `asOf` (and in the December before it, for the
// year's interest) by `table`: a paper bond's denomination / 25 times the
// table's cents, an electronic bond's amount paid prorated from 4 units per
// $100 (I) or 8 (EE) and rounded to the cent, half up. NI: issued after
// `asOf`, all amounts 0; NE: NO PAY in `asOf`, its value 0 (or its issue
// price under NoPayPricing::IssuePrice) and its interest 0; then MA and P5 by
// its age. The year's interest is counted from the issue price where that
// December was NO PAY or before the bond's issue, and is 0 under NI and NE.
// RD: cashed before `asOf`, all amounts 0 and outside a report's totals.
// Throws BondValueError, naming the bond's line, when `table` leaves blank,
// or has no row for, a bond issued by the month it values it in.
BondValue ValueBond(const Bond& bond, const ValueTable& table, Period asOf, std::int32_t baseUnit,
                    NoPayPricing noPay = NoPayPricing::Zero);

}  // namespace marrowick
