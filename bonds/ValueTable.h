#pragma once

// The values of a value file or export, kept by month, series and issue
// month, for valuing bonds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/ByteSource.h"
#include "conversion/FileLayer.h"
#include "conversion/Period.h"
#include "conversion/RedemptionRecord.h"
#include "conversion/ValueRows.h"

namespace marrowick {

// A table's value for one $25 unit: cents, "NO PAY", or none (no bond of that
// issue month exists).
struct UnitValue {
    MonthValueKind kind = MonthValueKind::Blank;
    std::int32_t cents = 0;
    bool operator==(const UnitValue&) const = default;
};

// The rows of the value months a valuation needs: the month the bonds are
// valued in and the December before it.
class ValueTable {
  public:
    // Adds the row of `record`, line `line` of its file. Throws
    // ConversionFailure naming the line for a row whose head is not a table's
    // (a value year or issue year of other than four digits, a month other
    // than 01 to 12, a series that is not a capital letter or a digit), a
    // value that is not a number of cents, and a row that repeats the value
    // month, series and issue year of an earlier one, and a value month more
    // than six months after this month (the Treasury publishes six ahead).
    void Add(const RedemptionRecord& record, std::size_t line);

    // The newest value month the table holds.
    std::optional<Period> Newest() const;
    // Whether it holds rows of value month `month`.
    bool Holds(Period month) const;
    // The value in `month` of the bonds of table series `letter` (E, N, I, S)
    // issued in `issue`; nothing when the table has no row of them.
    std::optional<UnitValue> Value(Period month, char letter, Period issue) const;

    // Adds the months of `other`: a month both hold is taken once where its
    // rows are the same, and otherwise refused, naming `otherName`.
    void AddMonthsOf(ValueTable other, const std::string& otherName);

    // Drops the rows of every value month but `kept`.
    void KeepOnly(const std::vector<Period>& kept);
    // The value months it holds rows of: how many, and which, oldest first.
    std::size_t Months() const noexcept { return months_.size(); }
    std::vector<Period> MonthsHeld() const;

  private:
    // A row packed into 52 bytes: its series letter and issue year, and
    // each month's cents, or kNoPay or kBlank; a month's rows sorted by key,
    // so that a whole history is held in less than the text it came from.
    static constexpr std::int32_t kNoPay = -1;
    static constexpr std::int32_t kBlank = -2;
    struct Row {
        std::uint32_t key = 0;  // letter << 16 | issue year
        std::array<std::int32_t, 12> cents{};
        bool operator==(const Row&) const = default;
    };
    static constexpr std::uint32_t KeyOf(char letter, int issueYear) noexcept {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(letter)) << 16 |
               static_cast<std::uint32_t>(issueYear);
    }
    std::map<Period, std::vector<Row>> months_;
};

// The months after the month valued in that a valuation reads, where the
// values hold them, for the next month a bond's value grows: the longest
// time between two of a bond's accruals.
inline constexpr int kMonthsAhead = 6;

// The months a valuation in `asOf` reads: `asOf`, the December before it,
// and the kMonthsAhead months after it.
std::vector<Period> ValuationMonths(Period asOf);

// Which value months a table keeps of the rows it reads: those a valuation
// in a month reads, so that a whole history takes the memory of two months,
// or every one (for a window that lets the user choose the month).
enum class KeptMonths { Valuation, All };

// Adds the rows of `rows` (a value file's, or an export's or a download's
// classic rows) to `table`, keeping, for KeptMonths::Valuation, only the
// months a valuation in `asOf` reads or, without `asOf`, in the newest month
// read. Throws the failures of reading the rows and of ValueTable::Add.
void ReadValueRows(ValueSource& rows, ValueTable& table, std::optional<Period> asOf,
                   KeptMonths kept = KeptMonths::Valuation);

// The table of the value file or export at `path` (empty: standard input),
// told apart by its content as a conversion tells it, kept as ReadValueRows
// keeps it. Throws FileIoError and the failures of reading its rows.
ValueTable ReadValueTable(const std::string& path, std::optional<Period> asOf,
                          FileSystem& files = HostFileSystem(),
                          KeptMonths kept = KeptMonths::Valuation);

}  // namespace marrowick
