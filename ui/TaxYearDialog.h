#pragma once

// The tax year of the bonds in My bonds: a year chosen, the table the
// command line's --tax-year writes, saved as CSV, printed or kept as PDF.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "bonds/Bonds.h"
#include "bonds/TaxYear.h"
#include "bonds/ValueTable.h"

class QFileDialog;
class QLabel;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTableView;

namespace marrowick {

class TTaxYearDialog : public QDialog {
    Q_OBJECT
  public:
    // The bonds and the values loaded in My bonds, both outliving the
    // dialog, and the bonds file's path (none while it is not saved), which
    // the pages name and no file saved here replaces.
    TTaxYearDialog(const std::vector<Bond>& bonds, const ValueTable& table, QString bondsPath,
                   QWidget* parent);
    ~TTaxYearDialog() override;

    QSpinBox* Year;
    QTableView* Rows;
    QLabel* Missing;
    QPushButton* DownloadButton;
    QPushButton* SaveButton;
    QPushButton* PrintButton;
    QPushButton* PdfButton;
    QFileDialog* CsvDialog = nullptr;
    QFileDialog* PdfDialog = nullptr;

    // What Download the months needed does: the months downloaded and
    // added to the values, which the dialog then reads again.
    void SetDownload(std::function<void(const std::vector<Period>&)> download);

    // The year shown, when the values hold every month it needs.
    const std::optional<TaxYearReport>& Report() const noexcept { return report_; }

  public slots:
    void SaveClick();
    void PrintClick();
    void PdfClick();
    void DownloadClick();

  private:
    // Makes the year chosen and shows it, or what it lacks.
    void Show();
    QString Page() const;

    const std::vector<Bond>& bonds_;
    const ValueTable& table_;
    QString bondsPath_;
    QString bondsFile_;
    QStandardItemModel* model_;
    std::optional<TaxYearReport> report_;
    std::function<void(const std::vector<Period>&)> download_;
    QString lastCsvPath_;
    QString lastPdfPath_;
};

}  // namespace marrowick
