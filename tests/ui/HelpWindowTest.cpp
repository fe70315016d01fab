// The help window: its page, its modality, its links and its keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include "tests/ui/ModalScript.h"
#include "tests/ui/WindowFixture.h"

namespace marrowick::test {
namespace {

// The class name that Seen() is compared with. A list holding this entry alone shows that one help
// window opened and no other modal dialog came with it.
const QString kHelpWindow = QStringLiteral("marrowick::TForm2");

// What the help window showed while it was open.
struct HelpSeen {
    bool visible = false;
    Qt::WindowModality modality = Qt::NonModal;
    bool activeModal = false;
    QString title;
    QUrl source;
    QString page;
    QRect geometry;
    QRect browserGeometry;
    bool canGoBack = false;
};

// Builds a script step that copies the open window's state into `seen`, runs `then` if one was
// given, and closes the window. The step holds `seen` by reference, so the record must outlive the
// script's run; `then` is copied into the step.
ModalScript::Step ReadHelp(HelpSeen& seen, std::function<void(TForm2&)> then = {}) {
    return [&seen, then](QWidget* modal) {
        auto* form = qobject_cast<TForm2*>(modal);
        ASSERT_NE(form, nullptr) << "expected the help window";
        seen.visible = form->isVisible();
        seen.modality = form->windowModality();
        seen.activeModal = QApplication::activeModalWidget() == form;
        seen.title = form->windowTitle();
        seen.source = form->WebBrowser1->source();
        seen.page = form->WebBrowser1->document()->toPlainText();
        seen.geometry = form->geometry();
        seen.browserGeometry = form->WebBrowser1->geometry();
        seen.canGoBack = form->WebBrowser1->isBackwardAvailable();
        // Runs after the readings, so whatever it changes is missing from this record and shows up
        // only at the next opening.
        if (then) then(*form);
        // The click or key that opened the window returns only once the modal loop ends, so a step
        // that left the window open would hold up the test.
        form->close();
    };
}

class HelpLabelTest : public WindowTest, public testing::WithParamInterface<int> {};

TEST_P(HelpLabelTest, EveryInstructionLabelOpensTheHelpPageModally) {
    // The parameter is an index from 0: parameter 2 picks Label3.
    ClickLabel* labels[] = {form1_->Label1, form1_->Label2, form1_->Label3, form1_->Label4};
    HelpSeen seen;
    ModalScript script({ReadHelp(seen)});
    QTest::mouseClick(labels[GetParam()], Qt::LeftButton);

    EXPECT_EQ(script.Seen(), std::vector<QString>({kHelpWindow}));
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_TRUE(seen.activeModal);
    EXPECT_EQ(seen.title, QStringLiteral("Form2"));
    EXPECT_EQ(seen.source, QUrl::fromLocalFile(HelpPagePath()));
    EXPECT_TRUE(seen.page.contains(QStringLiteral("Choose a base dollar unit of bonds")))
        << seen.page.left(200).toStdString();
    EXPECT_EQ(seen.geometry.size(), QSize(359, 193));
    // The browser fills the whole client area: it starts at (0, 0) and has the window's own size,
    // 359 by 193.
    EXPECT_EQ(seen.browserGeometry, QRect(QPoint(0, 0), seen.geometry.size()));
    EXPECT_FALSE(form2_->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form1_.get()));
}

// Names each case after its label, adding 1 to the index: parameter 0 is reported as Label1.
std::string LabelName(const testing::TestParamInfo<int>& row) {
    return "Label" + std::to_string(row.param + 1);
}

INSTANTIATE_TEST_SUITE_P(Labels, HelpLabelTest, testing::Values(0, 1, 2, 3), LabelName);

using HelpWindowTest = WindowTest;

// Opens the help window twice, from two labels. The first step moves it and leads it to another
// page; the second reads what survived the closing.
TEST_F(HelpWindowTest, KeepsItsPlaceAndHistoryButLoadsThePageAnew) {
    const QRect moved(120, 140, 420, 300);
    HelpSeen first;
    HelpSeen second;
    ModalScript script({ReadHelp(first,
                                 [&](TForm2& form) {
                                     // The first record is already taken here, so only `second`
                                     // can show this geometry.
                                     form.setGeometry(moved);
                                     // The user follows a link to another page.
                                     form.WebBrowser1->setSource(
                                         QUrl::fromLocalFile(Path("elsewhere.html")));
                                 }),
                        ReadHelp(second)});
    // The page has to exist before the first click, because the script's step loads it while that
    // click is still running.
    WriteFile(Path("elsewhere.html"), "<p>Another page</p>");
    QTest::mouseClick(form1_->Label1, Qt::LeftButton);
    QTest::mouseClick(form1_->Label4, Qt::LeftButton);

    EXPECT_TRUE(script.AllStepsRun());
    EXPECT_EQ(second.geometry, moved);
    EXPECT_EQ(second.browserGeometry, QRect(QPoint(0, 0), moved.size()));
    EXPECT_EQ(second.source, QUrl::fromLocalFile(HelpPagePath()));
    EXPECT_TRUE(second.page.contains(QStringLiteral("Choose a base dollar unit of bonds")));
    // The first visit's pages must still lie behind the reloaded help page; a history cleared on
    // opening would make this false.
    EXPECT_TRUE(second.canGoBack);
}

// The labels take no focus: F1 is the keyboard's way to the help page,
// wherever the focus stands.
TEST_F(HelpWindowTest, F1OpensTheHelpPageAsALabelDoes) {
    const std::vector<QWidget*> focuses = {form1_->ComboBox1, form1_->Button1};
    for (QWidget* focus : focuses) {
        SCOPED_TRACE(focus->metaObject()->className());
        // The offscreen platform leaves a closed dialog the active window.
        form1_->activateWindow();
        // A widget has focus only while its window is active, so without this wait the focus check
        // below could fail on the second pass.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form1_.get(); }));
        focus->setFocus();
        ASSERT_TRUE(focus->hasFocus());
        HelpSeen seen;
        ModalScript script({ReadHelp(seen)});
        // The key goes to the window and not to a chosen widget, so Qt routes it by the current
        // focus, as it does with a real key press.
        QTest::keyClick(form1_->windowHandle(), Qt::Key_F1);

        EXPECT_EQ(script.Seen(), std::vector<QString>({kHelpWindow}));
        EXPECT_TRUE(seen.visible);
        EXPECT_EQ(seen.modality, Qt::ApplicationModal);
        EXPECT_TRUE(seen.activeModal);
        EXPECT_EQ(seen.source, QUrl::fromLocalFile(HelpPagePath()));
        EXPECT_TRUE(seen.page.contains(QStringLiteral("Choose a base dollar unit of bonds")));
        EXPECT_FALSE(form2_->isVisible());
    }
}

TEST_F(HelpWindowTest, BlocksTheMainWindowWhileOpen) {
    int clicks = 0;
    // Counts presses instead of whole clicks, so even a mouse-down that reached the button without
    // its release would be noticed.
    QObject::connect(form1_->Button1, &QPushButton::pressed, [&clicks] { ++clicks; });
    HelpSeen seen;
    ModalScript script({ReadHelp(seen, [&](TForm2&) {
        // Through the window system, which knows which windows are blocked.
        QTest::mouseClick(form1_->windowHandle(), Qt::LeftButton, {},
                          form1_->Button1->geometry().center());
        // Delivers events still queued while the help window is open; handled after it closed,
        // they would no longer test the blocking.
        QCoreApplication::processEvents();
    })});
    QTest::mouseClick(form1_->Label2, Qt::LeftButton);
    EXPECT_EQ(script.Seen(), std::vector<QString>({kHelpWindow}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(HelpWindowTest, EscClosesItAndGivesBackTheMainWindow) {
    ModalScript script({[](QWidget* modal) {
        // As the user presses it: in the active window, through the window
        // system, to whichever control has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
        // The step never calls close() itself, so it is the key that has to end the window.
        QTest::keyClick(modal->windowHandle(), Qt::Key_Escape);
    }});
    QTest::mouseClick(form1_->Label3, Qt::LeftButton);
    // The click returns only once the window's modal loop has ended.
    EXPECT_TRUE(script.AllStepsRun());
    EXPECT_FALSE(form2_->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form1_.get()));
}

TEST_F(HelpWindowTest, AMissingPageShowsTheViewsOwnNoteAndNoBox) {
    // A script without steps: it expects no dialog, and Seen() would list one that appeared.
    ModalScript script;
    form2_->WebBrowser1->Navigate(Path("missing/help.html"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.Seen().empty());
    const QString page = form2_->WebBrowser1->document()->toPlainText();
    EXPECT_TRUE(page.contains(QStringLiteral("cannot be displayed"))) << page.toStdString();
    EXPECT_TRUE(page.contains(Path("missing/help.html")));
}

// Stands in for the user's web browser: notes the addresses handed to it.
class WebBrowserStandIn : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;

  public slots:
    // Must stay a slot with this exact name: setUrlHandler calls it by the string "Open", through
    // Qt's meta-object system.
    void Open(const QUrl& url) { opened.append(url); }
};

TEST_F(HelpWindowTest, OpensWebLinksOutsideAndLocalLinksInside) {
    WebBrowserStandIn browser;
    // The handler applies to the whole process, so it is unset after the clicks to give later
    // tests the default handling of https.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
    WriteFile(Path("links.html"),
              "<p><a href=\"https://fiscaldata.treasury.gov/\">web</a> "
              "<a href=\"other.html\">local</a></p>");
    WriteFile(Path("other.html"), "<p>The other page</p>");
    HelpBrowser& view = *form2_->WebBrowser1;
    view.Navigate(Path("links.html"));
    form2_->show();  // laid out, as the user sees it
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form2_.get()));
    // As the user clicks them: the middle of each link's text.
    const auto click = [&view](const char* text) {
        QTextCursor link = view.document()->find(QString::fromLatin1(text));
        // find() returns the match as a selection. Moving to one past its start puts the cursor
        // between "w" and "e" of "web", inside the link and off its edge.
        link.setPosition(link.selectionStart() + 1);
        // cursorRect() is in viewport coordinates, so the click must go to the viewport and not to
        // the browser widget around it.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cursorRect(link).center());
    };
    // The web link comes first because following the local one replaces the document, and "web"
    // could then no longer be found.
    click("web");
    click("local");
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    form2_->hide();

    // Stops the test here on a wrong count, since the next line reads the first element.
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0].toString().toStdString(), "https://fiscaldata.treasury.gov/");
    // The relative link "other.html" is resolved against the folder of links.html.
    EXPECT_EQ(view.source().toLocalFile(), Path("other.html"));
    EXPECT_TRUE(view.document()->toPlainText().contains(QStringLiteral("The other page")));
}

}  // namespace
}  // namespace marrowick::test

#include "HelpWindowTest.moc"
