#pragma once

// The unit Bonds: the window "My bonds", the inventory of the bonds a user
// holds, valued by the values loaded, with its report and price list.

#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "conversion/Bonds.h"
#include "conversion/Period.h"
#include "conversion/PriceListFormat.h"
#include "conversion/ValueTable.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QTableWidget;

namespace marrowick {

class TForm1;

// "My bonds": a table of the bonds, one row each, whose first columns (the
// bonds file's) are edited in place; once values are loaded, the report's
// columns beside them and the totals under them, valued in the month chosen
// above the table. A row that is not a bond says why in its Note and in a
// tooltip. Its files are those of `marrowick-convert --bonds`: the bonds
// file, and the report and the price list of the same bytes.
class TBondsForm : public QWidget {
    Q_OBJECT
  public:
    enum Column {
        kSeries,
        kForm,
        kDenomination,
        kSerialNumber,
        kIssueDate,
        kIssuePrice,
        kValue,
        kInterest,
        kYtdInterest,
        kFinalMaturity,
        kNote,
        kShares,
        kColumnCount
    };

    // `main` gives the base unit and the Save dialog of the price lists.
    explicit TBondsForm(TForm1& main);
    ~TBondsForm() override;

    QPushButton* OpenButton;
    QPushButton* SaveButton;
    QPushButton* AddButton;
    QPushButton* RemoveButton;
    QLabel* MonthLabel;
    QComboBox* AsOfMonth;
    QPushButton* ValuesButton;
    QPushButton* DownloadButton;
    QTableWidget* BondsTable;
    QLabel* Totals;
    QLabel* Warning;
    QPushButton* ReportButton;
    QPushButton* PriceListButton;
    QCheckBox* NoPayAtIssuePrice;
    // Built on first use, each keeping its last path while the application runs.
    QFileDialog* BondsOpenDialog = nullptr;
    QFileDialog* BondsSaveDialog = nullptr;
    QFileDialog* ValuesDialog = nullptr;
    QFileDialog* ReportDialog = nullptr;
    // The price list's, whose file types choose the program as the main
    // window's Save dialog's do.
    QFileDialog* PriceListDialog = nullptr;

    // The bonds of the rows that are bonds, in their order.
    std::vector<Bond> Bonds() const;
    // Whether the bonds changed since they were last opened or saved.
    bool HasChanges() const noexcept { return changed_; }
    // Values the bonds again: the base unit or the values changed.
    void Revalue();
    // What Open and Values from a file do with the file chosen.
    void OpenBondsFile(const QString& path);
    void LoadValuesFile(const QString& path);

  public slots:
    void OpenClick();
    void SaveClick();
    void AddClick();
    void RemoveClick();
    void ValuesClick();
    void DownloadClick();
    void ReportClick();
    void PriceListClick();

  protected:
    // Unsaved changes are offered for saving first.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void SetBonds(const std::vector<Bond>& bonds);
    void AppendRow(const Bond& bond);
    // Reads row `row` as a bond, or marks it with why it is none.
    void CheckRow(int row);
    // The bonds file to `path`; false when a row is no bond.
    void WriteBonds(const QString& path);
    // Asks where and saves; false when cancelled.
    bool SaveBonds(bool askForName);
    void SetValues(std::string rows, std::optional<Period> asOf);
    std::optional<Period> AsOf() const;
    // The bonds as a report and price list take them: every row a bond, and
    // values loaded; otherwise the failure that says what is missing.
    std::vector<Bond> BondsForFiles() const;
    NoPayPricing NoPay() const;

    TForm1& main_;
    std::string valueRows_;
    ValueTable table_;
    bool hasValues_ = false;
    QString bondsPath_;
    QString lastOpenPath_;
    QString lastValuesPath_;
    QString lastReportPath_;
    QString lastPriceListPath_;
    PriceProgram lastPriceListProgram_ = PriceProgram::Quicken;
    bool changed_ = false;
    // The table is being filled by the window itself, not edited.
    bool filling_ = false;
    // Set while a download runs; the flag that cancels it.
    std::atomic<bool>* downloadCancel_ = nullptr;
};

}  // namespace marrowick
