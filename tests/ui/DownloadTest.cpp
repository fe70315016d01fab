// The window's download: Button2 through its real dialogs against the local
// API, as a user presses it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <filesystem>
#include <functional>
#include <new>
#include <nlohmann/json.hpp>

#include "conversion/ConvertValueFile.h"
#include "tests/server/LocalApiServer.h"
#include "tests/support/CommandLine.h"
#include "tests/support/Files.h"
#include "tests/support/HistoryRecords.h"
#include "tests/ui/ModalScript.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Download.h"

namespace marrowick::test {
namespace {

using Fault = LocalApiServer::Fault;
using Json = nlohmann::ordered_json;

const QString kDownloadDialog = QStringLiteral("marrowick::TDownloadDialog");
const QString kFileDialog = QStringLiteral("QFileDialog");
const QString kProgress = QStringLiteral("QProgressDialog");
const QString kMessageBox = QStringLiteral("QMessageBox");

// The download dialog's choice, made as a user makes it, then OK.
using Choice = std::function<void(TDownloadDialog&)>;
ModalScript::Step Choose(Choice choice) {
    return [choice](QWidget* modal) {
        auto* dialog = qobject_cast<TDownloadDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected the download dialog";
        choice(*dialog);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };
}
const Choice kLatest = [](TDownloadDialog&) {};
// A click on a choice's round button, where a user clicks it.
void ClickChoice(QRadioButton* choice) {
    QTest::mouseClick(choice, Qt::LeftButton, {},
                      QPoint(choice->height() / 2, choice->height() / 2));
    ASSERT_TRUE(choice->isChecked()) << choice->text().toStdString();
}
// A month typed over whatever the field holds, as a user types it.
void TypeMonth(QLineEdit* field, const char* month) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::fromLatin1(month));
}
Choice OneMonth(const char* month) {
    return [=](TDownloadDialog& dialog) {
        ClickChoice(dialog.OneMonth);
        TypeMonth(dialog.Month, month);
    };
}
Choice FromMonth(const char* month) {
    return [=](TDownloadDialog& dialog) {
        ClickChoice(dialog.FromMonth);
        TypeMonth(dialog.FirstMonth, month);
    };
}
const Choice kAll = [](TDownloadDialog& dialog) { ClickChoice(dialog.AllMonths); };

ModalScript::Step EscapeDialog() {
    return [](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        ASSERT_FALSE(modal->isVisible());
    };
}

class DownloadTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        server_.SetMonths(3);  // 2023-03 to 2023-05
        qputenv("MARROWICK_API_BASE", QByteArray::fromStdString(server_.ApiBase()));
    }
    void TearDown() override {
        qunsetenv("MARROWICK_API_BASE");
        WindowTest::TearDown();
    }

    // The price list of the server's months `first` to `last`, as converting
    // the same records from a file gives it.
    QByteArray Expected(const std::string& first, const std::string& last, const char* baseUnit) {
        const Json month = Json::parse(ReadFile(
            std::filesystem::path(MARROWICK_TEST_DATA_DIR "/treasury-2023-05.json")))["data"];
        Json records = Json::array();
        for (const Json& record : HistoryRecords(month, "2023-05", 3)) {
            const std::string period = record["redemp_period"].get<std::string>();
            if (period >= first && period <= last) records.push_back(record);
        }
        const QString file = Path("expected.json");
        WriteFile(file, QByteArray::fromStdString(Json{{"data", records}}.dump()));
        ConvertValueFile(QFile::encodeName(file).toStdString(),
                         QFile::encodeName(Path("expected.csv")).toStdString(), baseUnit);
        return ReadFile(Path("expected.csv"));
    }

    void Click() { QTest::mouseClick(form1_->Button2, Qt::LeftButton); }

    LocalApiServer server_;
};

// The application names no network library: it loads the download part,
// and with it libcurl, only when a download starts.
TEST(DownloadPart, TheApplicationNamesNoNetworkLibrary) {
    const QByteArray application = ReadFile(QStringLiteral(MARROWICK_APPLICATION));
    ASSERT_FALSE(application.isEmpty());
    EXPECT_FALSE(application.contains("libcurl"));
}

// Memory running out in a handler (a download's answer, a document) ends the
// action with a message, never the application.
TEST_F(DownloadTest, RunningOutOfMemoryIsShownAsSuch) {
    SeenBox box;
    ModalScript script({ReadBox(box)});
    RunGuarded([] { throw std::bad_alloc(); });
    EXPECT_EQ(box.text, QStringLiteral("Out of memory."));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
}

TEST_F(DownloadTest, TheButtonLiesInTheFreeSpaceAfterButton1InTabOrder) {
    EXPECT_EQ(form1_->Button2->geometry(), QRect(196, 64, 89, 25));
    EXPECT_FALSE(form1_->Button2->isDefault());
    if (MeasuresRealText()) {
        EXPECT_LE(form1_->Button2->sizeHint().width(), 89);
    }
    form1_->Button1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(form1_->Button2->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(form1_->Button3->hasFocus());
}

// The choices of the dialog, each giving the price list of its months, with
// the base unit of the box: the bytes the command line writes; and a box
// that says which months went into how many prices in which file.
TEST_F(DownloadTest, EachChoiceWritesThePriceListOfItsMonths) {
    struct Case {
        const char* name;
        Choice choice;
        std::string first;
        std::string last;
        const char* baseUnit;
        QString said;
    };
    const Case cases[] = {
        {"Latest", kLatest, "2023-05", "2023-05", "100",
         QStringLiteral("Saved 2023-05: 1,368 prices in prices.csv.")},
        {"OneMonth", OneMonth("2023-04"), "2023-04", "2023-04", "1000",
         QStringLiteral("Saved 2023-04: 1,368 prices in prices.csv.")},
        {"FromAMonth", FromMonth("2023-04"), "2023-04", "2023-05", "25",
         QStringLiteral("Saved 2023-04 to 2023-05: 2,736 prices in prices.csv.")},
        {"All", kAll, "2023-03", "2023-05", "100",
         QStringLiteral("Saved 2023-03 to 2023-05: 4,104 prices in prices.csv.")},
        // Months before the first published are left out, and the box says so.
        {"FromBeforeTheFirst", FromMonth("1980-01"), "2023-03", "2023-05", "100",
         QStringLiteral("Saved 2023-03 to 2023-05: 4,104 prices in prices.csv.\nThe server "
                        "publishes no values before 2023-03; the price list leaves out 1980-01 "
                        "to 2023-02.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form1_->ComboBox1->setEditText(QString::fromLatin1(c.baseUnit));
        WriteFile(Path("prices.csv"), "an older price list");
        SeenBox box;
        ModalScript script(
            {Choose(c.choice), ChooseFile(Path("prices.csv")), LetRun(), ReadBox(box)});
        Click();
        EXPECT_EQ(script.Seen(),
                  std::vector<QString>({kDownloadDialog, kFileDialog, kProgress, kMessageBox}));
        EXPECT_TRUE(ReadFile(Path("prices.csv")) == Expected(c.first, c.last, c.baseUnit));
        EXPECT_EQ(box.text, c.said);
        EXPECT_EQ(box.icon, QMessageBox::Information);
        // Nothing but the window is left open, and the window answers.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(form1_->isEnabled());
    }
}

// A typed month is that month or a clear refusal: a year alone, a month
// thirteen, are said under the fields, and the dialog stays open until the
// month is typed whole.
TEST_F(DownloadTest, AMonthThatIsNotOneIsRefusedInTheDialog) {
    for (const bool oneMonth : {true, false}) {
        SCOPED_TRACE(oneMonth ? "one month" : "every month from");
        WriteFile(Path("prices.csv"), "an older price list");
        QString refusals;
        const auto typeBadThenGood = [&](QWidget* modal) {
            auto* dialog = qobject_cast<TDownloadDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            ClickChoice(oneMonth ? dialog->OneMonth : dialog->FromMonth);
            QLineEdit* field = oneMonth ? dialog->Month : dialog->FirstMonth;
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            for (const char* bad : {"1980", "2023-13"}) {
                TypeMonth(field, bad);
                QTest::mouseClick(ok, Qt::LeftButton);
                ASSERT_TRUE(dialog->isVisible()) << bad;
                refusals += dialog->Problem->text() + "|";
            }
            TypeMonth(field, "2023-04");
            QTest::mouseClick(ok, Qt::LeftButton);
        };
        SeenBox box;
        ModalScript script(
            {typeBadThenGood, ChooseFile(Path("prices.csv")), LetRun(), ReadBox(box)});
        Click();
        EXPECT_EQ(refusals,
                  QStringLiteral("'1980' is not a month: type it as YYYY-MM, for example 2021-07.|"
                                 "'2023-13' is not a month: type it as YYYY-MM, for example "
                                 "2021-07.|"));
        EXPECT_TRUE(ReadFile(Path("prices.csv")) ==
                    Expected("2023-04", oneMonth ? "2023-04" : "2023-05", "100"));
    }
}

// A cancel at any step ends the click: nothing written, nothing said.
TEST_F(DownloadTest, ACancelAtAnyStepWritesNothingAndSaysNothing) {
    server_.SetFaults({Fault::Slow});
    server_.SetPause(std::chrono::seconds(20));
    const auto cancelProgress = LetRun([](QWidget* modal) {
        auto* progress = qobject_cast<QProgressDialog*>(modal);
        ASSERT_NE(progress, nullptr);
        QTest::qWait(200);  // the request is under way
        QTest::keyClick(progress, Qt::Key_Escape);
    });
    struct Case {
        const char* name;
        std::vector<ModalScript::Step> steps;
        std::vector<QString> seen;
    };
    const Case cases[] = {
        {"InTheDownloadDialog", {EscapeDialog()}, {kDownloadDialog}},
        {"InTheSaveDialog", {Choose(kLatest), CancelDialog()}, {kDownloadDialog, kFileDialog}},
        {"DuringTheDownload",
         {Choose(kLatest), ChooseFile(Path("prices.csv")), cancelProgress},
         {kDownloadDialog, kFileDialog, kProgress}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("prices.csv"), "an older price list");
        ModalScript script(c.steps);
        const auto started = std::chrono::steady_clock::now();
        Click();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(script.Seen(), c.seen);
        EXPECT_EQ(ReadFile(Path("prices.csv")), QByteArray("an older price list"));
    }
}

// A failure is shown as the command line says it; the file is untouched.
TEST_F(DownloadTest, AFailureIsShownAndLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        std::function<void(LocalApiServer&)> setUp;
        const char* baseUnit;
        QString text;  // a beginning where the rest is the library's own wording
    };
    const Case cases[] = {
        {"NotFound", [](LocalApiServer& server) { server.SetFaults({Fault::NotFound}); }, "100",
         QStringLiteral("The server answered with HTTP status 404: Not Found: ") +
             QString::fromLatin1(LocalApiServer::kNotFoundMessage)},
        {"Unreachable",
         [](LocalApiServer&) { qputenv("MARROWICK_API_BASE", "http://127.0.0.1:1"); }, "100",
         QStringLiteral("Cannot reach the server: ")},
        {"BadBaseUnit", [](LocalApiServer&) {}, "abc",
         QStringLiteral("'abc' is not a valid integer value.")},
        {"ZeroBaseUnit", [](LocalApiServer&) {}, "0",
         QStringLiteral("Floating point division by zero.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalApiServer server;
        qputenv("MARROWICK_API_BASE", QByteArray::fromStdString(server.ApiBase()));
        c.setUp(server);
        form1_->ComboBox1->setEditText(QString::fromLatin1(c.baseUnit));
        WriteFile(Path("prices.csv"), "an older price list");
        SeenBox box;
        ModalScript script(
            {Choose(kLatest), ChooseFile(Path("prices.csv")), LetRun(), ReadBox(box)});
        Click();
        EXPECT_EQ(script.Seen(),
                  std::vector<QString>({kDownloadDialog, kFileDialog, kProgress, kMessageBox}));
        EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(ReadFile(Path("prices.csv")), QByteArray("an older price list"));
        // A base unit that cannot price is refused before any request.
        if (c.setUp == nullptr || std::string_view(c.name).ends_with("BaseUnit")) {
            EXPECT_TRUE(server.Targets().empty());
        }
    }
}

// Closing the main window during a download cancels it: the click, and so
// the application, ends at once instead of after the server's pause.
TEST_F(DownloadTest, ClosingTheWindowDuringADownloadEndsItAtOnce) {
    server_.SetFaults({Fault::Slow});
    server_.SetPause(std::chrono::seconds(30));
    WriteFile(Path("prices.csv"), "an older price list");
    ModalScript script({Choose(kLatest), ChooseFile(Path("prices.csv")), LetRun([this](QWidget*) {
                            QTest::qWait(200);  // the request is under way
                            form1_->close();
                        })});
    const auto started = std::chrono::steady_clock::now();
    Click();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(script.Seen(), std::vector<QString>({kDownloadDialog, kFileDialog, kProgress}));
    EXPECT_EQ(ReadFile(Path("prices.csv")), QByteArray("an older price list"));
}

// Without its download part the window says so when Download... is
// pressed, before any dialog asks for months or a file. Run in a copy of the
// tests without the part beside it.
class DownloadPartMissing : public ScratchFolderTest {};

TEST_F(DownloadPartMissing, IsSaidBeforeTheDialogs) {
    if (qEnvironmentVariableIsEmpty("MARROWICK_TEST_WITHOUT_PART")) {
        const std::filesystem::path tests = QCoreApplication::applicationFilePath().toStdString();
        const std::filesystem::path program = dir_ / tests.filename();
        std::filesystem::copy_file(tests, program);
        const int exitCode = RunProgram(program.string(), {"--gtest_filter=DownloadPartMissing.*"},
                                        {.output = dir_ / "output",
                                         .error = dir_ / "error",
                                         .environment = {{"MARROWICK_TEST_WITHOUT_PART", "1"},
                                                         {"QT_QPA_PLATFORM", "offscreen"}}});
        EXPECT_EQ(exitCode, 0) << marrowick::test::ReadFile(dir_ / "output")
                               << marrowick::test::ReadFile(dir_ / "error");
        return;
    }
    TForm1 form;
    form.show();
    SeenBox box;
    ModalScript script({ReadBox(box)});
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_EQ(script.Seen(), std::vector<QString>({kMessageBox}));
    EXPECT_TRUE(box.text.startsWith(
        QStringLiteral("Marrowick cannot download: its download part marrowick-fetch")))
        << box.text.toStdString();
}

}  // namespace
}  // namespace marrowick::test
