// When to cash, in My bonds.
#include "ui/PlanDialog.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "bonds/BondReport.h"
#include "conversion/ReplacementFile.h"
#include "ui/CsvCells.h"
#include "ui/EnterClickButton.h"
#include "ui/FailureBox.h"
#include "ui/FileDialogs.h"
#include "ui/ReportPages.h"
#include "ui/WindowFrame.h"

namespace marrowick {
namespace {

// A milestone soon: the row is tinted, so it is seen among the others.
const QColor kSoon{255, 243, 205};

// The number a cell sorts by: money and percentages as numbers, months
// by their order, other text as it stands.
QVariant SortKey(const QString& cell) {
    bool number = false;
    const double value = cell.toDouble(&number);
    if (number) return value;
    // "05/2031" becomes "203105", which sorts before "203201"; as plain text "01/2032" would come
    // first.
    if (cell.size() == 7 && cell[2] == u'/') return cell.mid(3) + cell.left(2);
    return cell;
}

}  // namespace

TPlanDialog::TPlanDialog(Plan plan, QString bondsPath, QWidget* parent)
    : QDialog(parent), plan_(std::move(plan)), bondsPath_(std::move(bondsPath)) {
    setWindowTitle(QStringLiteral("Plan"));
    model_ = new QStandardItemModel(this);
    // The cells come from the same text SaveClick writes, so the table and the file agree. The
    // first CSV row is the head, the last the Total row.
    const QList<QStringList> rows = CsvCells(PlanText(plan_));
    model_->setHorizontalHeaderLabels(rows.front());
    // The Total row stays out of the sorting: said under the table.
    for (qsizetype r = 1; r + 1 < rows.size(); ++r) {
        QList<QStandardItem*> items;
        // Row 0 of the CSV is the head, so CSV row r is plan row r - 1. With a head, two bonds and
        // a total, r takes 1 and 2 and the plan rows are 0 and 1. This holds while PlanText writes
        // one line for each plan row, in order.
        const bool soon = MilestoneSoon(static_cast<int>(r - 1));
        for (const QString& cell : rows[r]) {
            auto* item = new QStandardItem(cell);
            item->setData(SortKey(cell), Qt::UserRole);
            // The tint belongs to the items, so it moves with its row when the table is sorted.
            if (soon) item->setBackground(QBrush(kSoon));
            items << item;
        }
        model_->appendRow(items);
    }
    Sorted = new QSortFilterProxyModel(this);
    Sorted->setSourceModel(model_);
    // By the default role the proxy would compare the shown text, and "10.00" would sort before
    // "9.00".
    Sorted->setSortRole(Qt::UserRole);
    Rows = new QTableView(this);
    Rows->setModel(Sorted);
    // This sorts at once by the header's current column. From here a row number of the view is not
    // a plan row; MilestoneSoon needs the latter.
    Rows->setSortingEnabled(true);
    Rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Rows->resizeColumnsToContents();
    const QStringList total = rows.back();
    auto* totals =
        new QLabel(QStringLiteral("Total Value %1; in 1, 3 and 6 months %2, %3, %4. "
                                  "Tinted: a milestone in the next twelve months.")
                       .arg(total.value(5), total.value(6), total.value(7), total.value(8)),
                   this);
    auto* note = new QLabel(
        QStringLiteral("What the published values say, not advice: a month past the newest "
                       "published stays empty, and the fixed rate itself is not in them."),
        this);
    note->setWordWrap(true);
    SaveButton = new EnterClickButton(QStringLiteral("Save as &CSV\u2026"), this);
    PrintButton = new EnterClickButton(QStringLiteral("Pr&int\u2026"), this);
    PdfButton = new EnterClickButton(QStringLiteral("Save as PDF\u2026"), this);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {SaveButton, PrintButton, PdfButton}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Return pressed
        // elsewhere could click one. With it off, Return reaches these three through
        // EnterClickButton, when they have the focus.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Rows, 1);
    layout->addWidget(totals);
    layout->addWidget(note);
    layout->addLayout(buttons);
    // Wraps a click handler so that its failure ends in a box instead of leaving through Qt's
    // signal dispatch. The returned lambda holds its own copies of `this` and `handler`, so it
    // outlives this constructor's locals.
    const auto guard = [this](void (TPlanDialog::*handler)()) {
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(SaveButton, &QPushButton::clicked, this, guard(&TPlanDialog::SaveClick));
    connect(PrintButton, &QPushButton::clicked, this, guard(&TPlanDialog::PrintClick));
    connect(PdfButton, &QPushButton::clicked, this, guard(&TPlanDialog::PdfClick));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(1100, 420);
}

// The file dialogs have no parent, so they don't go with this window. One that was not opened is
// still null, which KeepUntilTheProcessEnds ignores.
TPlanDialog::~TPlanDialog() {
    for (QFileDialog* dialog : {CsvDialog, PdfDialog}) KeepUntilTheProcessEnds(dialog);
}

// `row` must be an index into plan_.rows; it is not checked.
bool TPlanDialog::MilestoneSoon(int row) const {
    const PlanRow& plan = plan_.rows[static_cast<std::size_t>(row)];
    // The month shown is excluded and the twelfth after it included: with asOf 05/2025, 06/2025 to
    // 05/2026 count.
    return plan.milestone != Milestone::StoppedEarning && plan.milestoneMonth > plan_.asOf &&
           plan.milestoneMonth <= plan_.asOf.Plus(12);
}

QString TPlanDialog::Page() const {
    std::string body = "<table>\n<thead><tr>";
    const QList<QStringList> rows = CsvCells(PlanText(plan_));
    for (const QString& name : rows.front()) {
        body += "<th>" + HtmlEscaped(name.toStdString()) + "</th>";
    }
    body += "</tr></thead>\n<tbody>\n";
    // Unlike the window's table, the page keeps the Total row, and its rows stand in the plan's
    // order whatever the sorting on screen.
    for (qsizetype r = 1; r < rows.size(); ++r) {
        body += "<tr>";
        for (const QString& cell : rows[r])
            body += "<td>" + HtmlEscaped(cell.toStdString()) + "</td>";
        body += "</tr>\n";
    }
    body += "</tbody>\n</table>\n<p>What the published values say, not advice.</p>\n";
    const std::string file =
        bondsPath_.isEmpty() ? "(not saved)" : QFileInfo(bondsPath_).fileName().toStdString();
    const std::string page = HtmlPage("Savings bonds: when to cash, " + plan_.asOf.SlashText(),
                                      Period::Today(), file, body);
    return QString::fromStdString(page);
}

void TPlanDialog::SaveClick() {
    QString path;
    QFileDialog& dialog =
        FileDialog(*this, CsvDialog, true,
                   {QStringLiteral("Plan (CSV) (*.csv *.CSV)"), QStringLiteral("All files (*)")});
    // Cancelling writes nothing. Choosing the open bonds file throws instead, and the guard around
    // the click shows that failure.
    if (!ChooseNewFile(dialog, *this, lastCsvPath_, path, bondsPath_)) return;
    WriteWholeFile(PathBytes(path), PlanText(plan_));
}

void TPlanDialog::PrintClick() { PrintHtmlPage(*this, Page()); }

void TPlanDialog::PdfClick() {
    if (const std::optional<QString> path =
            ChoosePdfFile(*this, PdfDialog, lastPdfPath_, bondsPath_)) {
        // The page is built after a path is chosen, so a cancel costs nothing. toStdString copies
        // by length, so zero bytes in the PDF survive.
        WriteWholeFile(PathBytes(*path), HtmlPagePdf(Page()).toStdString());
    }
}

}  // namespace marrowick
