// Runs the application's own start-up: as the user meets it, closing the main
// window as the user would; and with window makers that fail, as a browser
// component that cannot be created would. Every test builds and ends its own
// application object, the way the application does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include "tests/ui/ModalScript.h"
#include "ui/Help.h"
#include "ui/StartUp.h"
#include "ui/main.h"

namespace marrowick::test {
namespace {

// Run by every application object as it is built, before any window exists.
std::function<void()> onApplicationStart;

void RunOnApplicationStart() {
    if (onApplicationStart) onApplicationStart();
}
Q_COREAPP_STARTUP_FUNCTION(RunOnApplicationStart)

// Class names of every window shown while it exists.
class ShownWindows : public QObject {
  public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    std::vector<QString> names;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            names.push_back(QString::fromLatin1(watched->metaObject()->className()));
        }
        return false;
    }
};

TEST(StartUpTest, ShowsTheMainWindowAndEndsWithZeroOnceItIsClosed) {
    bool checked = false;
    onApplicationStart = [&checked] {
        // Once the event loop runs, after the main window has been shown.
        QTimer::singleShot(0, [&checked] {
            checked = true;
            EXPECT_TRUE(QTest::qWaitForWindowActive(Form1));
            EXPECT_TRUE(Form1->isVisible());
            EXPECT_TRUE(Form2 != nullptr && !Form2->isVisible()) << "the help window, hidden";
            EXPECT_TRUE(Form1->ComboBox1->hasFocus());
            EXPECT_EQ(Form1->ComboBox1->currentText(), QStringLiteral("100"));
            EXPECT_EQ(ApplicationTitle(), QStringLiteral("ui_startup_test"));
            EXPECT_FALSE(QApplication::windowIcon().pixmap(32, 32).isNull());
            Form1->close();
        });
    };
    const int code = RunApplication();
    onApplicationStart = nullptr;
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Form2, nullptr);
}

struct FailureCase {
    const char* name;
    // Which window's making fails, and with what.
    bool mainWindowFails;
    std::function<void()> fail;
    // The kind of failure as the box names it, and the message it shows.
    const char* kind;
    const char* shown;
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class StartUpFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(StartUpFailureTest, ShowsAnApplicationErrorAndEndsWithOneWithoutTheMainWindow) {
    const FailureCase& row = GetParam();
    SeenBox box;
    std::optional<ModalScript> script;
    std::optional<ShownWindows> shown;
    bool helpWindowMade = false;
    const auto watch = [&] {
        if (script) return;
        script.emplace(std::vector<ModalScript::Step>{ReadBox(box)});
        shown.emplace();
    };

    WindowMakers makers;
    makers.mainWindow = [&]() -> std::unique_ptr<TForm1> {
        watch();
        if (row.mainWindowFails) row.fail();
        return std::make_unique<TForm1>();
    };
    makers.helpWindow = [&]() -> std::unique_ptr<TForm2> {
        helpWindowMade = true;
        if (!row.mainWindowFails) row.fail();
        return std::make_unique<TForm2>();
    };
    const int code = RunApplication(makers);

    EXPECT_EQ(code, 1);
    ASSERT_TRUE(script.has_value());
    EXPECT_TRUE(script->AllStepsRun());
    EXPECT_EQ(shown->names, std::vector<QString>({QStringLiteral("QMessageBox")}));
    EXPECT_EQ(helpWindowMade, !row.mainWindowFails);
    EXPECT_EQ(box.title, QStringLiteral("Application Error"));
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Exception "))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromLatin1(row.kind))) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(QStringLiteral(": ") + QString::fromLatin1(row.shown)))
        << box.text.toStdString();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Form2, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StartUpFailureTest,
    testing::Values(FailureCase{"HelpWindowsBrowserCannotBeCreated", false,
                                [] { throw std::runtime_error("Class not registered"); },
                                "runtime_error", "Class not registered."},
                    FailureCase{"MainWindowOutOfMemory", true, [] { throw std::bad_alloc(); },
                                "bad_alloc", "std::bad_alloc."},
                    FailureCase{"MessageEndingInAFullStop", false,
                                [] { throw std::logic_error("No window handle left."); },
                                "logic_error", "No window handle left."}),
    [](const testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace marrowick::test
