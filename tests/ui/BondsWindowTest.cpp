// The window "My bonds" driven through its real dialogs, as a user drives
// it: its files are the command line's, byte for byte.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/CommandLine.h"
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/ui/ModalScript.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Bonds.h"
#include "ui/PlanDialog.h"
#include "ui/TaxYearDialog.h"

#ifdef MARROWICK_HAS_FETCH
#include "tests/server/LocalApiServer.h"
#endif

namespace marrowick::test {
namespace {

const QString kFileDialog = QStringLiteral("QFileDialog");
const QString kMessageBox = QStringLiteral("QMessageBox");
const QString kProgress = QStringLiteral("QProgressDialog");
const QString kExampleBonds = QStringLiteral(MARROWICK_EXAMPLE_BONDS);
const QString kJune2021 = QStringLiteral(MARROWICK_TEST_DATA_DIR "/sb202106.asc");

// Answers a message box with the button `which`, noting its text.
ModalScript::Step Answer(QMessageBox::StandardButton which, QString& text) {
    return [which, &text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "expected a message box";
        text = box->text();
        QTest::mouseClick(box->button(which), Qt::LeftButton);
    };
}

class BondsWindowTest : public WindowTest {
  protected:
    // The window, opened as Button3 opens it, and active.
    TBondsForm& Open() {
        QTest::mouseClick(form1_->Button3, Qt::LeftButton);
        TBondsForm* window = form1_->BondsForm1;
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return *window;
    }

    // Opens a copy of `bonds` (the window may write it) through the Open
    // dialog, and values from `values` through the values dialog.
    TBondsForm& OpenWith(const QString& bonds, const QString& values = {}) {
        TBondsForm& window = Open();
        if (bonds != Path("bonds.csv")) WriteFile(Path("bonds.csv"), ReadFile(bonds));
        {
            ModalScript open({ChooseFile(Path("bonds.csv"))});
            Click(window, window.OpenButton);
            EXPECT_TRUE(open.AllStepsRun());
        }
        if (!values.isEmpty()) {
            // From the test's own folder: a file dialog on Windows takes a
            // path in the system's own form.
            const QString copy = Path("values");
            WriteFile(copy, ReadFile(values));
            ModalScript load({ChooseFile(copy)});
            Click(window, window.ValuesButton);
            EXPECT_TRUE(load.AllStepsRun());
        }
        return window;
    }

    // What the command line writes with `arguments` and then OUTPUT.
    QByteArray CommandLine(std::vector<std::string> arguments) {
        const std::filesystem::path output = dir_ / "command-line";
        arguments.push_back(output.string());
        EXPECT_EQ(RunProgram(MARROWICK_CONVERT, arguments, {.error = dir_ / "stderr"}), 0)
            << ReadFile(dir_ / "stderr");
        return QByteArray::fromStdString(ReadFile(output));
    }

    // Types `text` into the cell as a user does: F2, all of it replaced, Return.
    void Type(TBondsForm& window, int row, int column, const QString& text) {
        // The offscreen platform does not always give the activation back
        // once a dialog has closed.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.BondsTable->setCurrentIndex(window.Rows->index(row, column));
        window.BondsTable->setFocus();
        QTest::keyClick(window.BondsTable, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* child : window.BondsTable->viewport()->findChildren<QLineEdit*>()) {
            if (child->isVisible()) editor = child;
        }
        ASSERT_NE(editor, nullptr) << "no editor in the cell";
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The cell is written back once the editor has closed.
        QCoreApplication::processEvents();
    }

    // A click on a button of the window, made active first as the user's
    // click makes it.
    void Click(QWidget& window, QAbstractButton* button) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString Cell(TBondsForm& window, int row, int column) {
        return window.Rows->index(row, column).data().toString();
    }
};

// The third button lies in the free space right of Label2 in the window
// font, over none of the designed controls, last in the tab order.
TEST_F(BondsWindowTest, MyBondsLiesInTheFreeSpaceAndComesLast) {
    EXPECT_EQ(form1_->Button3->text(), QStringLiteral("My bonds\u2026"));
    if (MeasuresRealText()) {
        EXPECT_EQ(form1_->Button3->geometry(), QRect(209, 91, 76, 25));
        EXPECT_EQ(form1_->size(), QSize(293, 145));
    }
    for (QWidget* designed :
         {static_cast<QWidget*>(form1_->ComboBox1), static_cast<QWidget*>(form1_->Label1),
          static_cast<QWidget*>(form1_->Label3), static_cast<QWidget*>(form1_->Button1),
          static_cast<QWidget*>(form1_->Label5), static_cast<QWidget*>(form1_->Button2),
          static_cast<QWidget*>(form1_->Label2), static_cast<QWidget*>(form1_->Label4)}) {
        EXPECT_FALSE(designed->geometry().intersects(form1_->Button3->geometry()))
            << designed->metaObject()->className();
    }
    EXPECT_TRUE(QRect(QPoint(0, 0), form1_->size()).contains(form1_->Button3->geometry()));
    EXPECT_EQ(form1_->BondsForm1, nullptr);  // not built at the start
    form1_->Button3->setFocus();
    QTest::keyClick(form1_->Button3, Qt::Key_Tab);
    EXPECT_TRUE(form1_->ComboBox1->hasFocus());
    // Enter opens it, as Space does.
    form1_->Button3->setFocus();
    QTest::keyClick(form1_->Button3, Qt::Key_Return);
    ASSERT_NE(form1_->BondsForm1, nullptr);
    EXPECT_EQ(form1_->BondsForm1->windowTitle(), QStringLiteral("My bonds"));
}

// A cell is edited in place; a row that is no bond says why in its Note
// and its tooltip, and no box appears; bonds are added and removed.
TEST_F(BondsWindowTest, EditsAddsAndRemovesBondsAndSaysWhatIsWrongInTheRow) {
    TBondsForm& window = OpenWith(kExampleBonds);
    ASSERT_EQ(window.Rows->rowCount(), 10);
    EXPECT_FALSE(window.HasChanges());
    // No box for any of it.
    auto none = std::make_unique<ModalScript>();
    Type(window, 0, TBondsForm::kSeries, QStringLiteral("EF"));
    const QString why = QStringLiteral("'EF' in Series is not a series: E, EE, I or S.");
    EXPECT_EQ(Cell(window, 0, TBondsForm::kNote), why);
    EXPECT_EQ(window.Rows->index(0, TBondsForm::kSeries).data(Qt::ToolTipRole).toString(), why);
    EXPECT_EQ(window.Bonds().size(), 9u);
    Type(window, 0, TBondsForm::kSeries, QStringLiteral("ee"));
    EXPECT_EQ(Cell(window, 0, TBondsForm::kNote), QString());
    EXPECT_EQ(window.Bonds().size(), 10u);
    EXPECT_TRUE(window.HasChanges());

    Click(window, window.AddButton);
    EXPECT_EQ(window.Rows->rowCount(), 11);
    EXPECT_EQ(window.Bonds().size(), 11u);
    Type(window, 10, TBondsForm::kDenomination, QStringLiteral("110"));
    EXPECT_TRUE(
        Cell(window, 10, TBondsForm::kNote).startsWith(QStringLiteral("'110' in Denomination")));
    window.BondsTable->setCurrentIndex(window.Rows->index(10, TBondsForm::kSeries));
    QTest::keyClick(window.BondsTable, Qt::Key_Delete);
    EXPECT_EQ(window.Rows->rowCount(), 10);
    EXPECT_TRUE(none->Seen().empty());
    none.reset();

    // A row that is no bond keeps the files from being written, and says so.
    Type(window, 3, TBondsForm::kIssueDate, QStringLiteral("13/1980"));
    SeenBox box;
    ModalScript refused({ReadBox(box)});
    Click(window, window.SaveButton);
    EXPECT_EQ(
        box.text,
        QStringLiteral(
            "Row 4 is not a bond: '13/1980' in Issue Date is not a month: "
            "MM/YYYY, YYYY-MM, a date such as 6/1/2003 or 2003-06-01, or Jun 2003. Mend it or "
            "remove it first."));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
}

// Values from a file: the month to value in is the file's newest unless
// chosen; the report and the price list are the command line's bytes.
TEST_F(BondsWindowTest, TheReportAndThePriceListAreTheCommandLines) {
    TBondsForm& window = OpenWith(kExampleBonds, kJune2021);
    EXPECT_EQ(window.AsOfMonth->currentText(), QStringLiteral("2021-11"));
    EXPECT_EQ(window.AsOfMonth->count(), 6);
    EXPECT_EQ(Cell(window, 0, TBondsForm::kValue), QStringLiteral("$109.00"));  // 4 x 27.25

    {
        ModalScript report({ChooseFile(Path("report.csv"))});
        Click(window, window.ReportButton);
    }
    EXPECT_TRUE(ReadFile(Path("report.csv")) ==
                CommandLine({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report",
                             MARROWICK_TEST_DATA_DIR "/sb202106.asc"}));

    window.AsOfMonth->setCurrentIndex(window.AsOfMonth->findText(QStringLiteral("2021-06")));
    EXPECT_EQ(Cell(window, 0, TBondsForm::kValue), QStringLiteral("$108.76"));
    form1_->ComboBox1->setEditText(QStringLiteral("1000"));
    EXPECT_EQ(Cell(window, 0, TBondsForm::kShares), QStringLiteral("1000"));
    QString asked;
    {
        // The report of before is replaced only once the user says so.
        ModalScript again({ChooseFile(Path("report.csv")), Answer(QMessageBox::Yes, asked)});
        Click(window, window.ReportButton);
        EXPECT_TRUE(again.AllStepsRun());
        EXPECT_EQ(asked, QStringLiteral("report.csv already exists. Do you want to replace it?"));
    }
    EXPECT_TRUE(ReadFile(Path("report.csv")) ==
                CommandLine({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "--as-of", "2021-06",
                             "--base-unit", "1000", MARROWICK_TEST_DATA_DIR "/sb202106.asc"}));

    {
        ModalScript list({ChooseFileOfType(Path("prices.csv"), QStringLiteral("GnuCash"))});
        Click(window, window.PriceListButton);
    }
    EXPECT_TRUE(ReadFile(Path("prices.csv")) ==
                CommandLine({"--bonds", MARROWICK_EXAMPLE_BONDS, "--format", "gnucash",
                             "--base-unit", "1000", MARROWICK_TEST_DATA_DIR "/sb202106.asc"}));

    Click(window, window.NoPayAtIssuePrice);
    ASSERT_TRUE(window.NoPayAtIssuePrice->isChecked());
    {
        ModalScript noPay({ChooseFileOfType(Path("prices.csv"), QStringLiteral("Quicken")),
                           Answer(QMessageBox::Yes, asked)});
        Click(window, window.PriceListButton);
    }
    EXPECT_TRUE(ReadFile(Path("prices.csv")) ==
                CommandLine({"--bonds", MARROWICK_EXAMPLE_BONDS, "--no-pay", "issue-price",
                             "--base-unit", "1000", MARROWICK_TEST_DATA_DIR "/sb202106.asc"}));
}

// A spreadsheet's file comes back as it went: its other columns, its
// separator, its line ends; a row that is no bond is loaded and marked.
TEST_F(BondsWindowTest, SavingKeepsEveryColumnOfTheFile) {
    const QByteArray file =
        "Owner;Series;Denomination;Issue Date;Notes\n"
        "Ann;EE;100;6/1/2003;in the safe\n"
        "Bob;EF;50;01/1999;\"a; b\"\n"
        "Cy;I;1.000;Jun 2003;\n";
    WriteFile(Path("bonds.csv"), file);
    TBondsForm& window = OpenWith(Path("bonds.csv"), kJune2021);
    ASSERT_EQ(window.Rows->rowCount(), 3);
    EXPECT_EQ(Cell(window, 1, TBondsForm::kNote),
              QStringLiteral("'EF' in Series is not a series: E, EE, I or S."));
    EXPECT_EQ(window.Rows->index(1, TBondsForm::kSeries).data(Qt::ToolTipRole).toString(),
              QStringLiteral("'EF' in Series is not a series: E, EE, I or S."));
    // As the command line's report of 11/2021 has them.
    EXPECT_EQ(Cell(window, 0, TBondsForm::kValue), QStringLiteral("$73.12"));
    EXPECT_EQ(Cell(window, 2, TBondsForm::kValue), QStringLiteral("$1,834.00"));
    EXPECT_EQ(window.Rows->index(2, TBondsForm::kValue).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    // The notes explained: under the table, and on each note.
    for (const char* code : {"NI:", "NE:", "P5:", "MA:"}) {
        EXPECT_TRUE(window.Legend->text().contains(QLatin1String(code))) << code;
    }

    // Mended in the window, and saved: only the mended field differs.
    Type(window, 1, TBondsForm::kSeries, QStringLiteral("EE"));
    EXPECT_EQ(Cell(window, 1, TBondsForm::kValue), QStringLiteral("$54.50"));
    Click(window, window.SaveButton);
    EXPECT_EQ(ReadFile(Path("bonds.csv")), QByteArray("Owner;Series;Denomination;Issue Date;Notes\n"
                                                      "Ann;EE;100;6/1/2003;in the safe\n"
                                                      "Bob;EE;50;01/1999;\"a; b\"\n"
                                                      "Cy;I;1.000;Jun 2003;\n"));
    // A bond added has the other columns empty.
    Click(window, window.AddButton);
    Click(window, window.SaveButton);
    const QByteArray saved = ReadFile(Path("bonds.csv"));
    EXPECT_TRUE(saved.endsWith(
        ";EE;100;" + QByteArray::fromStdString(Period::Current().Previous().SlashText()) + ";\n"))
        << saved.toStdString();
}

// A row made invalid loses its figures; the others keep theirs.
TEST_F(BondsWindowTest, AnEditRevaluesItsRowAlone) {
    TBondsForm& window = OpenWith(kExampleBonds, kJune2021);
    const QString second = Cell(window, 1, TBondsForm::kValue);
    ASSERT_FALSE(Cell(window, 0, TBondsForm::kValue).isEmpty());
    Type(window, 0, TBondsForm::kDenomination, QStringLiteral("110"));
    EXPECT_EQ(Cell(window, 0, TBondsForm::kValue), QString());
    EXPECT_EQ(Cell(window, 0, TBondsForm::kInterest), QString());
    EXPECT_TRUE(
        Cell(window, 0, TBondsForm::kNote).startsWith(QStringLiteral("'110' in Denomination")));
    EXPECT_EQ(Cell(window, 1, TBondsForm::kValue), second);
    EXPECT_TRUE(window.Totals->text().contains(QStringLiteral("a bond cannot be valued")) ||
                window.Totals->text().startsWith(QStringLiteral("Totals")));
}

// Open asks before it drops bonds typed and not saved; a report is never
// written over the bonds file; a name without extension is saved as .csv.
TEST_F(BondsWindowTest, NothingTypedOrKeptIsLostWithoutAQuestion) {
    TBondsForm& window = OpenWith(kExampleBonds, kJune2021);
    Click(window, window.AddButton);
    QString asked;
    {
        ModalScript open({Answer(QMessageBox::Cancel, asked)});
        Click(window, window.OpenButton);
        EXPECT_TRUE(open.AllStepsRun());
        EXPECT_EQ(asked, QStringLiteral("Save the changes to your bonds?"));
    }
    EXPECT_EQ(window.Rows->rowCount(), 11);
    {
        SeenBox box;
        ModalScript report({ChooseFile(Path("bonds.csv")), ReadBox(box)});
        Click(window, window.ReportButton);
        EXPECT_TRUE(box.text.contains(QStringLiteral("is the bonds file open in this window")))
            << box.text.toStdString();
    }
    EXPECT_EQ(ReadFile(Path("bonds.csv")), ReadFile(kExampleBonds));
    // Discarding them lets the next file open.
    {
        ModalScript discard({Answer(QMessageBox::Discard, asked), ChooseFile(Path("bonds.csv"))});
        Click(window, window.OpenButton);
        EXPECT_TRUE(discard.AllStepsRun());
    }
    EXPECT_EQ(window.Rows->rowCount(), 10);
}

// A new list saved under a name without an extension is saved as .csv, which
// Open lists; the name box's completions close with the dialog.
TEST_F(BondsWindowTest, ANewListIsSavedAsCsvAndTheDialogLeavesNothingOpen) {
    TBondsForm& window = Open();
    Click(window, window.AddButton);
    QPointer<QWidget> completions;
    {
        ModalScript save({[&](QWidget* modal) {
            // The name box's completions open, as they do while a name is
            // typed; then the dialog is accepted.
            auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            WriteFile(Path("mine-old.csv"), QByteArray("x"));
            name->setText(Path("mine"));
            ASSERT_NE(name->completer(), nullptr);
            name->completer()->complete();
            completions = name->completer()->popup();
            auto* buttons = modal->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
        }});
        Click(window, window.SaveButton);
        EXPECT_TRUE(save.AllStepsRun());
    }
    EXPECT_TRUE(QFileInfo::exists(Path("mine.csv")));
    EXPECT_FALSE(QFileInfo::exists(Path("mine")));
    EXPECT_TRUE(completions.isNull() || !completions->isVisible())
        << "the list of completions stayed open";
}

// A second values file adds its months to those loaded, and says which.
TEST_F(BondsWindowTest, ASecondValuesFileAddsItsMonths) {
    TBondsForm& window = OpenWith(kExampleBonds, kJune2021);
    EXPECT_EQ(window.MonthsLoaded->text(), QStringLiteral("Loaded: 06/2021 to 11/2021"));
    QByteArray december;
    for (const QByteArray& line : ReadFile(kJune2021).split('\n')) {
        if (!line.startsWith("N202106") && !line.startsWith("I202106")) continue;
        december += line.left(1) + "202012" + line.mid(7) + "\n";
    }
    WriteFile(Path("december.asc"), december);
    {
        ModalScript load({ChooseFile(Path("december.asc"))});
        Click(window, window.ValuesButton);
    }
    EXPECT_EQ(window.MonthsLoaded->text(), QStringLiteral("Loaded: 12/2020, 06/2021 to 11/2021"));
    EXPECT_EQ(window.AsOfMonth->count(), 7);
    window.AsOfMonth->setCurrentIndex(window.AsOfMonth->findText(QStringLiteral("2021-06")));
    // EE of 01/1999 at the same value in both months: no interest this year.
    EXPECT_EQ(Cell(window, 0, TBondsForm::kYtdInterest), QStringLiteral("$0.00"));
}

#ifndef _WIN32
// A FIFO without a writer would hold the window until one came.
TEST_F(BondsWindowTest, AFileThatIsNoRegularFileIsRefused) {
    TBondsForm& window = Open();
    const QString fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    SeenBox box;
    ModalScript open({ChooseFile(fifo), ReadBox(box)});
    Click(window, window.OpenButton);
    EXPECT_TRUE(open.AllStepsRun());
    EXPECT_TRUE(
        box.text.endsWith(QStringLiteral("is not a file that can be read as a bonds file.")))
        << box.text.toStdString();
}
#endif

// Save as PDF: the page of the month shown, every bond's serial number and
// the total in its text.
TEST_F(BondsWindowTest, SavesTheReportAsAPdf) {
    TBondsForm& window = OpenWith(kExampleBonds, kJune2021);
    window.AsOfMonth->setCurrentIndex(window.AsOfMonth->findText(QStringLiteral("2021-06")));
    {
        ModalScript save({ChooseFile(Path("report"))});
        Click(window, window.PdfButton);
        EXPECT_TRUE(save.AllStepsRun());
    }
    const QByteArray pdf = ReadFile(Path("report.pdf"));
    ASSERT_TRUE(pdf.startsWith("%PDF-")) << "no PDF saved";
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
#ifndef _WIN32
    if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext here";
    const std::filesystem::path text = dir_ / "report.txt";
    ASSERT_EQ(
        RunProgram("pdftotext", {"-layout", Path("report.pdf").toStdString(), text.string()}, {}),
        0);
    const std::string words = marrowick::test::ReadFile(text);
    for (const char* serial :
         {"C123456789EE", "C123456790EE", "Q987654321I", "M1234567E", "F12345678S", "L5555555EE"}) {
        EXPECT_NE(words.find(serial), std::string::npos) << serial;
    }
    // The total Value of 06/2021, as the command line's report has it.
    EXPECT_NE(words.find("$4,363.14"), std::string::npos) << words;
    EXPECT_NE(words.find("Savings bonds valued in 06/2021"), std::string::npos);
    EXPECT_NE(words.find("have stopped earning"), std::string::npos);
#endif
}

// The tax year from the values loaded: its file is the command line's.
TEST_F(BondsWindowTest, TheTaxYearIsTheCommandLines) {
    WriteFile(Path("bonds.csv"),
              QByteArray("Series,Denomination,Issue Date,Serial Number,Redeemed\n"
                         "EE,100,01/1999,C1,06/2020\nE,25,05/1951,M2,\n"));
    TBondsForm& window = OpenWith(Path("bonds.csv"));
    for (const char* file : {"/sb201912.asc", "/sb202006.asc", "/sb202012.asc"}) {
        const QString copy = Path(file + 1);
        WriteFile(copy, ReadFile(QStringLiteral(MARROWICK_TEST_DATA_DIR) + QLatin1String(file)));
        ModalScript load({ChooseFile(copy)});
        Click(window, window.ValuesButton);
        ASSERT_TRUE(load.AllStepsRun());
    }
    {
        ModalScript tax({[&](QWidget* modal) {
                             auto* dialog = qobject_cast<TTaxYearDialog*>(modal);
                             ASSERT_NE(dialog, nullptr);
                             dialog->Year->setValue(2019);
                             // 12/2018 is not loaded: said, and nothing can be saved.
                             EXPECT_TRUE(
                                 dialog->Missing->text().contains(QStringLiteral("12/2018")));
                             EXPECT_FALSE(dialog->SaveButton->isEnabled());
                             dialog->Year->setValue(2020);
                             ASSERT_TRUE(dialog->SaveButton->isEnabled());
                             // The Save dialog that opens is the script's next step.
                             QTest::mouseClick(dialog->SaveButton, Qt::LeftButton);
                             dialog->reject();
                         },
                         ChooseFile(Path("tax.csv"))});
        Click(window, window.TaxYearButton);
        EXPECT_TRUE(tax.AllStepsRun());
    }
    EXPECT_TRUE(ReadFile(Path("tax.csv")) ==
                CommandLine({"--bonds", Path("bonds.csv").toStdString(), "--tax-year", "2020",
                             Path("sb201912.asc").toStdString(), Path("sb202006.asc").toStdString(),
                             Path("sb202012.asc").toStdString()}));
}

// Plan…: the plan of the month shown, sortable, its milestones of the next
// twelve months marked; its file is the command line's.
TEST_F(BondsWindowTest, ThePlanIsTheCommandLines) {
    WriteFile(Path("bonds.csv"), QByteArray("Series,Denomination,Issue Date\n"
                                            "I,100,01/2010\nI,100,07/2016\nI,100,07/2010\n"));
    TBondsForm& window = OpenWith(Path("bonds.csv"));
    for (const char* file : {"/sb201912.asc", "/sb202006.asc", "/sb202012.asc", "/sb202106.asc"}) {
        const QString copy = Path(file + 1);
        WriteFile(copy, ReadFile(QStringLiteral(MARROWICK_TEST_DATA_DIR) + QLatin1String(file)));
        ModalScript load({ChooseFile(copy)});
        Click(window, window.ValuesButton);
        ASSERT_TRUE(load.AllStepsRun());
    }
    window.AsOfMonth->setCurrentIndex(window.AsOfMonth->findText(QStringLiteral("2021-05")));
    {
        ModalScript plan({[&](QWidget* modal) {
                              auto* dialog = qobject_cast<TPlanDialog*>(modal);
                              ASSERT_NE(dialog, nullptr);
                              // The I bond of 07/2016 passes its five years in 07/2021.
                              EXPECT_FALSE(dialog->MilestoneSoon(0));
                              EXPECT_TRUE(dialog->MilestoneSoon(1));
                              // Sorted by the growth of twelve months, lowest first (1.60,
                              // 1.64, 1.73): of the two 2010 bonds, July's, of the lower
                              // fixed rate, before January's.
                              const int growth = 13;
                              dialog->Rows->sortByColumn(growth, Qt::AscendingOrder);
                              const auto issue = [&](int row) {
                                  return dialog->Sorted->index(row, 4).data().toString();
                              };
                              EXPECT_EQ(issue(0), QStringLiteral("07/2016"));
                              EXPECT_EQ(issue(1), QStringLiteral("07/2010"));
                              EXPECT_EQ(issue(2), QStringLiteral("01/2010"));
                              QTest::mouseClick(dialog->SaveButton, Qt::LeftButton);
                              dialog->reject();
                          },
                          ChooseFile(Path("plan.csv"))});
        Click(window, window.PlanButton);
        EXPECT_TRUE(plan.AllStepsRun());
    }
    EXPECT_TRUE(
        ReadFile(Path("plan.csv")) ==
        CommandLine({"--bonds", Path("bonds.csv").toStdString(), "--plan", "--as-of", "2021-05",
                     Path("sb201912.asc").toStdString(), Path("sb202006.asc").toStdString(),
                     Path("sb202012.asc").toStdString(), Path("sb202106.asc").toStdString()}));
}

// A cancelled dialog changes nothing and writes nothing.
TEST_F(BondsWindowTest, ACancelledDialogChangesNothing) {
    TBondsForm& window = OpenWith(kExampleBonds, kJune2021);
    for (QPushButton* button :
         {window.OpenButton, window.ValuesButton, window.ReportButton, window.PriceListButton}) {
        SCOPED_TRACE(button->text().toStdString());
        ModalScript cancel({CancelDialog()});
        Click(window, button);
        EXPECT_EQ(cancel.Seen(), std::vector<QString>({kFileDialog}));
        EXPECT_EQ(window.Rows->rowCount(), 10);
        EXPECT_EQ(window.AsOfMonth->count(), 6);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              2);  // the bonds file and the values alone
}

// Closing with unsaved changes asks: Cancel keeps the window, Save writes
// the bonds file as the command line reads it, Discard forgets them.
TEST_F(BondsWindowTest, ClosingWithUnsavedChangesAsksWhetherToSaveThem) {
    WriteFile(Path("bonds.csv"), ReadFile(kExampleBonds));
    TBondsForm& window = OpenWith(Path("bonds.csv"));
    Click(window, window.AddButton);
    QString asked;
    {
        ModalScript cancel({Answer(QMessageBox::Cancel, asked)});
        window.close();
        EXPECT_EQ(asked, QStringLiteral("Save the changes to your bonds?"));
        EXPECT_TRUE(window.isVisible());
    }
    {
        ModalScript discard({Answer(QMessageBox::Discard, asked)});
        window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(ReadFile(Path("bonds.csv")), ReadFile(kExampleBonds));
    }
    QTest::mouseClick(form1_->Button3, Qt::LeftButton);
    EXPECT_EQ(window.Rows->rowCount(), 10);  // what the file holds
    Click(window, window.AddButton);
    {
        ModalScript save({Answer(QMessageBox::Save, asked)});
        window.close();
        EXPECT_FALSE(window.isVisible());
    }
    const QByteArray saved = ReadFile(Path("bonds.csv"));
    EXPECT_EQ(saved.count('\n'), 12);  // the header, ten bonds and the new one
    // The command line reads it.
    EXPECT_FALSE(CommandLine({"--bonds", std::string(Path("bonds.csv").toStdString()), "--report",
                              MARROWICK_TEST_DATA_DIR "/sb202106.asc"})
                     .isEmpty());
}

// From the keyboard alone: the tab order, the mnemonics and the shortcuts.
TEST_F(BondsWindowTest, WorksFromTheKeyboardAlone) {
    TBondsForm& window = Open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.OpenButton->setFocus();
    const std::vector<QWidget*> order = {
        window.SaveButton,    window.AddButton,       window.RemoveButton,
        window.AsOfMonth,     window.ValuesButton,    window.DownloadButton,
        window.BondsTable,    window.ReportButton,    window.PrintButton,
        window.PdfButton,     window.PriceListButton, window.NoPayAtIssuePrice,
        window.TaxYearButton, window.PlanButton};
    for (QWidget* next : order) {
        // The month's list waits for values.
        if (!next->isEnabled()) continue;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << next->metaObject()->className() << " wanted, "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing")
            << " "
            << (qobject_cast<QAbstractButton*>(QApplication::focusWidget())
                    ? qobject_cast<QAbstractButton*>(QApplication::focusWidget())
                          ->text()
                          .toStdString()
                    : std::string());
    }
    const std::pair<QKeySequence, QString> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), QStringLiteral("open")},
        {QKeySequence(Qt::ALT | Qt::Key_O), QStringLiteral("open")},
        {QKeySequence(Qt::ALT | Qt::Key_V), QStringLiteral("values")},
        {QKeySequence(Qt::ALT | Qt::Key_R), QStringLiteral("report")},
        {QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("print")},
    };
    window.activateWindow();
    for (const auto& [key, what] : keys) {
        SCOPED_TRACE(what.toStdString());
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Where the focus is once a dialog has closed.
        window.BondsTable->setFocus();
        // A mnemonic clicks its button as a click that is seen: a moment later.
        if (what == QStringLiteral("report") || what == QStringLiteral("print")) {
            // Without values the report is refused first.
            SeenBox box;
            ModalScript refused({ReadBox(box)});
            QTest::keySequence(&window, key);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !refused.Seen().empty(); }));
            EXPECT_TRUE(box.text.startsWith(QStringLiteral("Load the values first")));
            continue;
        }
        ModalScript cancel({CancelDialog()});
        QTest::keySequence(&window, key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cancel.Seen().empty(); }));
        EXPECT_EQ(cancel.Seen(), std::vector<QString>({kFileDialog}));
    }
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keySequence(&window, QKeySequence(Qt::ALT | Qt::Key_A));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Rows->rowCount() == 1; }));
    // Space on a focused button clicks it, and so does Enter.
    window.RemoveButton->setFocus();
    window.BondsTable->setCurrentIndex(window.Rows->index(0, 0));
    window.RemoveButton->setFocus();
    QTest::keyClick(window.RemoveButton, Qt::Key_Return);
    EXPECT_EQ(window.Rows->rowCount(), 0);
}

#ifdef MARROWICK_HAS_FETCH
// Tax year…'s download adds the months the year needs; its file is the
// command line's from the same server.
TEST_F(BondsWindowTest, TheTaxYearDownloadsTheMonthsItNeeds) {
    LocalApiServer server;
    server.SetMonths(18);  // 2021-12 to 2023-05
    qputenv("MARROWICK_API_BASE", QByteArray::fromStdString(server.ApiBase()));
    WriteFile(Path("bonds.csv"),
              QByteArray("Series,Denomination,Issue Date,Serial Number,Redeemed\n"
                         "EE,100,01/1999,C1,06/2022\nEE,50,03/1992,L3,\n"));
    TBondsForm& window = OpenWith(Path("bonds.csv"));
    {
        ModalScript download({LetRun()});
        Click(window, window.DownloadButton);
    }
    {
        ModalScript tax({[&](QWidget* modal) {
                             auto* dialog = qobject_cast<TTaxYearDialog*>(modal);
                             ASSERT_NE(dialog, nullptr);
                             dialog->Year->setValue(2022);
                             ASSERT_FALSE(dialog->SaveButton->isEnabled());
                             ASSERT_TRUE(dialog->DownloadButton->isVisible());
                             QTest::mouseClick(dialog->DownloadButton, Qt::LeftButton);
                             EXPECT_TRUE(dialog->SaveButton->isEnabled())
                                 << dialog->Missing->text().toStdString();
                             QTest::mouseClick(dialog->SaveButton, Qt::LeftButton);
                             dialog->reject();
                         },
                         LetRun(), LetRun(), LetRun(), ChooseFile(Path("tax.csv"))});
        Click(window, window.TaxYearButton);
        EXPECT_TRUE(tax.AllStepsRun());
    }
    EXPECT_TRUE(ReadFile(Path("tax.csv")) ==
                CommandLine({"--bonds", Path("bonds.csv").toStdString(), "--tax-year", "2022",
                             "--api-base", server.ApiBase(), "--fetch"}));
    qunsetenv("MARROWICK_API_BASE");
}

// Values downloaded: the newest month and the December before it, through
// the download part with its progress; the report is the command line's.
TEST_F(BondsWindowTest, DownloadsTheNewestMonthAndTheDecemberBefore) {
    LocalApiServer server;
    server.SetMonths(8);  // 2022-10 to 2023-05
    qputenv("MARROWICK_API_BASE", QByteArray::fromStdString(server.ApiBase()));
    TBondsForm& window = OpenWith(kExampleBonds);
    {
        ModalScript download({LetRun()});
        Click(window, window.DownloadButton);
        EXPECT_EQ(download.Seen(), std::vector<QString>({kProgress}));
    }
    EXPECT_EQ(window.AsOfMonth->currentText(), QStringLiteral("2023-05"));
    EXPECT_EQ(window.AsOfMonth->count(), 2);
    EXPECT_FALSE(window.Totals->text().contains(QStringLiteral("unknown")));
    {
        ModalScript report({ChooseFile(Path("report.csv"))});
        Click(window, window.ReportButton);
    }
    EXPECT_TRUE(ReadFile(Path("report.csv")) ==
                CommandLine({"--bonds", MARROWICK_EXAMPLE_BONDS, "--report", "--api-base",
                             server.ApiBase(), "--fetch", "latest"}));
    qunsetenv("MARROWICK_API_BASE");
}
#endif

}  // namespace
}  // namespace marrowick::test
