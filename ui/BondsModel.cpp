// The rows of the window "My bonds" as a table model.
#include "ui/BondsModel.h"

#include <QBrush>
#include <QColor>
#include <array>

#include "ui/FailureBox.h"
#include "ui/Utf8Text.h"

namespace marrowick {
namespace {

// Keeps the sheet's cells and, index for index beside them, a row state holding the parsed bond,
// the reason there is none and the value. Text enters through SetSheet, AppendBond or setData, is
// parsed by ReadRow and then valued by ValueRow, while data() and Totals only read what those two
// left. SetValuation repeats just the valuing, so a new month parses nothing again. Cells are
// found through sheet_.known, which SetSheet completes before a row is read.
constexpr std::array<const char*, BondsTableModel::kColumnCount> kHeaders = {
    "Series",       "Form",           "Denomination", "Serial Number", "Issue Date",
    "Redeemed",     "Issue Price",    "Value",        "Interest",      "YTD Interest",
    "Next Accrual", "Final Maturity", "Note",         "Shares"};
// Too few initializers would still compile and leave the last entries null, so testing the last
// one catches a column added without its header.
static_assert(kHeaders.back() != nullptr, "a header for every column");

// The field of the bonds file each typed column shows.
constexpr std::array<BondColumn, BondsTableModel::kTypedColumns> kFields = {
    BondColumn::Series,       BondColumn::Form,      BondColumn::Denomination,
    BondColumn::SerialNumber, BondColumn::IssueDate, BondColumn::Redeemed};

// A row that is no bond, tinted so that it is seen among the others.
const QColor kNoBond{255, 221, 221};

QString Dollars(std::int64_t cents) { return Utf8Text(DollarsText(cents)); }

}  // namespace

// Even an empty model goes through SetSheet, because Cell and CellOf dereference the entries of
// sheet_.known without a check.
BondsTableModel::BondsTableModel(QObject* parent) : QAbstractTableModel(parent) { SetSheet({}); }

void BondsTableModel::SetSheet(BondsSheet sheet) {
    beginResetModel();
    sheet_ = std::move(sheet);
    // A field typed where the file has no column goes into one added after
    // the file's own, written only if some row then holds something there.
    for (std::size_t k = 0; k < kBondColumnCount; ++k) {
        if (sheet_.known[k]) continue;
        // The index is taken before the name is appended: in a sheet of four columns the first
        // missing field gets 4, the next one 5.
        sheet_.known[k] = sheet_.columns.size();
        sheet_.columns.emplace_back(kBondColumnNames[k]);
    }
    // Fresh states also drop the edited marks of the sheet before.
    rows_.assign(sheet_.rows.size(), Row{});
    for (std::size_t row = 0; row < sheet_.rows.size(); ++row) {
        std::vector<std::string>& cells = sheet_.rows[row].cells;
        // A line with another number of fields than line 1 keeps saying so
        // until it is mended.
        if (cells.size() != sheet_.fileColumns) {
            rows_[row].why = Utf8Text(
                "Line " + std::to_string(sheet_.rows[row].line) + " of the bonds file has " +
                std::to_string(cells.size()) + (cells.size() == 1 ? " field" : " fields") +
                " where its first line names " + std::to_string(sheet_.fileColumns));
        }
        // This only lengthens: a short line gains empty cells, so that Cell can index every known
        // column, and a long one keeps its surplus fields.
        cells.resize(std::max(cells.size(), sheet_.columns.size()));
        // ReadRow clears the reason first, so a line with a wrong field count must not reach it
        // here; it stays without a bond until setData changes one of its cells.
        if (rows_[row].why.isEmpty()) ReadRow(static_cast<int>(row));
    }
    endResetModel();
}

// The bond is written out as text and read back by ReadRow, so an appended row passes the same
// path as a typed one.
void BondsTableModel::AppendBond(const Bond& bond) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    sheet_.rows.push_back({std::vector<std::string>(sheet_.columns.size()), 0});
    rows_.emplace_back();
    const BondFields fields = FieldsOf(bond);
    const std::array<const std::string*, kTypedColumns> typed = {
        &fields.series,       &fields.form,      &fields.denomination,
        &fields.serialNumber, &fields.issueDate, &fields.redeemed};
    for (int column = 0; column < kTypedColumns; ++column) {
        Cell(row, column) = *typed[static_cast<std::size_t>(column)];
    }
    // A paper bond needs no Form column where the file has none.
    if (bond.form == BondForm::Paper &&
        *sheet_.known[static_cast<std::size_t>(BondColumn::Form)] >= sheet_.fileColumns) {
        Cell(row, kForm).clear();
    }
    rows_.back().edited = true;
    // The row is complete before endInsertRows lets the views ask for it, so no dataChanged is
    // needed.
    ReadRow(row);
    endInsertRows();
}

void BondsTableModel::RemoveRows(int row, int count) {
    // A range that doesn't fit is refused whole, not cut to what exists.
    if (row < 0 || count <= 0 || row + count > rowCount()) return;
    // Qt wants the last row itself, not one past it: row 3 with count 2 removes 3 to 4.
    beginRemoveRows({}, row, row + count - 1);
    sheet_.rows.erase(sheet_.rows.begin() + row, sheet_.rows.begin() + row + count);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
}

void BondsTableModel::SetValuation(const Valuation& valuation) {
    // The copy holds only a pointer to the table, which ValueRow follows again at later edits, so
    // the table must live until another valuation replaces it.
    valuation_ = valuation;
    for (int row = 0; row < rowCount(); ++row) ValueRow(row);
    // Without rows the last index would be at row -1, which is no valid range.
    if (rowCount() > 0) {
        emit dataChanged(index(0, kIssuePrice), index(rowCount() - 1, kColumnCount - 1));
    }
}

// Goes from the shown column to the field and from there to its place in the file, which may order
// its columns differently. The column must be a typed one; CellOf is the variant that checks.
std::string& BondsTableModel::Cell(int row, int column) {
    const std::size_t at =
        *sheet_.known[static_cast<std::size_t>(kFields[static_cast<std::size_t>(column)])];
    return sheet_.rows[static_cast<std::size_t>(row)].cells[at];
}

const std::string* BondsTableModel::CellOf(int row, int column) const {
    if (column < 0 || column >= kTypedColumns) return nullptr;
    const std::size_t at =
        *sheet_.known[static_cast<std::size_t>(kFields[static_cast<std::size_t>(column)])];
    const std::vector<std::string>& cells = sheet_.rows[static_cast<std::size_t>(row)].cells;
    return at < cells.size() ? &cells[at] : nullptr;
}

void BondsTableModel::ReadRow(int row) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    // Cleared first, so that a failed read can't leave the former bond standing beside the new
    // reason.
    r.bond.reset();
    r.why.clear();
    const auto field = [&](int column) {
        const std::string* cell = CellOf(row, column);
        return cell ? *cell : std::string();
    };
    try {
        r.bond = ReadBondFields({field(kSeries), field(kDenomination), field(kIssueDate),
                                 field(kSerialNumber), field(kForm), field(kRedeemed)},
                                sheet_.separator == ';');
    } catch (const ConversionFailure& failure) {
        r.why = MessageText(failure.Message(), failure.Encoding());
    }
    // Called after a failure too: it then drops the old value and leaves the reason alone.
    ValueRow(row);
}

void BondsTableModel::ValueRow(int row) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    r.value.reset();
    // This return must precede the clearing below, or the reason ReadRow has just stored would be
    // lost.
    if (!r.bond) return;
    r.why.clear();
    if (valuation_.table == nullptr || !valuation_.asOf) return;
    try {
        // Without a base unit the dollar values are still worked out, with 100 in its place;
        // data() then leaves the shares empty.
        r.value = ValueBond(*r.bond, *valuation_.table, *valuation_.asOf,
                            valuation_.baseUnit.value_or(100), valuation_.noPay);
    } catch (const ConversionFailure& failure) {
        // Said in its row, not in a box for every keystroke.
        r.why = MessageText(failure.Message(), failure.Encoding());
    }
}

// Rows without a bond are skipped, so positions here needn't match table rows: with bonds in rows
// 0 and 2, the second entry is row 2.
std::vector<Bond> BondsTableModel::Bonds() const {
    std::vector<Bond> bonds;
    for (const Row& row : rows_) {
        if (row.bond) bonds.push_back(*row.bond);
    }
    return bonds;
}

// A bond that merely can't be valued doesn't count here, and `why` is left untouched when every
// row is a bond.
std::optional<int> BondsTableModel::FirstRowThatIsNoBond(QString& why) const {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].bond) continue;
        why = rows_[row].why;
        return static_cast<int>(row);
    }
    return std::nullopt;
}

BondReport BondsTableModel::Totals(bool& allValued) const {
    BondReport totals;
    totals.totalYtdInterest = 0;
    allValued = true;
    for (const Row& row : rows_) {
        if (!row.bond) continue;
        // Only a bond without a value clears the flag. Of three rows, one valued, one unvalued and
        // one no bond, the totals hold the first and the second makes allValued false; an empty
        // table leaves it true.
        if (!row.value) {
            allValued = false;
            continue;
        }
        AddToTotals(totals, *row.value);
    }
    return totals;
}

int BondsTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BondsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString BondsTableModel::Legend() {
    QString legend = QStringLiteral("Notes: ");
    for (const BondNote note : {BondNote::NotIssued, BondNote::NotEligible, BondNote::Penalty,
                                BondNote::Matured, BondNote::Redeemed}) {
        // The separator goes before each note but the first, so this test must name whichever note
        // leads the list.
        if (note != BondNote::NotIssued) legend += QStringLiteral(" \u00B7 ");
        legend += Utf8Text(NoteMeaning(note));
    }
    return legend;
}

namespace {

bool IsMoney(int column) {
    return column == BondsTableModel::kIssuePrice || column == BondsTableModel::kValue ||
           column == BondsTableModel::kInterest || column == BondsTableModel::kYtdInterest;
}

// A valued column's text.
QString ValueText(const BondValue& value, int column, bool shares) {
    switch (column) {
        case BondsTableModel::kIssuePrice:
            return Dollars(value.issuePrice);
        case BondsTableModel::kValue:
            return Dollars(value.value);
        case BondsTableModel::kInterest:
            return Dollars(value.interest);
        case BondsTableModel::kYtdInterest:
            return value.ytdInterest ? Dollars(*value.ytdInterest) : QString();
        case BondsTableModel::kNextAccrual:
            return value.nextAccrual ? Utf8Text(value.nextAccrual->SlashText()) : QString();
        case BondsTableModel::kFinalMaturity:
            return Utf8Text(value.finalMaturity.SlashText());
        case BondsTableModel::kNote:
            return Utf8Text(std::string(NoteCode(value.note)));
        case BondsTableModel::kShares:
            return shares ? Utf8Text(value.shares) : QString();
        default:
            return {};
    }
}

}  // namespace

QVariant BondsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int column = index.column();
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole) {
        const bool right = IsMoney(column) || column == kDenomination || column == kShares;
        return QVariant(right ? Qt::AlignRight | Qt::AlignVCenter
                              : Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The tint follows the bond alone: a bond that can't be valued stays plain and tells its
    // reason in the Note column and the tooltip.
    if (role == Qt::BackgroundRole) return row.bond ? QVariant() : QBrush(kNoBond);
    if (role == Qt::ToolTipRole) {
        if (!row.why.isEmpty()) return row.why;
        if (column == kNote && row.value) return Utf8Text(NoteMeaning(row.value->note));
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // Display and edit share the raw cell text, so an editor opens with exactly what the sheet
    // holds, even if it doesn't parse.
    if (column < kTypedColumns) {
        const std::string* cell = CellOf(index.row(), column);
        return cell ? Utf8Text(*cell) : QString();
    }
    if (column == kNote && !row.why.isEmpty()) return row.why;
    return row.value ? ValueText(*row.value, column, valuation_.baseUnit.has_value()) : QString();
}

QVariant BondsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= kColumnCount) return {};
    return QString::fromLatin1(kHeaders[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags BondsTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < kTypedColumns) flags |= Qt::ItemIsEditable;
    return flags;
}

bool BondsTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() >= kTypedColumns) return false;
    const int row = index.row();
    const QByteArray typed = value.toString().toUtf8();
    std::string& cell = Cell(row, index.column());
    // Leaving an editor without a change is a success but no edit: the row isn't marked, read
    // again or announced, and a complaint about its field count stays.
    if (cell == std::string_view(typed.constData(), static_cast<std::size_t>(typed.size()))) {
        return true;
    }
    cell.assign(typed.constData(), static_cast<std::size_t>(typed.size()));
    rows_[static_cast<std::size_t>(row)].edited = true;
    ReadRow(row);
    // The whole row is announced, since one typed field can change the tint, the note and all the
    // values.
    emit dataChanged(this->index(row, 0), this->index(row, kColumnCount - 1));
    emit Edited(row);
    return true;
}

}  // namespace marrowick
