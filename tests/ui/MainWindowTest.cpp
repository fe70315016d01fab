// The main window: its controls, dialogs, conversion and failure box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "conversion/ConvertValueFile.h"
#include "tests/ui/ModalScript.h"
#include "tests/ui/WindowFixture.h"

namespace marrowick::test {
// Drives the main window with simulated mouse and key events and checks what a user would meet:
// layout, fonts, focus, the two file dialogs, the written price list and the failure box. A click
// on Button1 runs its dialogs and the conversion before it returns, so a test must build its
// ModalScript before it clicks. The script answers the windows in the order of its steps and
// records their class names. Afterwards the checks compare that record, the files in the test's
// folder and what files_ noted during the click.
extern QString homeDirectory;

namespace {

const QColor kBlue{0, 0, 255};
// Class names as Qt's meta-object reports them. ModalScript records one for each window it acts
// on, so a single comparison with Seen() checks the kind, number and order of the windows.
const QString kFileDialog = QStringLiteral("QFileDialog");
const QString kMessageBox = QStringLiteral("QMessageBox");

// The path is a macro set by the build. An empty result marks the test as failed but lets it run
// on, because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
QByteArray ExampleValues() {
    const QByteArray bytes = ReadFile(QStringLiteral(MARROWICK_EXAMPLE_VALUE_FILE));
    EXPECT_FALSE(bytes.isEmpty());
    return bytes;
}

using MainWindowTest = WindowTest;

// Positions must match exactly with or without real fonts. Sizes are exact for the box and the
// button, while a label may differ by 3 pixels: Label1, designed 163 wide, passes from 160 to 166.
TEST_F(MainWindowTest, ControlsLieAndReadAsDesigned) {
    struct Row {
        const char* name;
        QWidget* control;
        QRect designed;
        QString text;
    };
    const std::vector<Row> rows = {
        {"ComboBox1", form1_->ComboBox1, {8, 8, 49, 21}, QStringLiteral("100")},
        {"Label1",
         form1_->Label1,
         {64, 16, 163, 13},
         QStringLiteral("Choose a base dollar unit of bonds")},
        {"Label3",
         form1_->Label3,
         {8, 40, 265, 13},
         QStringLiteral("Download the ascii file of values from treasurydirect.gov")},
        {"Button1", form1_->Button1, {8, 64, 113, 25}, QStringLiteral("Open, Convert, Save")},
        {"Label5", form1_->Label5, {136, 72, 52, 13}, QStringLiteral("Get a drink")},
        {"Label2",
         form1_->Label2,
         {8, 96, 197, 13},
         QStringLiteral("Enter YOUR savings bond info in quicken")},
        {"Label4",
         form1_->Label4,
         {8, 120, 259, 13},
         QStringLiteral("Import the current vlaues into your accounting software")},
    };
    EXPECT_EQ(form1_->windowTitle(), QStringLiteral("Marrowick"));
    // A row below for Button3 only where its text does not fit the free
    // space: never in the design's font, always with the box-shaped glyphs
    // of a platform without fonts.
    if (MeasuresRealText()) {
        EXPECT_EQ(form1_->size(), QSize(293, 145));
    } else {
        // The second height leaves 178 - 145 = 33 pixels more below; the width is the same in
        // both.
        EXPECT_TRUE(form1_->size() == QSize(293, 145) || form1_->size() == QSize(293, 178));
    }

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect actual = row.control->geometry();
        EXPECT_EQ(actual.topLeft(), row.designed.topLeft());
        // The cast gives null for the combo box and the button, which then take the exact size
        // check in the else branch.
        if (auto* label = qobject_cast<QLabel*>(row.control)) {
            EXPECT_EQ(label->text(), row.text);
            // Widths measured with substitute glyphs say nothing about the design, so there a
            // label is checked for position and text alone.
            if (!MeasuresRealText()) continue;
            // Labels size themselves to their text, which must stay whole.
            EXPECT_NEAR(actual.width(), row.designed.width(), 3);
            EXPECT_NEAR(actual.height(), row.designed.height(), 3);
            // The tolerance alone would let a label cut off its last pixels. This line demands
            // that the measured text fits the actual width, and the next that the right edge stays
            // inside the window, as with Label3: 8 + 265 = 273 of 293.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(row.text), actual.width());
            EXPECT_LE(actual.x() + actual.width(), form1_->width());
        } else {
            EXPECT_EQ(actual.size(), row.designed.size());
        }
    }
    // The loop compares the text of labels only, so the box and the button are checked here.
    EXPECT_EQ(form1_->ComboBox1->currentText(), QStringLiteral("100"));
    EXPECT_EQ(form1_->Button1->text(), QStringLiteral("Open, Convert, Save"));
}

TEST_F(MainWindowTest, FontsColoursAndPointersFollowTheDesign) {
    struct Row {
        const char* name;
        QWidget* control;
        bool underlined;
        // The palette role that the control draws its text with: Text for the editable box,
        // ButtonText for the button and WindowText for the labels. Reading another role would
        // compare a colour that is not on the screen.
        QPalette::ColorRole textRole;
        QColor colour;
        Qt::CursorShape cursor;
    };
    // Taken from the application's palette and not written as a constant, so the expectation holds
    // under whatever colours the desktop sets.
    const QColor standardButtonText = QApplication::palette().color(QPalette::ButtonText);
    const std::vector<Row> rows = {
        {"ComboBox1", form1_->ComboBox1, false, QPalette::Text, kBlue, Qt::ArrowCursor},
        {"Label1", form1_->Label1, true, QPalette::WindowText, kBlue, Qt::PointingHandCursor},
        {"Label3", form1_->Label3, true, QPalette::WindowText, kBlue, Qt::PointingHandCursor},
        {"Button1", form1_->Button1, false, QPalette::ButtonText, standardButtonText,
         Qt::ArrowCursor},
        {"Label5", form1_->Label5, false, QPalette::WindowText, Qt::black, Qt::ArrowCursor},
        {"Label2", form1_->Label2, true, QPalette::WindowText, kBlue, Qt::PointingHandCursor},
        {"Label4", form1_->Label4, true, QPalette::WindowText, kBlue, Qt::PointingHandCursor},
    };
    // The window's background must equal the button colour, and the labels, which fill their own
    // background, must use it too, or they would stand out as patches.
    const QColor buttonFace = form1_->palette().color(QPalette::Button);
    EXPECT_EQ(form1_->palette().color(QPalette::Window), buttonFace);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QFont font = row.control->font();
        // pixelSize() is -1 for a font set in points, so this also pins the unit: the text keeps
        // its 11 pixels whatever the screen's resolution.
        EXPECT_EQ(font.pixelSize(), 11);
        EXPECT_EQ(font.weight(), QFont::Normal);
        EXPECT_FALSE(font.italic());
        EXPECT_EQ(font.underline(), row.underlined);
#ifndef _WIN32
        // The face that matches the design's metrics; installed by the set-up.
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("FreeSans"));
#endif
        EXPECT_EQ(row.control->palette().color(row.textRole), row.colour);
        EXPECT_EQ(row.control->cursor().shape(), row.cursor);
        if (qobject_cast<QLabel*>(row.control)) {
            EXPECT_EQ(row.control->focusPolicy(), Qt::NoFocus);
            EXPECT_TRUE(row.control->autoFillBackground());
            EXPECT_EQ(row.control->palette().color(QPalette::Window), buttonFace);
        }
    }
}

TEST_F(MainWindowTest, StartsWithTheBoxFocusedAndItsSevenItems) {
    QComboBox* box = form1_->ComboBox1;
    EXPECT_TRUE(box->hasFocus());
    EXPECT_FALSE(form2_->isVisible());
    EXPECT_TRUE(box->isEditable());
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    EXPECT_EQ(items, QStringList({"1", "10", "25", "50", "100", "500", "1000"}));
    // Eight rows are allowed for seven items, so the open list needs no scrolling.
    EXPECT_EQ(box->maxVisibleItems(), 8);
    EXPECT_FALSE(form1_->Button1->isDefault());
    // Qt turns autoDefault on for a push button inside a QDialog unless told otherwise. Either
    // property could make Enter in the box press the button, so both must be off.
    EXPECT_FALSE(form1_->Button1->autoDefault());
}

TEST_F(MainWindowTest, KeyboardReachesTheBoxAndTheButtonsOnly) {
    // The one step is meant for the Space press at the end. A window opened earlier would use it
    // up and appear in Seen(), which must still be empty half-way.
    ModalScript script({CancelDialog()});
    QComboBox* box = form1_->ComboBox1;

    // Typed text is kept as typed: no completion from the list, no new item.
    box->lineEdit()->selectAll();
    // "5" also begins the items "50" and "500", so completion would lengthen it. Return on an
    // editable box can add the text as an eighth item, hence the count of 7 below.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("5"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->currentText(), QStringLiteral("5"));
    EXPECT_EQ(box->count(), 7);
    // The script records a window through a queued call, so pending events must run before an
    // empty record means anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.Seen().empty()) << "Enter in the box pressed the button";

    // The key goes to whatever has the focus, so each Tab starts where the last one ended. Four
    // presses lead from the box over the three buttons back to the box, which leaves no place for
    // a label in the chain.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(form1_->Button1->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(form1_->Button2->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(form1_->Button3->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(box->hasFocus());

    form1_->Button1->setFocus();
    QTest::keyClick(form1_->Button1, Qt::Key_Space);
    EXPECT_EQ(script.Seen(), std::vector<QString>({kFileDialog}));
}

// Return and the keypad's Enter click the focused button as Space does. In
// the box they only end the typing: the window has no default button.
TEST_F(MainWindowTest, EnterClicksTheFocusedButtonButNotFromTheBox) {
    struct Row {
        const char* name;
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool clicks;
    };
    const std::vector<Row> rows = {
        {"ReturnOnTheButton", form1_->Button1, Qt::Key_Return, Qt::NoModifier, true},
        {"KeypadEnterOnTheButton", form1_->Button1, Qt::Key_Enter, Qt::KeypadModifier, true},
        {"SpaceOnTheButton", form1_->Button1, Qt::Key_Space, Qt::NoModifier, true},
        {"ReturnInTheBox", form1_->ComboBox1, Qt::Key_Return, Qt::NoModifier, false},
        {"KeypadEnterInTheBox", form1_->ComboBox1, Qt::Key_Enter, Qt::KeypadModifier, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The offscreen platform leaves a closed dialog the active window.
        form1_->activateWindow();
        // A widget reports hasFocus() only while its window is the active one, so the focus check
        // below would fail if this did not wait for the activation.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form1_.get(); }));
        row.focus->setFocus();
        ASSERT_TRUE(row.focus->hasFocus());
        // The rows that expect no window get a cancel step too: a wrong click then appears as an
        // entry in Seen() and fails the comparison.
        ModalScript script({CancelDialog()});
        // As the user presses it: through the window system, to the focus.
        QTest::keyClick(form1_->windowHandle(), row.key, row.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(script.Seen(),
                  row.clicks ? std::vector<QString>({kFileDialog}) : std::vector<QString>());
    }
    // The rows that click stop at the cancelled Open dialog, so no file may have been opened
    // through files_.
    EXPECT_EQ(files_.opens, 0);
}

TEST_F(MainWindowTest, ResizingMovesNoControl) {
    // findChildren() returns the children in a stable order while none is added or removed, so the
    // two lists can be compared place by place.
    std::vector<QRect> before;
    for (QWidget* child : form1_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        before.push_back(child->geometry());
    }
    // Far larger than the starting size in both directions, so a control that were anchored,
    // centred or stretched would show a changed rectangle.
    form1_->resize(700, 500);
    QCoreApplication::processEvents();
    std::vector<QRect> after;
    for (QWidget* child : form1_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        after.push_back(child->geometry());
    }
    EXPECT_EQ(before, after);
}

TEST_F(MainWindowTest, CancellingTheOpenDialogEndsTheClick) {
    ModalScript script({CancelDialog()});
    QTest::mouseClick(form1_->Button1, Qt::LeftButton);
    // A single name shows that the Save dialog was not opened after the cancelled Open dialog.
    EXPECT_EQ(script.Seen(), std::vector<QString>({kFileDialog}));
    EXPECT_EQ(files_.opens, 0);
    EXPECT_TRUE(QDir(Folder()).isEmpty());
}

TEST_F(MainWindowTest, CancellingTheSaveDialogTouchesNoFile) {
    const QByteArray values = ExampleValues();
    WriteFile(Path("values.asc"), values);
    ModalScript script({ChooseFile(Path("values.asc")), CancelDialog()});
    QTest::mouseClick(form1_->Button1, Qt::LeftButton);
    EXPECT_EQ(script.Seen(), std::vector<QString>({kFileDialog, kFileDialog}));
    // The input has been chosen by now, yet it may not be opened until the Save dialog has
    // delivered a name too. The test's own WriteFile does not count in files_.opens.
    EXPECT_EQ(files_.opens, 0);
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList({"values.asc"}));
    EXPECT_EQ(ReadFile(Path("values.asc")), values);
}

TEST_F(MainWindowTest, BothFilesChosenConvertWithTheBoxText) {
    WriteFile(Path("values.asc"), ExampleValues());
    WriteFile(Path("prices.txt"), "an older price list, replaced without a question");
    form1_->ComboBox1->setEditText(QStringLiteral("25"));

    ModalScript script({ChooseFile(Path("values.asc")), ChooseFile(Path("prices.txt"))});
    QTest::mouseClick(form1_->Button1, Qt::LeftButton);

    // A question about replacing prices.txt would be a third window and fail this comparison.
    EXPECT_EQ(script.Seen(), std::vector<QString>({kFileDialog, kFileDialog}));
    const QByteArray prices = ReadFile(Path("prices.txt"));
    // First value 011062 of the 1980 series E row: 11062 / 25 / 25.
    EXPECT_TRUE(prices.startsWith("198001E, 17.699200, 06/2021\r\n")) << prices.left(80).data();
    // The same input and base unit go straight to the converter, and the whole outputs are
    // compared, so the window must neither change the text of the box nor the bytes written.
    // encodeName() turns a QString into the 8-bit form of file names on the platform.
    ConvertValueFile(QFile::encodeName(Path("values.asc")).toStdString(),
                     QFile::encodeName(Path("reference.txt")).toStdString(), "25");
    EXPECT_EQ(prices, ReadFile(Path("reference.txt")));

    EXPECT_EQ(files_.cursorDuringRun, Qt::WaitCursor);
    // A null result means that the stack of override cursors is empty, so the wait cursor was
    // taken back after the run.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form1_->ComboBox1->currentText(), QStringLiteral("25"));
}

TEST_F(MainWindowTest, DialogsShowTheLastPathTheyDelivered) {
    WriteFile(Path("values.asc"), ExampleValues());
    {
        // The block ends this script before the second one starts. With both event filters
        // installed, each would act on the same dialogs.
        ModalScript first({ChooseFile(Path("values.asc")), ChooseFile(Path("prices.txt"))});
        QTest::mouseClick(form1_->Button1, Qt::LeftButton);
        ASSERT_TRUE(first.AllStepsRun());
    }

    QStringList shownByOpen;
    QStringList shownBySave;
    // Wraps a step so that the dialog's selection is read first, since the step itself replaces
    // the name. The lists are filled by reference and must outlive the script, so they are
    // declared before it.
    const auto note = [](QStringList& shown, ModalScript::Step then) {
        return [&shown, then](QWidget* modal) {
            shown = qobject_cast<QFileDialog*>(modal)->selectedFiles();
            then(modal);
        };
    };
    ModalScript second(
        {note(shownByOpen, ChooseFile(Path("values.asc"))), note(shownBySave, CancelDialog())});
    QTest::mouseClick(form1_->Button1, Qt::LeftButton);
    EXPECT_TRUE(second.AllStepsRun());
    EXPECT_EQ(shownByOpen, QStringList({Path("values.asc")}));
    // Each dialog keeps its own path: the Save dialog shows its earlier file, not the one just
    // picked in the Open dialog.
    EXPECT_EQ(shownBySave, QStringList({Path("prices.txt")}));
}

// The Save dialog's file types name the programs, Quicken's first and chosen
// at the start, each of every file, so that a typed name gets no extension.
// The type delivered decides the lines and is shown again at the next click;
// a cancelled choice is not kept.
TEST_F(MainWindowTest, TheSaveDialogsFileTypeChoosesTheProgramsLines) {
    WriteFile(Path("values.asc"), ExampleValues());
    QStringList types;
    QString shownType;
    // Reads the type list and the selected type as the dialog opens, before the wrapped step
    // changes the selection.
    const auto note = [&](ModalScript::Step then) {
        return [&, then](QWidget* modal) {
            const auto* dialog = qobject_cast<QFileDialog*>(modal);
            types = dialog->nameFilters();
            shownType = dialog->selectedNameFilter();
            then(modal);
        };
    };
    // Converts directly with the given program's format, for comparison with the file from the
    // window. The unit is "100" because this test leaves the box at its starting text. Each call
    // overwrites the one file "reference", which therefore turns up in the folder listing below.
    const auto reference = [&](PriceProgram program) {
        PriceListFormat format;
        format.program = program;
        ConvertValueFile(QFile::encodeName(Path("values.asc")).toStdString(),
                         QFile::encodeName(Path("reference")).toStdString(), "100",
                         HostFileSystem(), MessageEncoding::SystemCodePage, format);
        return ReadFile(Path("reference"));
    };
    // Quicken comes last although it is first in the dialog, so it has to be chosen back from
    // another type, and the cancelled click further down starts from index 0.
    const struct {
        PriceProgram program;
        const char* type;
        const char* file;
    } rows[] = {
        {PriceProgram::GnuCash, "GnuCash price import", "GnuCash"},
        {PriceProgram::Hledger, "hledger prices", "hledger"},
        {PriceProgram::Ledger, "Ledger price database", "Ledger"},
        {PriceProgram::Beancount, "Beancount prices", "Beancount"},
        {PriceProgram::Moneydance, "Moneydance price history", "Moneydance"},
        {PriceProgram::Quicken, "Quicken price list", "Quicken"},
    };
    // The type the next dialog must show when it opens. The first row expects Quicken's and
    // delivers GnuCash's; the second row must then open with "GnuCash price import (CSV) (*)".
    QString previous = QStringLiteral("Quicken price list (*)");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        ModalScript script({ChooseFile(Path("values.asc")),
                            note(ChooseFileOfType(Path(row.file), QString::fromLatin1(row.type)))});
        QTest::mouseClick(form1_->Button1, Qt::LeftButton);
        ASSERT_TRUE(script.AllStepsRun());
        EXPECT_EQ(shownType, previous);
        previous = form1_->SaveDialog1->selectedNameFilter();
        EXPECT_TRUE(previous.startsWith(QString::fromLatin1(row.type)));
        EXPECT_EQ(ReadFile(Path(row.file)), reference(row.program));
    }
    EXPECT_EQ(types, QStringList({"Quicken price list (*)", "GnuCash price import (CSV) (*)",
                                  "hledger prices (journal) (*)", "Ledger price database (*)",
                                  "Beancount prices (*)", "Moneydance price history (CSV) (*)"}));
    // The value 11062 with base unit 100 gives 11062 / 25 / 100 = 4.4248, written with six
    // decimals. The month 06/2021 becomes its first day, and the lines end in a bare line feed,
    // unlike Quicken's.
    EXPECT_TRUE(ReadFile(Path("GnuCash"))
                    .startsWith("Date,From Namespace,From Symbol,Amount,Currency To\n"
                                "2021-06-01,SAVINGSBOND,198001E,4.424800,USD\n"));
    // No extension was put to a typed name.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase),
              QStringList({"Beancount", "GnuCash", "hledger", "Ledger", "Moneydance", "Quicken",
                           "reference", "values.asc"}));

    // Choose GnuCash's type, then cancel: Quicken's is shown again.
    {
        ModalScript cancelled({ChooseFile(Path("values.asc")), [](QWidget* modal) {
                                   auto* list = modal->findChild<QComboBox*>(
                                       QStringLiteral("fileTypeCombo"));
                                   // A failed ASSERT leaves only this step. The script then
                                   // reports the open dialog and rejects it, so the click still
                                   // returns.
                                   ASSERT_NE(list, nullptr);
                                   QTest::keyClick(list, Qt::Key_Down);
                                   // Makes sure the key really moved the selection; otherwise the
                                   // check after the next click would pass without a changed type
                                   // to forget.
                                   ASSERT_EQ(list->currentIndex(), 1);
                                   CancelDialog()(modal);
                               }});
        QTest::mouseClick(form1_->Button1, Qt::LeftButton);
        ASSERT_TRUE(cancelled.AllStepsRun());
    }
    ModalScript again({ChooseFile(Path("values.asc")), note(CancelDialog())});
    QTest::mouseClick(form1_->Button1, Qt::LeftButton);
    ASSERT_TRUE(again.AllStepsRun());
    EXPECT_EQ(shownType, QStringLiteral("Quicken price list (*)"));
}

// One failing click: what is set up before it and the complete text of the box. Without
// inputExists the chosen input is never written; with sameFileTwice the Save dialog is given the
// input's own path.
struct FailureCase {
    const char* name;
    const char* baseUnit;
    bool inputExists;
    bool sameFileTwice;
    const char* shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

// WindowTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ButtonFailureTest : public WindowTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ButtonFailureTest, ShowsTheFailureInABoxAndGoesOn) {
    const FailureCase& row = GetParam();
    const QByteArray values = ExampleValues();
    if (row.inputExists) WriteFile(Path("values.asc"), values);
    form1_->ComboBox1->setEditText(QString::fromLatin1(row.baseUnit));
    const QString output = row.sameFileTwice ? Path("values.asc") : Path("prices.txt");

    {
        SeenBox box;
        // In the MissingInput row the Open dialog must accept a name that has no file: the failure
        // belongs to the conversion, which starts after the Save dialog.
        ModalScript script({ChooseFile(Path("values.asc")), ChooseFile(output), ReadBox(box)});
        QTest::mouseClick(form1_->Button1, Qt::LeftButton);

        EXPECT_EQ(script.Seen(), std::vector<QString>({kFileDialog, kFileDialog, kMessageBox}));
        EXPECT_EQ(box.text, QString::fromLatin1(row.shown));
        EXPECT_EQ(box.title, ApplicationTitle());
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        // The wait cursor has to be taken back on the failing path as well.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        if (row.inputExists) {
            // This matters most for SameFileTwice, where opening the output for writing could have
            // emptied the input.
            EXPECT_EQ(ReadFile(Path("values.asc")), values);
        } else {
            EXPECT_FALSE(QFile::exists(Path("prices.txt")));
        }
    }

    // The application goes on: the next click starts afresh.
    WriteFile(Path("values.asc"), values);
    form1_->ComboBox1->setEditText(QStringLiteral("100"));
    ModalScript again({ChooseFile(Path("values.asc")), ChooseFile(Path("again.txt"))});
    QTest::mouseClick(form1_->Button1, Qt::LeftButton);
    // Two dialogs and no box: nothing of the failure before is left to disturb this click.
    EXPECT_EQ(again.Seen(), std::vector<QString>({kFileDialog, kFileDialog}));
    EXPECT_FALSE(ReadFile(Path("again.txt")).isEmpty());
}

// "abc" and the empty text fail as numbers and are quoted in the message, while "0" is a valid
// integer and fails later, in the division. The row names become parts of test names, so they must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, ButtonFailureTest,
    testing::Values(
        FailureCase{"MissingInput", "100", false, false, "File not found."},
        FailureCase{"SameFileTwice", "100", true, true, "I/O error 32."},
        FailureCase{"BaseUnitNotANumber", "abc", true, false,
                    "'abc' is not a valid integer value."},
        FailureCase{"EmptyBaseUnit", "", true, false, "'' is not a valid integer value."},
        FailureCase{"ZeroBaseUnit", "0", true, false, "Floating point division by zero."}),
    [](const testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

// An export's text is UTF-8: a character it quotes shows as itself whatever
// the system's 8-bit code page.
TEST_F(MainWindowTest, AFailureQuotingAnExportShowsItsCharactersAsThemselves) {
    // One header and one record, whose last field holds the three UTF-8 bytes of the euro sign
    // before "25". The literal is split there because a hex escape takes in all hex digits that
    // follow and would swallow the "25".
    WriteFile(Path("values.csv"),
              "redemp_period,series_cd,redemption_year,redemption_month,issue_year,"
              "issue_jan_amt,issue_feb_amt,issue_mar_amt,issue_apr_amt,issue_may_amt,"
              "issue_jun_amt,issue_jul_amt,issue_aug_amt,issue_sep_amt,issue_oct_amt,"
              "issue_nov_amt,issue_dec_amt\n"
              "2023-05,N,2023,5,2020,25.00,25.00,25.00,25.00,25.00,25.00,25.00,25.00,"
              "25.00,25.00,25.00,\xE2\x82\xAC"
              "25\n");
    SeenBox box;
    ModalScript script(
        {ChooseFile(Path("values.csv")), ChooseFile(Path("prices.txt")), ReadBox(box)});
    QTest::mouseClick(form1_->Button1, Qt::LeftButton);
    ASSERT_TRUE(script.AllStepsRun());
    // The header is not counted, so the line after it is record 1.
    EXPECT_EQ(box.text, QStringLiteral(u"'\u20AC25' is not a valid issue_dec_amt in record 1."));
}

struct ShownCase {
    const char* name;
    const char* message;
    const char* shown;
};

void PrintTo(const ShownCase& row, std::ostream* out) { *out << row.name; }

// ShowFailure is called directly here, so the fixture sets up no main window.
class ShowFailureTest : public testing::TestWithParam<ShownCase> {};

// A message gets a full stop when its last character has a code above that of the full stop, 0x2E.
// The slash, 0x2F, is the nearest one that gets it; the hyphen, 0x2D, the nearest one below that
// does not.
TEST_P(ShowFailureTest, AppendsAFullStopAfterCharactersAboveIt) {
    SeenBox box;
    ModalScript script({ReadBox(box)});
    ShowFailure(GetParam().message);
    EXPECT_EQ(script.Seen(), std::vector<QString>({kMessageBox}));
    // A message's bytes read in the system's code page, as a value file's do.
    EXPECT_EQ(box.text, QString::fromLocal8Bit(GetParam().shown));
    EXPECT_EQ(box.title, ApplicationTitle());
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
}

// The rule looks at codes, not at grammar: "Why?" ends in 0x3F and becomes "Why?.", while "Stop!"
// ends in 0x21 and stays. A message that already ends in a full stop gets no second one, and an
// empty message stays empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShowFailureTest,
    testing::Values(
        ShownCase{"Letter", "File not found", "File not found."},
        ShownCase{"Digit", "I/O error 32", "I/O error 32."},
        ShownCase{"Quote", "value 'x'", "value 'x'"}, ShownCase{"Slash", "C:/", "C:/."},
        ShownCase{"Colon", "Failed:", "Failed:."}, ShownCase{"QuestionMark", "Why?", "Why?."},
        ShownCase{"NonAscii", "Fehler \xC3\xA9", "Fehler \xC3\xA9."},
        ShownCase{"FullStop", "Done.", "Done."}, ShownCase{"Blank", "Trailing ", "Trailing "},
        ShownCase{"Exclamation", "Stop!", "Stop!"},
        ShownCase{"Parenthesis", "(code 5)", "(code 5)"}, ShownCase{"Comma", "a,", "a,"},
        ShownCase{"Hyphen", "a-", "a-"}, ShownCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<ShownCase>& row) { return std::string(row.param.name); });

TEST_F(MainWindowTest, WritesNoFileOfItsOwn) {
    WriteFile(Path("values.asc"), ExampleValues());
    ModalScript script({ChooseFile(Path("values.asc")), ChooseFile(Path("prices.txt"))});
    QTest::mouseClick(form1_->Button1, Qt::LeftButton);
    ASSERT_TRUE(script.AllStepsRun());
    // A QPointer turns null when its object is destroyed, so it can still be asked after the
    // window has gone; a plain pointer would dangle.
    const QPointer<QFileDialog> openDialog = form1_->OpenDialog1;
    const QPointer<QFileDialog> saveDialog = form1_->SaveDialog1;
    ASSERT_TRUE(openDialog && saveDialog);

    // A file dialog stores its history in Qt's settings when it is destroyed,
    // on every host and in the host's own settings store: the dialogs outlive
    // the main window, hidden and owned by nothing.
    Form1 = nullptr;
    form1_.reset();
    for (const QFileDialog* dialog : {openDialog.data(), saveDialog.data()}) {
        ASSERT_NE(dialog, nullptr);
        // Qt destroys a parent's children with it, so a dialog that outlives the window can have
        // no parent.
        EXPECT_EQ(dialog->parent(), nullptr);
        EXPECT_FALSE(dialog->isVisible());
    }
    // With an empty name the search below would not look into the home folder, and finding nothing
    // would prove nothing.
    ASSERT_FALSE(homeDirectory.isEmpty());
    QStringList written;
    // Hidden entries are included because settings often lie in folders whose names begin with a
    // dot.
    QDirIterator entries(homeDirectory, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) written << entries.next();
    // Comparing lists, not just testing for emptiness, prints the names of the written files when
    // this fails.
    EXPECT_EQ(written, QStringList());
}

}  // namespace
}  // namespace marrowick::test
