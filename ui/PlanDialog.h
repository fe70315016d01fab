#pragma once

// When to cash, in My bonds: the plan of the month shown, the table the
// command line's --plan writes, sortable by any column (by Growth Last 12
// Months to see which to cash first), the milestones of the next twelve
// months marked; saved as CSV, printed or kept as PDF.

#include <QDialog>
#include <QString>

#include "bonds/Plan.h"

class QFileDialog;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace marrowick {

class TPlanDialog : public QDialog {
    Q_OBJECT
  public:
    // `plan` is the one shown; `bondsPath` the bonds file's (none while it
    // is not saved), which the page names and no file saved here replaces.
    TPlanDialog(Plan plan, QString bondsPath, QWidget* parent);
    ~TPlanDialog() override;

    QTableView* Rows;
    QSortFilterProxyModel* Sorted;
    QPushButton* SaveButton;
    QPushButton* PrintButton;
    QPushButton* PdfButton;
    QFileDialog* CsvDialog = nullptr;
    QFileDialog* PdfDialog = nullptr;

    // Whether row `row` of the plan (in its order) has its milestone in the
    // next twelve months, and is so marked.
    bool MilestoneSoon(int row) const;

  public slots:
    void SaveClick();
    void PrintClick();
    void PdfClick();

  private:
    QString Page() const;

    Plan plan_;
    QString bondsPath_;
    QStandardItemModel* model_;
    QString lastCsvPath_;
    QString lastPdfPath_;
};

}  // namespace marrowick
