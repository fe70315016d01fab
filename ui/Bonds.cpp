// The unit Bonds: the window "My bonds".
#include "ui/Bonds.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <atomic>

#include "bonds/BondReport.h"
#include "bonds/BondValuation.h"
#include "bonds/BondsFile.h"
#include "conversion/ConvertValueFile.h"
#include "conversion/FileLayer.h"
#include "conversion/IntegerText.h"
#include "conversion/ReplacementFile.h"
#include "conversion/SystemText.h"
#include "download/DownloadPartLoader.h"
#include "ui/Download.h"
#include "ui/EnterClickButton.h"
#include "ui/FailureBox.h"
#include "ui/FileDialogs.h"
#include "ui/PlanDialog.h"
#include "ui/ReportPages.h"
#include "ui/ShellRules.h"
#include "ui/TaxYearDialog.h"
#include "ui/Utf8Text.h"
#include "ui/WindowFrame.h"

namespace marrowick {
namespace {

// A file the window reads must be a regular one: a FIFO without a writer
// would hold the window until one came.
void RefuseIrregular(const QString& path, const char* what) {
    const std::string bytes = PathBytes(path);
    // A path where nothing exists passes this check, so a mistyped name is left to the read that
    // follows. Only something that exists and is not a regular file is refused here, before any
    // open that could block.
    if (QFileInfo(path).exists() && !IsReplaceable(bytes)) {
        throw ConversionFailure(bytes + " is not a file that can be read as " + what,
                                MessageEncoding::Utf8);
    }
}

// What saving the bonds file at `path` failed with, naming it.
std::string SavingFailureText(const std::string& path, int code) {
    // A full disk gets a sentence of its own; every other code is put into words by FileIoMessage.
    // Both forms name the file, since WriteBonds passes on nothing else about where the write
    // failed.
    if (IsDiskFull(code)) return "The disk is full: the bonds file " + path + " was not saved";
    return "The bonds file " + path + " was not saved: " + FileIoMessage(code);
}

// "12/2020, 06/2021 to 11/2021": the months held, runs of months together.
QString MonthsText(const std::vector<Period>& months) {
    std::string text;
    // Each pass takes one run: `at` is its first month and `end` its last. With 12/2020, 06/2021,
    // 07/2021 and 08/2021, the first pass stops at once and writes "12/2020"; the second moves
    // `end` from 1 to 3 and writes "06/2021 to 08/2021"; `at` becomes 4 and the loop ends. Runs
    // are found only if the months come in ascending order. No months give an empty text.
    for (std::size_t at = 0; at < months.size();) {
        std::size_t end = at;
        while (end + 1 < months.size() && months[end + 1] == months[end].Next()) ++end;
        if (!text.empty()) text += ", ";
        text += months[at].SlashText();
        if (end > at) text += " to " + months[end].SlashText();
        at = end + 1;
    }
    return Utf8Text(text);
}

// The base unit of the main window's box, as a price list takes it.
std::int32_t BaseUnitOf(const QComboBox& box) {
    // Text that is no base unit ends in a ConversionFailure. Revalue catches it and turns it into
    // a warning under the table, while the report, the printing and the PDF let it through and
    // stop.
    const BaseUnitText base = BaseUnitAsTyped(box.currentText().toStdString());
    return ParseBaseUnit(base.text, base.encoding);
}

}  // namespace

// Both arguments are kept as references, so the main window and its box must outlive this window.
// The widgets are made first, then laid out, then connected, and the closing Revalue brings the
// columns and texts into their first state.
TBondsForm::TBondsForm(const QComboBox& baseUnit, const QWidget& mainWindow)
    : baseUnit_(baseUnit), mainWindow_(mainWindow) {
    setWindowTitle(QStringLiteral("My bonds"));

    // Created in tab order.
    OpenButton = new EnterClickButton(QStringLiteral("&Open\u2026"), this);
    SaveButton = new EnterClickButton(QStringLiteral("&Save"), this);
    AddButton = new EnterClickButton(QStringLiteral("&Add bond"), this);
    RemoveButton = new EnterClickButton(QStringLiteral("R&emove bond"), this);
    MonthLabel = new QLabel(QStringLiteral("Values of the &month:"), this);
    AsOfMonth = new QComboBox(this);
    MonthLabel->setBuddy(AsOfMonth);
    ValuesButton = new EnterClickButton(QStringLiteral("&Values from a file\u2026"), this);
    DownloadButton = new EnterClickButton(QStringLiteral("&Download values\u2026"), this);
    MonthsLoaded = new QLabel(this);
    BondsTable = new QTableView(this);
    Rows = new BondsTableModel(this);
    BondsTable->setModel(Rows);
    Legend = new QLabel(BondsTableModel::Legend(), this);
    Legend->setWordWrap(true);
    Totals = new QLabel(this);
    Totals->setWordWrap(true);
    Warning = new QLabel(this);
    Warning->setWordWrap(true);
    ReportButton = new EnterClickButton(QStringLiteral("Save &report\u2026"), this);
    PrintButton = new EnterClickButton(QStringLiteral("Pr&int\u2026"), this);
    PdfButton = new EnterClickButton(QStringLiteral("Save as PDF\u2026"), this);
    PriceListButton = new EnterClickButton(QStringLiteral("Save &price list\u2026"), this);
    NoPayAtIssuePrice = new QCheckBox(
        QStringLiteral("Price bonds in their &first months at their issue price"), this);
    TaxYearButton = new EnterClickButton(QStringLiteral("Ta&x year\u2026"), this);
    PlanButton = new EnterClickButton(QStringLiteral("Pla&n\u2026"), this);

    for (QPushButton* button :
         {OpenButton, SaveButton, AddButton, RemoveButton, ValuesButton, DownloadButton,
          ReportButton, PrintButton, PdfButton, PriceListButton, TaxYearButton, PlanButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Ctrl+O and Ctrl+S beside the buttons' own Alt keys.
    for (const auto& [keys, button] :
         {std::pair{QKeySequence::Open, OpenButton}, std::pair{QKeySequence::Save, SaveButton}}) {
        // The shortcut clicks the button instead of calling the handler, so it takes the same
        // guarded path, and it does nothing while the button is disabled.
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    // With WidgetShortcut the key works only while the table itself has the focus. A cell's editor
    // is a widget of its own, so Delete typed there removes a character and not the bond. No
    // button is clicked on this path, so the handler is guarded here.
    auto* remove =
        new QShortcut(QKeySequence::Delete, BondsTable, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { RunGuarded([this] { RemoveClick(); }); });

    BondsTable->verticalHeader()->setVisible(true);
    BondsTable->verticalHeader()->setDefaultSectionSize(BondsTable->fontMetrics().height() + 8);
    BondsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    BondsTable->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the table for the next control instead of walking through every cell, so the
    // keyboard can reach the buttons below.
    BondsTable->setTabKeyNavigation(false);
    // There is no month to choose until AddValues fills the box and enables it.
    AsOfMonth->setEnabled(false);
    AsOfMonth->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* files = new QHBoxLayout;
    for (QWidget* widget :
         {static_cast<QWidget*>(OpenButton), static_cast<QWidget*>(SaveButton),
          static_cast<QWidget*>(AddButton), static_cast<QWidget*>(RemoveButton)}) {
        files->addWidget(widget);
    }
    files->addStretch();
    auto* values = new QHBoxLayout;
    values->addWidget(MonthLabel);
    values->addWidget(AsOfMonth);
    values->addWidget(ValuesButton);
    values->addWidget(DownloadButton);
    values->addWidget(MonthsLoaded);
    values->addStretch();
    auto* outputs = new QHBoxLayout;
    outputs->addWidget(ReportButton);
    outputs->addWidget(PrintButton);
    outputs->addWidget(PdfButton);
    outputs->addWidget(PriceListButton);
    outputs->addWidget(NoPayAtIssuePrice);
    outputs->addWidget(TaxYearButton);
    outputs->addWidget(PlanButton);
    outputs->addStretch();
    // In a scroll area, so that on a small or scaled screen the window still
    // fits and scrolls rather than reaching past the screen's edge.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addLayout(files);
    layout->addLayout(values);
    layout->addWidget(BondsTable, 1);
    layout->addWidget(Legend);
    layout->addWidget(Totals);
    layout->addWidget(Warning);
    layout->addLayout(outputs);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows with the window, so the table gets the extra room; scroll bars appear only
    // when the window is smaller than the content's minimum size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(scroll);

    // Guarded here as well as around the event, as the main window's buttons are.
    const auto guard = [this](void (TBondsForm::*handler)()) {
        // Takes a pointer to a member function, so one wrapper serves all the buttons. The
        // handlers report trouble by throwing, for instance a ConversionFailure from
        // BondsForFiles, and an exception must not travel through Qt's signal delivery. A new
        // button should be connected through this too.
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(OpenButton, &QPushButton::clicked, this, guard(&TBondsForm::OpenClick));
    connect(SaveButton, &QPushButton::clicked, this, guard(&TBondsForm::SaveClick));
    connect(AddButton, &QPushButton::clicked, this, guard(&TBondsForm::AddClick));
    connect(RemoveButton, &QPushButton::clicked, this, guard(&TBondsForm::RemoveClick));
    connect(ValuesButton, &QPushButton::clicked, this, guard(&TBondsForm::ValuesClick));
    connect(DownloadButton, &QPushButton::clicked, this, guard(&TBondsForm::DownloadClick));
    connect(ReportButton, &QPushButton::clicked, this, guard(&TBondsForm::ReportClick));
    connect(PrintButton, &QPushButton::clicked, this, guard(&TBondsForm::PrintClick));
    connect(PdfButton, &QPushButton::clicked, this, guard(&TBondsForm::PdfClick));
    connect(TaxYearButton, &QPushButton::clicked, this, guard(&TBondsForm::TaxYearClick));
    connect(PlanButton, &QPushButton::clicked, this, guard(&TBondsForm::PlanClick));
    // Ctrl+P prints, as everywhere; Ctrl+Shift+P keeps the page as a PDF.
    auto* print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, PrintButton, &QPushButton::click);
    auto* pdf = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), this);
    connect(pdf, &QShortcut::activated, PdfButton, &QPushButton::click);
    connect(PriceListButton, &QPushButton::clicked, this, guard(&TBondsForm::PriceListClick));
    // This signal also fires while AddValues empties and refills the box; Revalue returns at once
    // then, because filling_ is set.
    connect(AsOfMonth, &QComboBox::currentIndexChanged, this, [this] { Revalue(); });
    connect(NoPayAtIssuePrice, &QCheckBox::toggled, this, [this] { Revalue(); });
    // An edit in a cell changes neither the month, the values nor the base unit, so the valuation
    // handed to the model stays as it is and only the totals are shown anew.
    connect(Rows, &BondsTableModel::Edited, this, [this] {
        changed_ = true;
        ShowTotals();
    });

    Revalue();
    resize(960, 430);
}

// This body runs before the QWidget base destructor, which deletes the children the window still
// has, so the dialogs have to be handed over here. A dialog that was never needed is still a null
// pointer.
TBondsForm::~TBondsForm() {
    for (QFileDialog* dialog : {BondsOpenDialog, BondsSaveDialog, ValuesDialog, ReportDialog,
                                PdfDialog, PriceListDialog}) {
        KeepUntilTheProcessEnds(dialog);
    }
}

void TBondsForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Wholly on the screen of the main window, small or scaled as it may be.
    const QScreen* screen =
        mainWindow_.screen() ? mainWindow_.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // pos() and move() count the frame, while size() and resize() leave it out. The frame is
    // therefore added before fitting and taken off again before resizing. With margins of 8 left
    // and right, a width of 960 is fitted as 976; if only 900 comes back, the window is resized to
    // 884.
    const QMargins frame = FrameMargins(*this);
    const QRect outer(pos(), size().grownBy(frame));
    const QRect fitted = FitInside(outer, screen->availableGeometry());
    if (fitted.size() != outer.size()) resize(fitted.size().shrunkBy(frame));
    if (fitted.topLeft() != pos()) move(fitted.topLeft());
}

// ---- The bonds ----

std::vector<Bond> TBondsForm::Bonds() const { return Rows->Bonds(); }

// Bonds() gives only the rows that are bonds, so without this check a mistyped row would silently
// be left out of a report or price list. The model counts rows from 0 and the message from 1: row
// 0 is named "Row 1".
std::vector<Bond> TBondsForm::BondsForFiles() const {
    QString why;
    if (const std::optional<int> row = Rows->FirstRowThatIsNoBond(why)) {
        throw ConversionFailure("Row " + std::to_string(*row + 1) + " is not a bond: " +
                                    why.toStdString() + " Mend it or remove it first",
                                MessageEncoding::Utf8);
    }
    return Bonds();
}

// The new row starts as a complete bond, series EE of $100 (10000 cents) issued in the month
// before today's, so it can be valued and saved before anything is typed. Added in January 2021,
// it gets 12/2020. The cursor then goes to its series cell, ready for editing.
void TBondsForm::AddClick() {
    const QDate today = QDate::currentDate();
    Bond bond;
    bond.series = BondSeries::EE;
    bond.denominationCents = 10000;
    bond.issue = Period(today.year(), today.month()).Previous();
    Rows->AppendBond(bond);
    const int row = Rows->rowCount() - 1;
    changed_ = true;
    Revalue();
    BondsTable->setCurrentIndex(Rows->index(row, kSeries));
    BondsTable->setFocus();
}

// Removes the one row that holds the cursor, even where several are selected. With no current cell
// the row is -1, and nothing happens.
void TBondsForm::RemoveClick() {
    const int row = BondsTable->currentIndex().row();
    if (row < 0) return;
    Rows->RemoveRows(row);
    changed_ = true;
    ShowTotals();
}

void TBondsForm::OpenClick() {
    // Bonds typed and not saved are not dropped without a word.
    if (!OfferToSave()) return;
    QString path;
    QFileDialog& dialog =
        FileDialog(*this, BondsOpenDialog, false,
                   {QStringLiteral("Bonds files (*.csv *.CSV)"), QStringLiteral("All files (*)")});
    if (!ChooseFile(dialog, *this, lastOpenPath_, path)) return;
    OpenBondsFile(path);
}

// The file is read before the rows, the path or the changed mark are touched, so a failed read
// leaves the bonds shown as they were. Unsaved changes are replaced without a question: OpenClick
// asks beforehand, and any other caller must have settled that itself.
void TBondsForm::OpenBondsFile(const QString& path) {
    RefuseIrregular(path, "a bonds file");
    Rows->SetSheet(ReadBondsSheetFile(PathBytes(path)));
    bondsPath_ = path;
    changed_ = false;
    Revalue();
}

void TBondsForm::WriteBonds(const QString& path) {
    // Called only for its exception: a sheet with a row that is no bond is not written. The bonds
    // returned are not needed, since the file is made from the whole sheet.
    BondsForFiles();
    const std::string bytes = PathBytes(path);
    try {
        WriteWholeFile(bytes, BondsSheetText(Rows->Sheet()));
    } catch (const FileIoError& failure) {
        throw ConversionFailure(SavingFailureText(bytes, failure.Code()), MessageEncoding::Utf8);
    }
    // Reached only once the file is written. After a failed save the path stays the old one and
    // the changes still count as unsaved, so closing the window offers them again.
    bondsPath_ = path;
    changed_ = false;
}

// False means only that the user cancelled the file dialog; a failed write leaves as an exception.
// Bonds that have no file yet are asked for a name even when `askForName` is false.
bool TBondsForm::SaveBonds(bool askForName) {
    QString path = bondsPath_;
    if (askForName || path.isEmpty()) {
        QFileDialog& dialog = FileDialog(
            *this, BondsSaveDialog, true,
            {QStringLiteral("Bonds files (*.csv *.CSV)"), QStringLiteral("All files (*)")});
        // A copy goes to the dialog, so whatever the user picks there, bondsPath_ changes only in
        // WriteBonds, after the save has succeeded.
        QString last = bondsPath_;
        if (!ChooseFile(dialog, *this, last, path)) return false;
        // Open lists *.csv: a name typed without an extension gets it.
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    }
    WriteBonds(path);
    return true;
}

void TBondsForm::SaveClick() { SaveBonds(false); }

// True means that the caller may go on and replace or leave the bonds. After Discard changed_ is
// still set, while a successful save has cleared it; closeEvent tells the two apart by that.
bool TBondsForm::OfferToSave() {
    if (!changed_) return true;
    QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                    QStringLiteral("Save the changes to your bonds?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    PlaceDialog(box, *this);
    const int answer = box.exec();
    if (answer == QMessageBox::Save) {
        // Stays false if saving throws, since the guard ends the call before the assignment. A
        // failed save or a cancelled file dialog thus counts as Cancel, and the bonds stay in the
        // window.
        bool saved = false;
        RunGuarded([&] { saved = SaveBonds(false); });
        return saved;
    }
    return answer == QMessageBox::Discard;
}

void TBondsForm::closeEvent(QCloseEvent* event) {
    const bool hadChanges = changed_;
    if (!OfferToSave()) {
        event->ignore();
        return;
    }
    // Both hold only after Discard: saving clears changed_, and without changes hadChanges is
    // false. Bonds that were never saved have no file to go back to, so the table is emptied with
    // a blank sheet.
    if (hadChanges && changed_) {
        // Discarded: what the file holds again, should the window be opened anew.
        changed_ = false;
        BondsSheet sheet;
        if (!bondsPath_.isEmpty()) {
            RunGuarded([&] { sheet = ReadBondsSheetFile(PathBytes(bondsPath_)); });
        }
        Rows->SetSheet(std::move(sheet));
        Revalue();
    }
    QWidget::closeEvent(event);
}

// ---- The values ----

void TBondsForm::AddValues(ValueTable table, std::optional<Period> asOf) {
    // Refused before anything is changed. The choice of the month below also relies on this, as it
    // may take the last element of the months held.
    if (table.Months() == 0) {
        throw ConversionFailure("These values hold no month", MessageEncoding::Utf8);
    }
    // Read before the table is replaced and the box cleared, because AsOf gets its answer from the
    // box.
    const std::optional<Period> shown = AsOf();
    if (hasValues_) {
        table.AddMonthsOf(std::move(table_), "the values loaded");
    }
    table_ = std::move(table);
    hasValues_ = true;
    const std::vector<Period> months = table_.MonthsHeld();
    // The month asked for comes first, then the one shown until now, then the last one held. With
    // 05/2021 on show, a further file for 06/2021 leaves 05/2021 chosen, as LoadValuesFile asks
    // for no month; a download asks for its own last month and so moves to it.
    const Period chosen = asOf && table_.Holds(*asOf)     ? *asOf
                          : shown && table_.Holds(*shown) ? *shown
                                                          : months.back();
    // Clearing the box, adding its first item and setting the index can each signal a change of
    // month. The flag holds back those revaluations, which would run on a half-filled box; the one
    // at the end serves for all. Each item carries its month's number, which AsOf turns back into
    // a Period.
    filling_ = true;
    AsOfMonth->clear();
    for (auto month = months.rbegin(); month != months.rend(); ++month) {
        AsOfMonth->addItem(Utf8Text(month->Text()), month->Number());
    }
    AsOfMonth->setCurrentIndex(AsOfMonth->findData(chosen.Number()));
    AsOfMonth->setEnabled(true);
    filling_ = false;
    MonthsLoaded->setText(QStringLiteral("Loaded: ") + MonthsText(months));
    Revalue();
}

// Also used as a check: the tax year and the price list call it just for the exception and ignore
// the month.
Period TBondsForm::ShownMonth() const {
    const std::optional<Period> month = AsOf();
    if (!month) {
        throw ConversionFailure("Load the values first: Values from a file or Download values",
                                MessageEncoding::Utf8);
    }
    return *month;
}

std::optional<Period> TBondsForm::AsOf() const {
    if (!hasValues_ || AsOfMonth->currentIndex() < 0) return std::nullopt;
    return Period::FromNumber(AsOfMonth->currentData().toInt());
}

NoPayPricing TBondsForm::NoPay() const {
    return NoPayAtIssuePrice->isChecked() ? NoPayPricing::IssuePrice : NoPayPricing::Zero;
}

void TBondsForm::ValuesClick() {
    QString path;
    if (!ChooseFile(FileDialog(*this, ValuesDialog, false), *this, lastValuesPath_, path)) return;
    LoadValuesFile(path);
}

// The rows are kept as text beside the table because a price list is made from rows. They are
// joined to downloadedRows_ only after AddValues has accepted them, so values refused by the
// window do not turn up in a later price list.
void TBondsForm::AddDownloaded(const std::string& rows, std::optional<Period> asOf) {
    ValueTable table;
    const std::unique_ptr<ValueSource> source = StoredRows(rows);
    ReadValueRows(*source, table, std::nullopt, KeptMonths::All);
    AddValues(std::move(table), asOf);
    downloadedRows_ = JoinValueRows({downloadedRows_, rows},
                                    {"the values downloaded before", "the values downloaded"});
}

void TBondsForm::LoadValuesFile(const QString& path) {
    RefuseIrregular(path, "values");
    const std::string bytes = PathBytes(path);
    // Only the table is kept; a price list reads the file again.
    ValueTable table = ReadValueTable(bytes, std::nullopt, HostFileSystem(), KeptMonths::All);
    AddValues(std::move(table), std::nullopt);
    // Recorded only after the values were accepted. PriceListClick opens the path again, so the
    // file must still be there and readable at that time.
    valuePaths_.push_back(bytes);
}

void TBondsForm::DownloadClick() {
    // A missing download part is said before anything is asked.
    LoadDownloadPart();
    DownloadRequest request;
    request.period = PeriodRange::Latest();
    request.valuesOnly = true;
    const FetchOptions options = WindowFetchOptions();
    std::atomic<bool> cancel = false;
    const std::optional<DownloadResult> result = RunDownload(this, request, options, cancel);
    // No result leaves the values, the month and the table as they were.
    if (!result) return;
    AddDownloaded(result->summary.valueRows, result->summary.last);
}

void TBondsForm::Revalue() {
    if (filling_) return;
    // Without values the columns from the issue price on would be empty, so they are hidden. The
    // Note stays visible, as it tells why a row is not a bond.
    for (int column = kIssuePrice; column < kColumnCount; ++column) {
        BondsTable->setColumnHidden(column, !hasValues_ && column != kNote);
    }
    BondsTableModel::Valuation valuation;
    // The model is given a pointer to the member table_, not a table of its own; null tells it
    // that no values are loaded. AddValues therefore revalues after it has replaced the table.
    valuation.table = hasValues_ ? &table_ : nullptr;
    valuation.asOf = AsOf();
    valuation.noPay = NoPay();
    baseUnitWarning_.clear();
    // A base unit that cannot be read does not stop the valuation: it goes on with the default of
    // Valuation, and ShowTotals puts the reason into the warning line. The text is cleared first,
    // so the warning goes once the box is mended.
    try {
        valuation.baseUnit = BaseUnitOf(baseUnit_);
    } catch (const ConversionFailure& failure) {
        baseUnitWarning_ = QStringLiteral("The base unit of the main window: ") +
                           MessageText(failure.Message(), failure.Encoding());
    }
    Rows->SetValuation(valuation);
    ShowTotals();
}

void TBondsForm::ShowTotals() {
    BondsTable->resizeColumnsToContents();
    QString warning = baseUnitWarning_;
    const std::optional<Period> asOf = AsOf();
    bool valued = true;
    // The call sets `valued` to false when a bond cannot be valued; the sums are then not shown.
    // The cases below are tried in order, so an empty table is told how to get bonds before it is
    // told to load values.
    const BondReport totals = Rows->Totals(valued);
    if (Rows->rowCount() == 0) {
        Totals->setText(QStringLiteral(
            "No bonds yet: Add bond, or Open\u2026 a bonds file with a line for each bond."));
    } else if (!hasValues_) {
        Totals->setText(QStringLiteral(
            "Load the values of a month to see what your bonds are worth: Values from a file "
            "or Download values."));
    } else if (!valued) {
        Totals->setText(QStringLiteral("Totals: a bond cannot be valued; its Note says why."));
    } else {
        QString text =
            QStringLiteral("Totals for %1: Issue Price %2, Value %3, Interest %4, YTD Interest %5")
                .arg(asOf ? Utf8Text(asOf->SlashText()) : QString(),
                     Utf8Text(DollarsText(totals.totalIssuePrice)),
                     Utf8Text(DollarsText(totals.totalValue)),
                     Utf8Text(DollarsText(totals.totalInterest)),
                     totals.totalYtdInterest ? Utf8Text(DollarsText(*totals.totalYtdInterest))
                                             : QStringLiteral("unknown"));
        if (const std::string notPayable = NotPayableText(totals); !notPayable.empty()) {
            text += QStringLiteral(" (") + Utf8Text(notPayable) + QStringLiteral(")");
        }
        if (const std::string stopped = StoppedEarningText(totals); !stopped.empty()) {
            text += QStringLiteral(". ") + Utf8Text(stopped) + QStringLiteral(".");
        }
        Totals->setText(text);
        // Interest for the year is counted from the December before, so an unknown sum points to
        // that month missing: with 03/2021 shown, the warning names 12/2020. A warning about the
        // base unit takes precedence, as the line holds one warning at a time.
        if (!totals.totalYtdInterest && asOf && warning.isEmpty()) {
            warning = Utf8Text(MissingDecemberWarning(Period(asOf->Year() - 1, 12), *asOf)) +
                      QStringLiteral(".");
        }
    }
    Warning->setText(warning);
    Warning->setVisible(!warning.isEmpty());
}

// ---- The report and the price list ----

MadeReport TBondsForm::ReportShown() const {
    // The rows are checked before the month, so a faulty row is reported first. Without values
    // ShownMonth throws before MakeReport runs. The report, print and PDF handlers call this
    // before they open a dialog, so nobody picks a file or printer for a report that cannot be
    // made.
    const std::vector<Bond> bonds = BondsForFiles();
    return MakeReport(bonds, table_, ShownMonth(), BaseUnitOf(baseUnit_), NoPay());
}

void TBondsForm::ReportClick() {
    const MadeReport report = ReportShown();
    QString path;
    QFileDialog& dialog =
        FileDialog(*this, ReportDialog, true,
                   {QStringLiteral("Report (CSV) (*.csv *.CSV)"), QStringLiteral("All files (*)")});
    if (!ChooseOutput(dialog, lastReportPath_, path)) return;
    WriteWholeFile(PathBytes(path), report.text);
}

// `draw` does the work and is handed a function to call with each page's number; when that
// function returns false, the drawing should stop. The progress range of 0 to 0 shows a busy bar,
// since the number of pages is not known here. processEvents lets a click on Cancel arrive between
// pages.
bool TBondsForm::DrawPages(const std::function<bool(const std::function<bool(int)>&)>& draw) {
    // Shown only when the pages take longer than a second; the window
    // stays drawn meanwhile.
    QProgressDialog progress(QStringLiteral("Drawing the report\u2026"), QStringLiteral("Cancel"),
                             0, 0, this);
    progress.setWindowTitle(ApplicationTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(1000);
    const bool whole = draw([&](int page) {
        progress.setLabelText(QStringLiteral("Drawing page %1 of the report\u2026").arg(page));
        progress.setValue(0);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    return whole;
}

QString TBondsForm::BondsFileName() const {
    return bondsPath_.isEmpty() ? QStringLiteral("(not saved)") : QFileInfo(bondsPath_).fileName();
}

void TBondsForm::PrintClick() {
    const MadeReport report = ReportShown();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Savings bonds"));
    QPrintDialog dialog(&printer, this);
    PlaceDialog(dialog, *this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString made = QString::fromStdString(Period::Today());
    const std::int32_t baseUnit = BaseUnitOf(baseUnit_);
    const bool whole = DrawPages([&](const std::function<bool(int)>& page) {
        return PaintReport(printer, report.report, BondsFileName(), made, baseUnit, page);
    });
    // Pages already sent belong to a cancelled report, so the print job is dropped as well, unless
    // the printer has been aborted already.
    if (!whole && printer.printerState() != QPrinter::Aborted) printer.abort();
}

void TBondsForm::PdfClick() {
    const MadeReport report = ReportShown();
    const std::optional<QString> path = ChoosePdfFile(*this, PdfDialog, lastPdfPath_, bondsPath_);
    if (!path) return;
    const QString made = QString::fromStdString(Period::Today());
    const std::int32_t baseUnit = BaseUnitOf(baseUnit_);
    // The whole PDF is built in memory and written only when complete. No bytes at all is the sign
    // that drawing was cancelled.
    QByteArray bytes;
    const bool whole = DrawPages([&](const std::function<bool(int)>& page) {
        bytes = ReportPdf(report.report, BondsFileName(), made, baseUnit, page);
        return !bytes.isEmpty();
    });
    // Cancelled: the file, if there was one, is as it was.
    if (!whole) return;
    WriteWholeFile(PathBytes(*path), bytes.toStdString());
}

void TBondsForm::TaxYearClick() {
    const std::vector<Bond> bonds = BondsForFiles();
    ShownMonth();  // values are loaded
    TTaxYearDialog dialog(bonds, table_, bondsPath_, this);
    // Each month the year needs, with the December before it, added to
    // the values loaded.
    dialog.SetDownload([this, &dialog](const std::vector<Period>& months) {
        LoadDownloadPart();
        for (const Period month : months) {
            // Months already held are not fetched again. Each missing month is a download of its
            // own, so those that arrived before a cancel stay loaded.
            if (table_.Holds(month)) continue;
            DownloadRequest request;
            request.period = PeriodRange::Between(month, month);
            request.valuesOnly = true;
            std::atomic<bool> cancel = false;
            const std::optional<DownloadResult> result =
                RunDownload(&dialog, request, WindowFetchOptions(), cancel);
            if (!result) return;
            // Passing the month now shown keeps it chosen: with 03/2021 on show, fetching 12/2020
            // for the tax year does not move the main table to December.
            AddDownloaded(result->summary.valueRows, AsOf());
        }
    });
    PlaceDialog(dialog, *this);
    dialog.exec();
}

void TBondsForm::PlanClick() {
    const std::vector<Bond> bonds = BondsForFiles();
    // The plan is made before the dialog exists, so without values the exception comes first and
    // no dialog appears.
    TPlanDialog dialog(MakePlan(bonds, table_, ShownMonth()), bondsPath_, this);
    PlaceDialog(dialog, *this);
    dialog.exec();
}

void TBondsForm::PriceListClick() {
    const std::vector<Bond> bonds = BondsForFiles();
    ShownMonth();  // values are loaded
    QString path;
    QFileDialog& dialog = FileDialog(*this, PriceListDialog, true, PriceListFileTypes());
    // The type first: choosing it may touch the name box, which ChooseFile then fills.
    dialog.selectNameFilter(PriceListFileType(lastPriceListProgram_));
    if (!ChooseOutput(dialog, lastPriceListPath_, path)) return;
    // Remembered only after the dialog was accepted; a cancelled one leaves the program of the
    // last price list selected for next time.
    lastPriceListProgram_ = ProgramOfFileType(dialog.selectedNameFilter());
    PriceListFormat format;
    format.program = lastPriceListProgram_;
    PriceListSelection selection;
    selection.held = HeldSymbols(bonds);
    selection.noPay = NoPay();
    const BaseUnitText base = BaseUnitAsTyped(baseUnit_.currentText().toStdString());
    // The rows of the values loaded, read again in the order they were loaded.
    std::vector<std::string> loaded;
    // Runs parallel to `loaded`: each name belongs to the rows at the same position, so the two
    // must be filled together. The files come first, in the order they were loaded, and the
    // downloaded rows follow them.
    std::vector<std::string> names;
    for (const std::string& valuePath : valuePaths_) {
        loaded.push_back(LoadValueRows(valuePath));
        names.push_back(valuePath);
    }
    if (!downloadedRows_.empty()) {
        loaded.push_back(downloadedRows_);
        names.emplace_back("the values downloaded");
    }
    const std::string joined = JoinValueRows(loaded, names);
    const std::unique_ptr<ValueSource> rows = StoredRows(joined);
    const PriceListWritten written =
        ConvertRowsToFile(*rows, PathBytes(path), base.text, base.encoding, format, selection);
    // The price list is already written at this point; this only tells which held bonds it lacks.
    // The text goes straight to the label, so the next ShowTotals replaces it.
    if (!written.heldMissing.empty()) {
        Warning->setText(Utf8Text(HeldMissingWarning(written.heldMissing)) + QStringLiteral("."));
        Warning->setVisible(true);
    }
}

bool TBondsForm::ChooseOutput(QFileDialog& dialog, QString& lastPath, QString& path) {
    return ChooseNewFile(dialog, *this, lastPath, path, bondsPath_);
}

}  // namespace marrowick
