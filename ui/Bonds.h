#pragma once

// The unit Bonds: the window "My bonds", the inventory of the bonds a user
// holds, valued by the values loaded, with its report and price list.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bonds/Bonds.h"
#include "bonds/ValueTable.h"
#include "conversion/Period.h"
#include "conversion/PriceListFormat.h"
#include "ui/BondsModel.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QTableView;

namespace marrowick {

// "My bonds": a table of the bonds, one row each, whose first columns (the
// bonds file's) are edited in place; once values are loaded, the report's
// columns beside them and the totals under them, valued in the month chosen
// above the table. A row that is not a bond says why in its Note and in a
// tooltip. Its files are those of `marrowick-convert --bonds`: the bonds
// file (every column of the file kept), and the report and the price list
// of the same bytes.
class TBondsForm : public QWidget {
    Q_OBJECT
  public:
    using Column = BondsTableModel::Column;
    static constexpr Column kSeries = BondsTableModel::kSeries;
    static constexpr Column kForm = BondsTableModel::kForm;
    static constexpr Column kDenomination = BondsTableModel::kDenomination;
    static constexpr Column kSerialNumber = BondsTableModel::kSerialNumber;
    static constexpr Column kIssueDate = BondsTableModel::kIssueDate;
    static constexpr Column kRedeemed = BondsTableModel::kRedeemed;
    static constexpr Column kIssuePrice = BondsTableModel::kIssuePrice;
    static constexpr Column kValue = BondsTableModel::kValue;
    static constexpr Column kInterest = BondsTableModel::kInterest;
    static constexpr Column kYtdInterest = BondsTableModel::kYtdInterest;
    static constexpr Column kNextAccrual = BondsTableModel::kNextAccrual;
    static constexpr Column kFinalMaturity = BondsTableModel::kFinalMaturity;
    static constexpr Column kNote = BondsTableModel::kNote;
    static constexpr Column kShares = BondsTableModel::kShares;
    static constexpr int kColumnCount = BondsTableModel::kColumnCount;

    // `baseUnit` is the main window's box, whose base unit the shares and
    // the price list take; the window keeps to the screen of `mainWindow`.
    TBondsForm(const QComboBox& baseUnit, const QWidget& mainWindow);
    ~TBondsForm() override;

    QPushButton* OpenButton;
    QPushButton* SaveButton;
    QPushButton* AddButton;
    QPushButton* RemoveButton;
    QLabel* MonthLabel;
    QComboBox* AsOfMonth;
    QPushButton* ValuesButton;
    QPushButton* DownloadButton;
    QLabel* MonthsLoaded;
    QTableView* BondsTable;
    BondsTableModel* Rows;
    QLabel* Legend;
    QLabel* Totals;
    QLabel* Warning;
    QPushButton* ReportButton;
    QPushButton* PrintButton;
    QPushButton* PdfButton;
    QPushButton* PriceListButton;
    QPushButton* TaxYearButton;
    QPushButton* PlanButton;
    QCheckBox* NoPayAtIssuePrice;
    // Built on first use, each keeping its last path while the application runs.
    QFileDialog* BondsOpenDialog = nullptr;
    QFileDialog* BondsSaveDialog = nullptr;
    QFileDialog* ValuesDialog = nullptr;
    QFileDialog* ReportDialog = nullptr;
    QFileDialog* PdfDialog = nullptr;
    // The price list's, whose file types choose the program as the main
    // window's Save dialog's do.
    QFileDialog* PriceListDialog = nullptr;

    // The bonds of the rows that are bonds, in their order.
    std::vector<Bond> Bonds() const;
    // Whether the bonds changed since they were last opened or saved.
    bool HasChanges() const noexcept { return changed_; }
    // Values the bonds again: the base unit or the values changed.
    void Revalue();
    // What Open and Values from a file do with the file chosen; the months
    // of a further values file are added to those loaded.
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
    // The report as pages: on the system's printer, or in a PDF file.
    void PrintClick();
    void PdfClick();
    // The tax year of the bonds from the values loaded.
    void TaxYearClick();
    // When to cash: the plan of the month shown.
    void PlanClick();
    void PriceListClick();

  protected:
    // Unsaved changes are offered for saving first.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The bonds file to `path`; throws when a row is no bond.
    void WriteBonds(const QString& path);
    // Asks where and saves; false when cancelled.
    bool SaveBonds(bool askForName);
    // Unsaved changes offered for saving; false when the user cancels.
    bool OfferToSave();
    // Where a report or price list goes: chosen, not the bonds file, and
    // replaced only if the user says so; false when cancelled.
    bool ChooseOutput(QFileDialog& dialog, QString& lastPath, QString& path);
    // `table` joined to the values loaded, and the month to show.
    void AddValues(ValueTable table, std::optional<Period> asOf);
    // A download's rows joined to the values loaded.
    void AddDownloaded(const std::string& rows, std::optional<Period> asOf);
    std::optional<Period> AsOf() const;
    // The month shown; throws, saying to load values, where none are.
    Period ShownMonth() const;
    // The totals and the warnings of the rows as they are valued now.
    void ShowTotals();
    // The bonds as a report and price list take them: every row a bond, and
    // values loaded; otherwise the failure that says what is missing.
    std::vector<Bond> BondsForFiles() const;
    // The report of the month shown, as every form of it is made.
    MadeReport ReportShown() const;
    // The bonds file's name, as a page names it.
    QString BondsFileName() const;
    // Draws the report's pages, with a progress dialog where they take
    // longer than a second; false where the user cancelled.
    bool DrawPages(const std::function<bool(const std::function<bool(int)>&)>& draw);
    NoPayPricing NoPay() const;

    const QComboBox& baseUnit_;
    const QWidget& mainWindow_;
    // Where the values loaded came from, read again for a price list: the
    // files, and a download's rows.
    std::vector<std::string> valuePaths_;
    std::string downloadedRows_;
    ValueTable table_;
    bool hasValues_ = false;
    QString bondsPath_;
    QString lastOpenPath_;
    QString lastValuesPath_;
    QString lastReportPath_;
    QString lastPdfPath_;
    QString lastPriceListPath_;
    PriceProgram lastPriceListProgram_ = PriceProgram::Quicken;
    bool changed_ = false;
    QString baseUnitWarning_;
    // The month box is being filled by the window itself, not chosen.
    bool filling_ = false;
};

}  // namespace marrowick
