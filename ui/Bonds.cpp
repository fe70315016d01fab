// The unit Bonds: the window "My bonds".
#include "ui/Bonds.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <atomic>

#include "conversion/BondReport.h"
#include "conversion/BondValuation.h"
#include "conversion/BondsFile.h"
#include "conversion/ConvertValueFile.h"
#include "conversion/IntegerText.h"
#include "conversion/ReplacementFile.h"
#include "conversion/SystemText.h"
#include "download/DownloadPart.h"
#include "ui/Download.h"
#include "ui/EnterClickButton.h"
#include "ui/FileDialogs.h"
#include "ui/ShellRules.h"
#include "ui/WindowFrame.h"
#include "ui/main.h"

namespace marrowick {
namespace {

// Keeps a table of a user's bonds, values them in a chosen month, and writes them out as a bonds
// file, a report or a price list. The table itself stores the bonds: a handler changes cells,
// CheckRow reads the row as a bond and leaves its verdict in the cells, and Revalue fills the
// computed columns and the totals. That order matters, since Revalue, Bonds and BondsForFiles go
// by the verdict. Values arrive through SetValues, from a file or a download. While filling_ is
// set, cell changes are the window's own and not edits; changed_ marks unsaved edits.
const char* const kHeaders[TBondsForm::kColumnCount] = {
    "Series", "Form",     "Denomination", "Serial Number",  "Issue Date", "Issue Price",
    "Value",  "Interest", "YTD Interest", "Final Maturity", "Note",       "Shares"};

// A row that is no bond, tinted so that it is seen among the others.
const QColor kNoBond{255, 221, 221};

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QTableWidgetItem* Cell(const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The base unit of the main window's box, as a price list takes it.
std::int32_t BaseUnitOf(const QComboBox& box) {
    // The text is parsed as typed, and a failure is thrown again with the encoding of that text,
    // which ParseIntegerText is not given. Without it the message could not be decoded properly
    // for display.
    const BaseUnitText base = BaseUnitAsTyped(box.currentText().toStdString());
    try {
        return ParseIntegerText(base.text);
    } catch (const IntegerTextError&) {
        throw IntegerTextError(base.text, base.encoding);
    }
}

}  // namespace

TBondsForm::TBondsForm(TForm1& main) : main_(main) {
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
    BondsTable = new QTableWidget(0, kColumnCount, this);
    Totals = new QLabel(this);
    Warning = new QLabel(this);
    Warning->setWordWrap(true);
    ReportButton = new EnterClickButton(QStringLiteral("Save &report\u2026"), this);
    PriceListButton = new EnterClickButton(QStringLiteral("Save &price list\u2026"), this);
    NoPayAtIssuePrice = new QCheckBox(
        QStringLiteral("Price bonds in their &first months at their issue price"), this);

    for (QPushButton* button : {OpenButton, SaveButton, AddButton, RemoveButton, ValuesButton,
                                DownloadButton, ReportButton, PriceListButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Ctrl+O and Ctrl+S beside the buttons' own Alt keys.
    for (const auto& [keys, button] :
         {std::pair{QKeySequence::Open, OpenButton}, std::pair{QKeySequence::Save, SaveButton}}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        // The shortcut clicks the button rather than calling the handler, so it takes the same
        // guarded path as the mouse.
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    // With WidgetShortcut the key removes a row while the table itself has the focus. In an open
    // cell editor Delete still deletes a character.
    auto* remove =
        new QShortcut(QKeySequence::Delete, BondsTable, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { RunGuarded([this] { RemoveClick(); }); });

    QStringList headers;
    for (const char* header : kHeaders) headers << QString::fromLatin1(header);
    // The labels are matched to columns by position, so kHeaders and the Column enum must keep the
    // same order.
    BondsTable->setHorizontalHeaderLabels(headers);
    // The row numbers count from 1, as the failure in BondsForFiles does when it names a row.
    BondsTable->verticalHeader()->setVisible(true);
    BondsTable->verticalHeader()->setDefaultSectionSize(BondsTable->fontMetrics().height() + 8);
    BondsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    BondsTable->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the table for the next control instead of walking through the cells.
    BondsTable->setTabKeyNavigation(false);
    // Stays disabled until SetValues has months to offer.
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
    values->addStretch();
    auto* outputs = new QHBoxLayout;
    outputs->addWidget(ReportButton);
    outputs->addWidget(PriceListButton);
    outputs->addWidget(NoPayAtIssuePrice);
    outputs->addStretch();
    // In a scroll area, so that on a small or scaled screen the window still
    // fits and scrolls rather than reaching past the screen's edge.
    auto* content = new QWidget;
    // The widgets were created as children of the window. Adding their rows to this layout moves
    // them under content, so that they scroll with it.
    auto* layout = new QVBoxLayout(content);
    layout->addLayout(files);
    layout->addLayout(values);
    // The stretch factor gives the table the spare height; the rows around it keep their own.
    layout->addWidget(BondsTable, 1);
    layout->addWidget(Totals);
    layout->addWidget(Warning);
    layout->addLayout(outputs);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of content, which was made without a parent.
    scroll->setWidget(content);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(scroll);

    // Guarded here as well as around the event, as the main window's buttons are.
    const auto guard = [this](void (TBondsForm::*handler)()) {
        // The handler pointer is captured by value, because the returned slot outlives this call.
        return [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(OpenButton, &QPushButton::clicked, this, guard(&TBondsForm::OpenClick));
    connect(SaveButton, &QPushButton::clicked, this, guard(&TBondsForm::SaveClick));
    connect(AddButton, &QPushButton::clicked, this, guard(&TBondsForm::AddClick));
    connect(RemoveButton, &QPushButton::clicked, this, guard(&TBondsForm::RemoveClick));
    connect(ValuesButton, &QPushButton::clicked, this, guard(&TBondsForm::ValuesClick));
    connect(DownloadButton, &QPushButton::clicked, this, guard(&TBondsForm::DownloadClick));
    connect(ReportButton, &QPushButton::clicked, this, guard(&TBondsForm::ReportClick));
    connect(PriceListButton, &QPushButton::clicked, this, guard(&TBondsForm::PriceListClick));
    connect(AsOfMonth, &QComboBox::currentIndexChanged, this, [this] { Revalue(); });
    connect(NoPayAtIssuePrice, &QCheckBox::toggled, this, [this] { Revalue(); });
    // This signal also fires for colours, tooltips and texts the window sets itself. filling_
    // filters those out, and the column test leaves just the five editable columns, kSeries to
    // kIssueDate. Without the filter CheckRow and Revalue would set each other off again.
    connect(BondsTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() > kIssueDate) return;
        changed_ = true;
        // Before Revalue, which reads the verdict that CheckRow stores in the row.
        CheckRow(item->row());
        Revalue();
    });

    // Last, because it ends in Revalue, which uses the labels, the month box and the check box
    // made above. It also reads the main window's ComboBox1, so that box must exist before this
    // window is constructed.
    SetBonds({});
    resize(960, 430);
}

TBondsForm::~TBondsForm() {
    // The pointers start as null and are filled when a dialog is first needed, so some may still
    // be null here.
    for (QFileDialog* dialog :
         {BondsOpenDialog, BondsSaveDialog, ValuesDialog, ReportDialog, PriceListDialog}) {
        KeepUntilTheProcessEnds(dialog);
    }
}

void TBondsForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Wholly on the screen of the main window, small or scaled as it may be.
    const QScreen* screen = main_.screen() ? main_.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // pos() includes the window frame but size() does not, so the frame is added before fitting
    // and taken off again for resize. With margins of 8 left, right and below and 31 above, 960 by
    // 430 is fitted as 976 by 469; a fitted width of 800 then gives resize a width of 784.
    const QMargins frame = FrameMargins(*this);
    const QRect outer(pos(), size().grownBy(frame));
    const QRect fitted = FitInside(outer, screen->availableGeometry());
    if (fitted.size() != outer.size()) resize(fitted.size().shrunkBy(frame));
    if (fitted.topLeft() != pos()) move(fitted.topLeft());
}

// ---- The bonds ----

void TBondsForm::SetBonds(const std::vector<Bond>& bonds) {
    // Held while rows are added, so that no half-filled row is checked. Each row is checked
    // afterwards, and a single Revalue follows for all of them. changed_ is left alone: the
    // callers decide whether the new content counts as saved.
    filling_ = true;
    BondsTable->setRowCount(0);
    for (const Bond& bond : bonds) AppendRow(bond);
    filling_ = false;
    for (int row = 0; row < BondsTable->rowCount(); ++row) CheckRow(row);
    Revalue();
}

// Creates an item for every column, the computed ones empty and read-only, so that later code can
// use item(row, column) without testing for null. Callers set filling_ first: setItem emits
// itemChanged, and the handler would run CheckRow on a row whose Note cell does not exist yet.
void TBondsForm::AppendRow(const Bond& bond) {
    const BondFields fields = FieldsOf(bond);
    const int row = BondsTable->rowCount();
    BondsTable->insertRow(row);
    BondsTable->setItem(row, kSeries, Cell(Text(fields.series), true));
    BondsTable->setItem(row, kForm, Cell(Text(fields.form), true));
    BondsTable->setItem(row, kDenomination, Cell(Text(fields.denomination), true));
    BondsTable->setItem(row, kSerialNumber, Cell(Text(fields.serialNumber), true));
    BondsTable->setItem(row, kIssueDate, Cell(Text(fields.issueDate), true));
    for (int column = kIssuePrice; column < kColumnCount; ++column) {
        BondsTable->setItem(row, column, Cell(QString(), false));
    }
}

// Tries to read the row's five editable fields as a bond; the failure's message, if there is one,
// becomes the tooltip and the Note. An empty message text means the row is a bond. The verdict
// goes into Qt::UserRole of the cells, and the other methods read it from the Series cell.
void TBondsForm::CheckRow(int row) {
    const auto field = [&](int column) {
        const QTableWidgetItem* item = BondsTable->item(row, column);
        return item ? item->text().toStdString() : std::string();
    };
    QString why;
    try {
        // The fields go in the order ReadBondFields takes them, which is not the order of the
        // columns: the form comes last here but second in the table.
        ReadBondFields({field(kSeries), field(kDenomination), field(kIssueDate),
                        field(kSerialNumber), field(kForm)});
    } catch (const ConversionFailure& failure) {
        why = MessageText(failure.Message(), failure.Encoding());
    }
    // The earlier state is restored at the end rather than set to false, so that a caller already
    // filling the table stays protected.
    const bool wasFilling = filling_;
    filling_ = true;
    for (int column = 0; column < kColumnCount; ++column) {
        QTableWidgetItem* item = BondsTable->item(row, column);
        if (!item) continue;
        item->setToolTip(why);
        item->setBackground(why.isEmpty() ? QBrush() : QBrush(kNoBond));
        item->setData(Qt::UserRole, why.isEmpty());
    }
    // For a bond this empties the Note; Revalue may then write the note of its value there.
    BondsTable->item(row, kNote)->setText(why);
    filling_ = wasFilling;
}

// Reads the bonds afresh from the cell texts. Rows marked as no bond are skipped, and the rest
// were already accepted by CheckRow with the same texts.
std::vector<Bond> TBondsForm::Bonds() const {
    std::vector<Bond> bonds;
    for (int row = 0; row < BondsTable->rowCount(); ++row) {
        if (!BondsTable->item(row, kSeries)->data(Qt::UserRole).toBool()) continue;
        const auto field = [&](int column) {
            return BondsTable->item(row, column)->text().toStdString();
        };
        bonds.push_back(ReadBondFields({field(kSeries), field(kDenomination), field(kIssueDate),
                                        field(kSerialNumber), field(kForm)}));
    }
    return bonds;
}

// Refuses the whole set if one row is no bond, where Bonds would silently leave it out of the
// file. The row is named as its header shows it, so index 2 is reported as Row 3. Whether values
// are loaded is checked by ReportClick and PriceListClick themselves.
std::vector<Bond> TBondsForm::BondsForFiles() const {
    for (int row = 0; row < BondsTable->rowCount(); ++row) {
        if (!BondsTable->item(row, kSeries)->data(Qt::UserRole).toBool()) {
            throw ConversionFailure("Row " + std::to_string(row + 1) + " is not a bond: " +
                                        BondsTable->item(row, kNote)->text().toStdString() +
                                        " Mend it or remove it first",
                                    MessageEncoding::Utf8);
        }
    }
    return Bonds();
}

void TBondsForm::AddClick() {
    const QDate today = QDate::currentDate();
    Bond bond;
    bond.series = BondSeries::EE;
    // In cents: 10000 is a bond of 100 dollars.
    bond.denominationCents = 10000;
    // The month before the current one, also across a year's end: in January 2022 the new row
    // starts with December 2021.
    bond.issue = Period(today.year(), today.month()).Previous();
    filling_ = true;
    AppendRow(bond);
    filling_ = false;
    const int row = BondsTable->rowCount() - 1;
    // AppendRow leaves no verdict, and without one Revalue would pass over the new row.
    CheckRow(row);
    changed_ = true;
    Revalue();
    BondsTable->setCurrentCell(row, kSeries);
    BondsTable->setFocus();
}

void TBondsForm::RemoveClick() {
    // The row of the current cell, or -1 when there is none. If several rows are selected, just
    // this one is removed.
    const int row = BondsTable->currentRow();
    if (row < 0) return;
    BondsTable->removeRow(row);
    changed_ = true;
    Revalue();
}

void TBondsForm::OpenClick() {
    QString path;
    QFileDialog& dialog =
        FileDialog(*this, BondsOpenDialog, false,
                   {QStringLiteral("Bonds files (*.csv *.CSV)"), QStringLiteral("All files (*)")});
    if (!ChooseFile(dialog, *this, lastOpenPath_, path)) return;
    OpenBondsFile(path);
}

void TBondsForm::OpenBondsFile(const QString& path) {
    // Read in full before anything is changed, so that a file that cannot be read leaves the
    // table, the path and changed_ as they were.
    std::vector<Bond> bonds = ReadBondsFile(PathBytes(path));
    // Rows are the window's own from now on.
    for (Bond& bond : bonds) bond.line = 0;
    SetBonds(bonds);
    bondsPath_ = path;
    changed_ = false;
}

void TBondsForm::WriteBonds(const QString& path) {
    // BondsForFiles and the text are evaluated before WriteWholeFile is entered, so a row that is
    // no bond stops the save before the file is touched. The path and changed_ follow after the
    // write, so a failed save still counts as unsaved.
    WriteWholeFile(PathBytes(path), BondsFileText(BondsForFiles()));
    bondsPath_ = path;
    changed_ = false;
}

bool TBondsForm::SaveBonds(bool askForName) {
    QString path = bondsPath_;
    if (askForName || path.isEmpty()) {
        QFileDialog& dialog = FileDialog(
            *this, BondsSaveDialog, true,
            {QStringLiteral("Bonds files (*.csv *.CSV)"), QStringLiteral("All files (*)")});
        // A copy for ChooseFile to work with. bondsPath_ itself changes in WriteBonds, once the
        // file has been written.
        QString last = bondsPath_;
        if (!ChooseFile(dialog, *this, last, path)) return false;
    }
    WriteBonds(path);
    return true;
}

void TBondsForm::SaveClick() { SaveBonds(false); }

void TBondsForm::closeEvent(QCloseEvent* event) {
    if (!changed_) {
        QWidget::closeEvent(event);
        return;
    }
    QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                    QStringLiteral("Save the changes to your bonds?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    PlaceDialog(box, *this);
    const int answer = box.exec();
    // Cancel, and closing the box, leave this false. After Save it becomes true if SaveBonds
    // returns true, so a cancelled file dialog or a failed write keeps the window open with its
    // edits.
    bool close = answer == QMessageBox::Discard;
    if (answer == QMessageBox::Save) {
        RunGuarded([&] { close = SaveBonds(false); });
    }
    if (!close) {
        event->ignore();
        return;
    }
    if (answer == QMessageBox::Discard) {
        // What the file holds again, should the window be opened anew.
        changed_ = false;
        std::vector<Bond> bonds;
        if (!bondsPath_.isEmpty()) {
            RunGuarded([&] {
                bonds = ReadBondsFile(PathBytes(bondsPath_));
                for (Bond& bond : bonds) bond.line = 0;
            });
        }
        SetBonds(bonds);
    }
    QWidget::closeEvent(event);
}

// ---- The values ----

void TBondsForm::SetValues(std::string rows, std::optional<Period> asOf) {
    // The rows are read into a local table first. If they cannot be read or hold no month, the
    // exception leaves the values loaded before, and the month box, untouched.
    ValueTable table;
    const std::unique_ptr<ValueSource> source = StoredRows(rows);
    ReadValueRows(*source, table, std::nullopt, KeptMonths::All);
    if (table.Months() == 0) {
        throw ConversionFailure("These values hold no month", MessageEncoding::Utf8);
    }
    // The rows are kept beside the table made from them, because PriceListClick converts the rows
    // again while ValueBond and the report use the table.
    valueRows_ = std::move(rows);
    table_ = std::move(table);
    hasValues_ = true;
    const std::vector<Period> months = table_.MonthsHeld();
    // The month asked for if the table holds it, otherwise the last one held. With 2021-05,
    // 2021-06 and 2021-07 held and no month asked for, 2021-07 is chosen, and the box lists it
    // first.
    const Period chosen = asOf && table_.Holds(*asOf) ? *asOf : months.back();
    // clear, addItem and setCurrentIndex can each emit currentIndexChanged. filling_ makes Revalue
    // return at once for those, so the bonds are valued once, with the final month.
    filling_ = true;
    AsOfMonth->clear();
    for (auto month = months.rbegin(); month != months.rend(); ++month) {
        AsOfMonth->addItem(Text(month->Text()), month->Number());
    }
    // Found by the month's number stored with the entry, not by position, since the box runs in
    // the reverse order of months.
    AsOfMonth->setCurrentIndex(AsOfMonth->findData(chosen.Number()));
    AsOfMonth->setEnabled(true);
    filling_ = false;
    Revalue();
}

// Gives no month before values are loaded or while the box has no entry. Otherwise it turns the
// number SetValues stored with the entry back into a Period.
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

void TBondsForm::LoadValuesFile(const QString& path) {
    // No month is asked for, so the last one in the file is shown.
    SetValues(LoadValueRows(PathBytes(path)), std::nullopt);
}

void TBondsForm::DownloadClick() {
    // A missing download part is said before anything is asked.
    LoadDownloadPart();
    DownloadRequest request;
    request.period = PeriodRange::Latest();
    request.valuesOnly = true;
    FetchOptions options;
    // A mirror or proxy with the same interface (and the tests' local server).
    if (const QString api = qEnvironmentVariable("MARROWICK_API_BASE"); !api.isEmpty()) {
        options.apiBase = api.toStdString();
    }
    // RunDownload joins its thread before it returns, so this local flag outlives every use of it
    // there.
    std::atomic<bool> cancel = false;
    const std::optional<DownloadResult> result = RunDownload(this, request, options, cancel);
    // A cancelled download gives no result, and the values loaded before stay. Otherwise the last
    // month downloaded is the one shown.
    if (result) SetValues(result->summary.valueRows, result->summary.last);
}

void TBondsForm::Revalue() {
    // Returns during the window's own changes; whoever set filling_ calls Revalue when done.
    if (filling_) return;
    const std::optional<Period> asOf = AsOf();
    for (int column = kIssuePrice; column < kColumnCount; ++column) {
        // Before values are loaded the computed columns have nothing to show. Note stays visible,
        // as it says why a row is no bond.
        BondsTable->setColumnHidden(column, !hasValues_ && column != kNote);
    }
    std::optional<std::int32_t> baseUnit;
    QString warning;
    try {
        // A base unit that cannot be read does not stop the valuation: the Shares column stays
        // empty and the warning says why. The report, in contrast, lets this failure through.
        baseUnit = BaseUnitOf(*main_.ComboBox1);
    } catch (const ConversionFailure& failure) {
        warning = QStringLiteral("The base unit of the main window: ") +
                  MessageText(failure.Message(), failure.Encoding());
    }
    BondReport totals;
    // Starts as a known zero. One bond without YTD interest empties it for good, because both
    // branches below need it present: 12, unknown and 30 give unknown, not 42.
    totals.totalYtdInterest = 0;
    bool valued = asOf.has_value();
    int bonds = 0;
    filling_ = true;
    for (int row = 0; row < BondsTable->rowCount(); ++row) {
        const bool isBond = BondsTable->item(row, kSeries)->data(Qt::UserRole).toBool();
        const auto set = [&](int column, const QString& text) {
            BondsTable->item(row, column)->setText(text);
        };
        // A row that is no bond counts neither in bonds nor in the totals, and keeps the reason
        // CheckRow wrote in its Note.
        if (!isBond) continue;
        ++bonds;
        // Cleared before valuing, so that a bond that fails below shows just its message and no
        // figures from another month.
        for (int column = kIssuePrice; column < kColumnCount; ++column) set(column, QString());
        if (!asOf) continue;
        const auto field = [&](int column) {
            return BondsTable->item(row, column)->text().toStdString();
        };
        const Bond bond = ReadBondFields({field(kSeries), field(kDenomination), field(kIssueDate),
                                          field(kSerialNumber), field(kForm)});
        try {
            // 100 fills in for a base unit that could not be read, so that the call can be made;
            // the shares worked out with it are not shown.
            const BondValue value = ValueBond(bond, table_, *asOf, baseUnit.value_or(100), NoPay());
            set(kIssuePrice, Text(MoneyText(value.issuePrice)));
            set(kValue, Text(MoneyText(value.value)));
            set(kInterest, Text(MoneyText(value.interest)));
            set(kYtdInterest, value.ytdInterest ? Text(MoneyText(*value.ytdInterest)) : QString());
            set(kFinalMaturity, Text(value.finalMaturity.SlashText()));
            set(kNote, Text(std::string(NoteCode(value.note))));
            set(kShares, baseUnit ? Text(value.shares) : QString());
            totals.totalIssuePrice += value.issuePrice;
            totals.totalValue += value.value;
            totals.totalInterest += value.interest;
            if (value.ytdInterest && totals.totalYtdInterest) {
                *totals.totalYtdInterest += *value.ytdInterest;
            } else {
                totals.totalYtdInterest.reset();
            }
        } catch (const ConversionFailure& failure) {
            // Said in its row, not in a box for every keystroke.
            set(kNote, MessageText(failure.Message(), failure.Encoding()));
            // A sum without this bond would look complete, so one failure replaces all the totals
            // with a pointer to the Notes.
            valued = false;
        }
    }
    filling_ = false;
    // After filling_ is released and the texts are final, so that the widths fit what is shown.
    BondsTable->resizeColumnsToContents();

    if (!hasValues_) {
        Totals->setText(QStringLiteral(
            "Load the values of a month to see what your bonds are worth: Values from a file "
            "or Download values."));
    } else if (!valued && bonds > 0) {
        Totals->setText(QStringLiteral("Totals: a bond cannot be valued; its Note says why."));
    } else {
        Totals->setText(
            QStringLiteral("Totals: Issue Price %1, Value %2, Interest %3, YTD Interest %4")
                .arg(Text(MoneyText(totals.totalIssuePrice)), Text(MoneyText(totals.totalValue)),
                     Text(MoneyText(totals.totalInterest)),
                     totals.totalYtdInterest ? Text(MoneyText(*totals.totalYtdInterest))
                                             : QStringLiteral("unknown")));
        // With 2021-07 chosen, the warning names December 2020, the month before the year began. A
        // base unit warning takes precedence, as there is one label for both.
        if (!totals.totalYtdInterest && asOf && warning.isEmpty()) {
            warning = Text(MissingDecemberWarning(Period(asOf->Year() - 1, 12), *asOf)) +
                      QStringLiteral(".");
        }
    }
    Warning->setText(warning);
    Warning->setVisible(!warning.isEmpty());
}

// ---- The report and the price list ----

void TBondsForm::ReportClick() {
    // Rows, values and base unit are all checked, and the report is made, before the file dialog
    // opens. A failure is thus reported before the user has picked a name.
    const std::vector<Bond> bonds = BondsForFiles();
    const std::optional<Period> asOf = AsOf();
    if (!asOf) {
        throw ConversionFailure("Load the values first: Values from a file or Download values",
                                MessageEncoding::Utf8);
    }
    const BondReport report =
        MakeBondReport(bonds, table_, *asOf, BaseUnitOf(*main_.ComboBox1), NoPay());
    QString path;
    QFileDialog& dialog =
        FileDialog(*this, ReportDialog, true,
                   {QStringLiteral("Report (CSV) (*.csv *.CSV)"), QStringLiteral("All files (*)")});
    if (!ChooseFile(dialog, *this, lastReportPath_, path)) return;
    WriteWholeFile(PathBytes(path), BondReportText(report));
}

void TBondsForm::PriceListClick() {
    const std::vector<Bond> bonds = BondsForFiles();
    if (!hasValues_) {
        throw ConversionFailure("Load the values first: Values from a file or Download values",
                                MessageEncoding::Utf8);
    }
    QString path;
    QFileDialog& dialog = FileDialog(*this, PriceListDialog, true, PriceListFileTypes());
    // The type first: choosing it may touch the name box, which ChooseFile then fills.
    dialog.selectNameFilter(PriceListFileType(lastPriceListProgram_));
    if (!ChooseFile(dialog, *this, lastPriceListPath_, path)) return;
    // Remembered after a file was chosen, so that cancelling keeps the earlier program. The next
    // dialog starts with this file type.
    lastPriceListProgram_ = ProgramOfFileType(dialog.selectedNameFilter());
    PriceListFormat format;
    format.program = lastPriceListProgram_;
    PriceListSelection selection;
    // Narrows the price list to the symbols of the bonds in the table. Those not found in the
    // values come back in heldMissing.
    selection.held = HeldSymbols(bonds);
    selection.noPay = NoPay();
    const BaseUnitText base = BaseUnitAsTyped(main_.ComboBox1->currentText().toStdString());
    // A new source over the stored rows for each price list, so that every conversion reads them
    // from the start.
    const std::unique_ptr<ValueSource> rows = StoredRows(valueRows_);
    const PriceListWritten written =
        ConvertRowsToFile(*rows, PathBytes(path), base.text, base.encoding, format, selection);
    if (!written.heldMissing.empty()) {
        // Shown after the file is written, until the next Revalue sets the label anew.
        Warning->setText(Text(HeldMissingWarning(written.heldMissing)) + QStringLiteral("."));
        Warning->setVisible(true);
    }
}

}  // namespace marrowick
