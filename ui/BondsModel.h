#pragma once

// The rows of the window "My bonds" as a table model: each row the cells of
// its line in the bonds file, the bond they make or why they make none, and
// its value in the month chosen.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bonds/BondReport.h"
#include "bonds/BondValuation.h"
#include "bonds/Bonds.h"
#include "bonds/BondsFile.h"
#include "bonds/ValueTable.h"
#include "conversion/Period.h"

namespace marrowick {

class BondsTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        kSeries,
        kForm,
        kDenomination,
        kSerialNumber,
        kIssueDate,
        kRedeemed,
        kIssuePrice,
        kValue,
        kInterest,
        kYtdInterest,
        kNextAccrual,
        kFinalMaturity,
        kNote,
        kShares,
        kColumnCount
    };
    // The columns the user types; the others are the valuation's.
    static constexpr int kTypedColumns = kRedeemed + 1;

    // What the rows are valued by: no table, no values yet; no base unit,
    // one the main window's box refuses (the shares then stay empty).
    struct Valuation {
        const ValueTable* table = nullptr;
        std::optional<Period> asOf;
        std::optional<std::int32_t> baseUnit;
        NoPayPricing noPay = NoPayPricing::Zero;
    };

    explicit BondsTableModel(QObject* parent = nullptr);

    // Every row of `sheet`, each read as a bond or marked with why it is none.
    void SetSheet(BondsSheet sheet);
    // The rows as a bonds file holds them: the file's columns in their
    // order, each row's cells with what was typed in its fields.
    const BondsSheet& Sheet() const noexcept { return sheet_; }
    void AppendBond(const Bond& bond);
    void RemoveRows(int row, int count = 1);
    // Values every row anew.
    void SetValuation(const Valuation& valuation);

    // The bonds of the rows that are bonds, in their order.
    std::vector<Bond> Bonds() const;
    // The first row that is no bond (and why), if any.
    std::optional<int> FirstRowThatIsNoBond(QString& why) const;
    // The totals of the rows valued; false in `allValued` when a bond is
    // no row of the values.
    BondReport Totals(bool& allValued) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit of a typed field reads that row again and values it alone.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // What the notes mean, for the line under the table.
    static QString Legend();

  signals:
    // The user changed a field of `row`.
    void Edited(int row);

  private:
    struct Row {
        std::optional<Bond> bond;
        QString why;  // why the row is no bond, or cannot be valued
        std::optional<BondValue> value;
        bool edited = false;  // typed in since it was read
    };

    std::string& Cell(int row, int column);
    const std::string* CellOf(int row, int column) const;
    // Reads row `row` as a bond, or marks it with why it is none; then values it.
    void ReadRow(int row);
    void ValueRow(int row);

    BondsSheet sheet_;
    std::vector<Row> rows_;
    Valuation valuation_;
};

}  // namespace marrowick
