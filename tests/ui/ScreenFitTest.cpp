// The windows against the screen of this process. Besides the usual offscreen
// screen these run on small and scaled screens, each in its own process
// (CMakeLists.txt), where windows once opened partly or wholly off screen.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <chrono>

#ifdef MARROWICK_HAS_FETCH
#include "tests/server/LocalApiServer.h"
#endif
#include "tests/ui/ModalScript.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Bonds.h"

namespace marrowick::test {
namespace {

// A modal window's outer and client rectangles and its screen's available
// area, taken while it is open.
struct Placed {
    QRect frame;
    QRect client;
    QRect available;
};

ModalScript::Step Note(Placed& placed, ModalScript::Step then) {
    return [&placed, then](QWidget* modal) {
        placed = {modal->frameGeometry(), modal->geometry(), modal->screen()->availableGeometry()};
        then(modal);
    };
}

ModalScript::Step Close() {
    return [](QWidget* modal) { modal->close(); };
}

using ScreenFitTest = WindowTest;

TEST_F(ScreenFitTest, HelpWindowLiesWhollyOnScreenAndAtItsDesignWhereThatFits) {
    Placed help;
    ModalScript script({Note(help, Close())});
    QTest::mouseClick(form1_->Label1, Qt::LeftButton);
    ASSERT_TRUE(script.AllStepsRun());

    EXPECT_TRUE(help.available.contains(help.frame))
        << testing::PrintToString(help.frame) << " on " << testing::PrintToString(help.available);
    const QSize designedClient{359, 193};
    const QRect designedOuter{561, 566, 367, 220};
    if (help.available.contains(designedOuter)) {
        EXPECT_EQ(help.frame.topLeft(), designedOuter.topLeft());
        EXPECT_EQ(help.client.size(), designedClient);
    } else {
        // Shrunk only as far as the area and the frame require.
        const QSize frame = help.frame.size() - help.client.size();
        EXPECT_EQ(help.client.size(), designedClient.boundedTo(help.available.size() - frame));
    }
}

TEST_F(ScreenFitTest, FileDialogsStayWithinTheAvailableArea) {
    Placed open;
    Placed save;
    ModalScript script({Note(open, ChooseFile(Path("values.asc"))), Note(save, CancelDialog())});
    QTest::mouseClick(form1_->Button1, Qt::LeftButton);
    ASSERT_TRUE(script.AllStepsRun());
    for (const Placed& dialog : {open, save}) {
        // Boxes for glyphs make a dialog's least size too wide for the
        // narrowest screen.
        if (!MeasuresRealText() && dialog.frame.width() > dialog.available.width()) continue;
        EXPECT_TRUE(dialog.available.contains(dialog.frame))
            << testing::PrintToString(dialog.frame) << " on "
            << testing::PrintToString(dialog.available);
    }
}

#ifdef MARROWICK_HAS_FETCH
// The download's dialogs open on the main window's monitor, wholly on
// screen, and Esc closes them (the progress dialog's Esc cancels).
TEST_F(ScreenFitTest, DownloadDialogsStayWithinTheAvailableAreaAndEscCloses) {
    LocalApiServer server;
    server.SetFaults({LocalApiServer::Fault::Slow});
    server.SetPause(std::chrono::seconds(20));
    qputenv("MARROWICK_API_BASE", QByteArray::fromStdString(server.ApiBase()));
    const auto escape = [](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        EXPECT_FALSE(modal->isVisible()) << modal->metaObject()->className();
    };
    const auto accept = [](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Return);
        EXPECT_FALSE(modal->isVisible());
    };
    Placed months;
    Placed progress;
    {
        ModalScript script({Note(months, escape)});
        QTest::mouseClick(form1_->Button2, Qt::LeftButton);
        ASSERT_TRUE(script.AllStepsRun());
    }
    {
        ModalScript script(
            {accept, ChooseFile(Path("prices.csv")),
             LetRun([&progress, escape](QWidget* modal) { Note(progress, escape)(modal); })});
        QTest::mouseClick(form1_->Button2, Qt::LeftButton);
        ASSERT_TRUE(script.AllStepsRun());
    }
    qunsetenv("MARROWICK_API_BASE");
    for (const Placed& dialog : {months, progress}) {
        if (!MeasuresRealText() && dialog.frame.width() > dialog.available.width()) continue;
        EXPECT_TRUE(dialog.available.contains(dialog.frame))
            << testing::PrintToString(dialog.frame) << " on "
            << testing::PrintToString(dialog.available);
    }
    EXPECT_FALSE(QFile::exists(Path("prices.csv")));
}
#endif

// "My bonds" is a window of its own, wide for its twelve columns: on a small
// or scaled screen it shrinks to the area, and its dialogs open inside it.
TEST_F(ScreenFitTest, BondsWindowAndItsDialogsStayWithinTheAvailableArea) {
    QTest::mouseClick(form1_->Button3, Qt::LeftButton);
    TBondsForm* bonds = form1_->BondsForm1;
    ASSERT_NE(bonds, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bonds));
    const QRect available = bonds->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(bonds->frameGeometry()))
        << testing::PrintToString(bonds->frameGeometry()) << " on "
        << testing::PrintToString(available);
    const QSize designed{960, 430};
    if (available.size().expandedTo(designed + QSize(40, 60)) == available.size()) {
        EXPECT_EQ(bonds->size(), designed);
    }

    Placed open;
    ModalScript script({Note(open, Close())});
    QTest::mouseClick(bonds->OpenButton, Qt::LeftButton);
    ASSERT_TRUE(script.AllStepsRun());
    if (MeasuresRealText() || open.frame.width() <= open.available.width()) {
        EXPECT_TRUE(open.available.contains(open.frame))
            << testing::PrintToString(open.frame) << " on "
            << testing::PrintToString(open.available);
    }
    bonds->close();
}

TEST_F(ScreenFitTest, FailureBoxShowsItsWholeTitle) {
    const QString title = QStringLiteral("marrowick");
    const QString ownTitle = ApplicationTitle();
    SetApplicationTitle(title);
    SeenBox seen;
    Placed box;
    ModalScript script({Note(box, ReadBox(seen))});
    ShowFailure("I/O error 32");
    SetApplicationTitle(ownTitle);
    ASSERT_TRUE(script.AllStepsRun());

    // Beside the title the bar shows at least the window's icon and its close
    // button, each about a line of the title font high and wide, with margins.
    const QFontMetrics titleFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    EXPECT_EQ(seen.title, title);
    EXPECT_GE(box.frame.width(), titleFont.horizontalAdvance(title) + 4 * titleFont.height());
    EXPECT_TRUE(box.available.contains(box.frame));
}

}  // namespace
}  // namespace marrowick::test
