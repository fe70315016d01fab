// The unit Help: the help window TForm2 and its HTML view.
#include "ui/Help.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ui/ShellRules.h"
#include "ui/WindowFont.h"
#include "ui/WindowFrame.h"

namespace marrowick {

TForm2* Form2 = nullptr;

namespace {

QList<QRect> MonitorGeometries(const QList<QScreen*>& screens) {
    QList<QRect> monitors;
    for (const QScreen* screen : screens) monitors.append(screen->geometry());
    return monitors;
}

}  // namespace

QString HelpPagePath() {
#ifdef _WIN32
    return HelpPagePathFor(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
                           PathStyle::Backslash);
#else
    return HelpPagePathFor(QCoreApplication::applicationFilePath(), PathStyle::Slash);
#endif
}

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) { setOpenExternalLinks(true); }

void HelpBrowser::Navigate(const QString& path) {
    const QUrl page = QUrl::fromLocalFile(path);
    // setSource() keeps the page it already shows; the help page is read anew.
    if (source() == page) {
        reload();
    } else {
        setSource(page);
    }
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    QVariant resource = QTextBrowser::loadResource(type, name);
    if (resource.isValid() || type == QTextDocument::ImageResource ||
        type == QTextDocument::StyleSheetResource) {
        return resource;
    }
    const QString where = name.isLocalFile() ? name.toLocalFile() : name.toString();
    return QStringLiteral(
               "<h3>This page cannot be displayed</h3>"
               "<p>The file <tt>%1</tt> could not be read.</p>")
        .arg(where.toHtmlEscaped());
}

TForm2::TForm2() {
    setWindowTitle(QStringLiteral("Form2"));
    setFont(WindowFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    WebBrowser1 = new HelpBrowser(this);
    // The page sets its own look; the window's small font is not meant for it.
    WebBrowser1->setFont(QGuiApplication::font());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);

    resize(359, 193);
    move(561, 566);

    // Modal, the window must be easy to leave from the keyboard too.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

int TForm2::ShowModal(QWidget* mainWindow) {
    setWindowModality(Qt::ApplicationModal);
    PlaceOnMonitor(mainWindow);

    QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    if (!previouslyActive) previouslyActive = mainWindow;
    QEventLoop loop;
    modalLoop_ = &loop;
    show();
    raise();
    activateWindow();
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    if (previouslyActive) previouslyActive->activateWindow();
    return 0;
}

void TForm2::PlaceOnMonitor(QWidget* mainWindow) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QList<QRect> monitors = MonitorGeometries(screens);
    // pos() is the outer corner; the size is the client area's.
    const QMargins frame = FrameMargins(*this);
    QRect outer(pos(), size().grownBy(frame));
    const qsizetype own = NearestMonitor(outer, monitors);
    const qsizetype main = mainWindow ? NearestMonitor(mainWindow->frameGeometry(), monitors) : own;
    if (own < 0 || main < 0) return;
    outer.moveTopLeft(MonitorRulePosition(outer, monitors[own], monitors[main]));

    // The designed place lies below small screens, and a modal window that
    // cannot be reached locks the user out: it must lie wholly on screen.
    const QRect fitted = FitInside(outer, screens[main]->availableGeometry());
    if (fitted.size() != outer.size()) resize(fitted.size().shrunkBy(frame));
    if (fitted.topLeft() != pos()) move(fitted.topLeft());
}

void TForm2::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (modalLoop_ && !isVisible()) modalLoop_->quit();
}

}  // namespace marrowick
