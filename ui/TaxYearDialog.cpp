// The tax year of the bonds in My bonds.
#include "ui/TaxYearDialog.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "conversion/ReplacementFile.h"
#include "ui/CsvCells.h"
#include "ui/EnterClickButton.h"
#include "ui/FailureBox.h"
#include "ui/FileDialogs.h"
#include "ui/ReportPages.h"
#include "ui/Utf8Text.h"
#include "ui/WindowFrame.h"

namespace marrowick {
namespace {}  // namespace

// bondsFile_ is made from the member bondsPath_, not from the parameter, which has been moved from
// by then. This relies on bondsPath_ being declared before bondsFile_ in the class. A path
// "/home/me/bonds.csv" gives "bonds.csv".
TTaxYearDialog::TTaxYearDialog(const std::vector<Bond>& bonds, const ValueTable& table,
                               QString bondsPath, QWidget* parent)
    : QDialog(parent),
      bonds_(bonds),
      table_(table),
      bondsPath_(std::move(bondsPath)),
      bondsFile_(bondsPath_.isEmpty() ? QStringLiteral("(not saved)")
                                      : QFileInfo(bondsPath_).fileName()) {
    setWindowTitle(QStringLiteral("Tax year"));
    auto* yearLabel = new QLabel(QStringLiteral("Tax &year:"), this);
    Year = new QSpinBox(this);
    // The range is set before the value, since a spin box clamps a value to its range. A dialog
    // built in 2025 offers 1942 to 2025 and starts at 2024. Neither call reaches Show, because
    // valueChanged is connected only at the end.
    Year->setRange(1942, QDate::currentDate().year());
    Year->setValue(QDate::currentDate().year() - 1);
    yearLabel->setBuddy(Year);
    Missing = new QLabel(this);
    Missing->setWordWrap(true);
    Rows = new QTableView(this);
    model_ = new QStandardItemModel(this);
    Rows->setModel(model_);
    Rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SaveButton = new EnterClickButton(QStringLiteral("Save as &CSV\u2026"), this);
    PrintButton = new EnterClickButton(QStringLiteral("Pr&int\u2026"), this);
    PdfButton = new EnterClickButton(QStringLiteral("Save as PDF\u2026"), this);
    DownloadButton =
        new EnterClickButton(QStringLiteral("&Download the months needed\u2026"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the year box
    // could then start a download.
    DownloadButton->setAutoDefault(false);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* note = new QLabel(
        QStringLiteral("Figures from the Treasury's published values, not tax advice: which "
                       "method to report by is your choice, and whether the education exclusion "
                       "applies (age, income, filing status) is yours to check."),
        this);
    note->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(yearLabel);
    top->addWidget(Year);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {SaveButton, PrintButton, PdfButton}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto* missing = new QHBoxLayout;
    missing->addWidget(Missing, 1);
    missing->addWidget(DownloadButton);
    layout->addLayout(missing);
    layout->addWidget(Rows, 1);
    layout->addWidget(note);
    layout->addLayout(buttons);

    // Wraps a click handler so that a failure in it, such as a file that can't be written, ends in
    // RunGuarded and does not unwind through Qt's signal code. The returned lambda copies `this`
    // and `handler`, as it outlives this constructor's locals.
    const auto guard = [this](void (TTaxYearDialog::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(SaveButton, &QPushButton::clicked, this, guard(&TTaxYearDialog::SaveClick));
    connect(PrintButton, &QPushButton::clicked, this, guard(&TTaxYearDialog::PrintClick));
    connect(PdfButton, &QPushButton::clicked, this, guard(&TTaxYearDialog::PdfClick));
    connect(DownloadButton, &QPushButton::clicked, this, guard(&TTaxYearDialog::DownloadClick));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Year, &QSpinBox::valueChanged, this, [this] { Show(); });
    resize(1000, 420);
    // The first fill, needed because the year was set before its signal was connected.
    Show();
}

// Hands the file dialogs over before the base class deletes its remaining children: Qt's file
// dialog writes its history to the user's settings when destroyed.
TTaxYearDialog::~TTaxYearDialog() {
    for (QFileDialog* dialog : {CsvDialog, PdfDialog}) KeepUntilTheProcessEnds(dialog);
}

// The old report and table go first, so a year that can't be made leaves nothing of the previous
// one to save or print. Whether report_ holds a value then decides which buttons are enabled.
void TTaxYearDialog::Show() {
    report_.reset();
    model_->clear();
    QString missing;
    try {
        report_ = MakeTaxYear(bonds_, table_, Year->value());
    } catch (const ConversionFailure& failure) {
        missing = MessageText(failure.Message(), failure.Encoding());
    }
    Missing->setText(missing.isEmpty()
                         ? QString()
                         : missing + QStringLiteral(" Load it in My bonds with Values from a "
                                                    "file, or download the months needed."));
    Missing->setVisible(!missing.isEmpty());
    DownloadButton->setVisible(!missing.isEmpty() && download_);
    for (QPushButton* button : {SaveButton, PrintButton, PdfButton}) {
        button->setEnabled(report_.has_value());
    }
    if (!report_) return;
    // The table is read back from the same CSV text that SaveClick writes, so screen and file
    // agree. Row 0 is the header: four CSV rows give the column labels and three table rows.
    const QList<QStringList> rows = CsvCells(TaxYearText(*report_));
    model_->setHorizontalHeaderLabels(rows.front());
    for (qsizetype r = 1; r < rows.size(); ++r) {
        QList<QStandardItem*> items;
        for (const QString& cell : rows[r]) items << new QStandardItem(cell);
        model_->appendRow(items);
    }
    Rows->resizeColumnsToContents();
}

void TTaxYearDialog::SetDownload(std::function<void(const std::vector<Period>&)> download) {
    // The constructor's own Show ran without a function and hid the button, hence the second Show.
    download_ = std::move(download);
    Show();
}

void TTaxYearDialog::DownloadClick() {
    if (!download_) return;
    // The months must be in the values when this call returns, because Show reads table_ again
    // right after it.
    download_(TaxYearMonths(bonds_, Year->value()));
    Show();
}

// Needs a report: it dereferences report_ unchecked, so each caller tests it first.
QString TTaxYearDialog::Page() const {
    return Utf8Text(TaxYearPage(*report_, bondsFile_.toStdString(), Period::Today()));
}

void TTaxYearDialog::SaveClick() {
    if (!report_) return;
    QString path;
    QFileDialog& dialog = FileDialog(
        *this, CsvDialog, true,
        {QStringLiteral("Tax year (CSV) (*.csv *.CSV)"), QStringLiteral("All files (*)")});
    // bondsPath_ goes along as the file that must not be replaced. On cancel nothing is written.
    if (!ChooseNewFile(dialog, *this, lastCsvPath_, path, bondsPath_)) return;
    WriteWholeFile(PathBytes(path), TaxYearText(*report_));
}

void TTaxYearDialog::PrintClick() {
    if (report_) PrintHtmlPage(*this, Page());
}

void TTaxYearDialog::PdfClick() {
    if (!report_) return;
    if (const std::optional<QString> path =
            ChoosePdfFile(*this, PdfDialog, lastPdfPath_, bondsPath_)) {
        // The conversion to std::string goes by length, so zero bytes inside the PDF survive.
        WriteWholeFile(PathBytes(*path), HtmlPagePdf(Page()).toStdString());
    }
}

}  // namespace marrowick
