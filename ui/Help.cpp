#include "ui/Help.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ui/ShellRules.h"
#include "ui/main.h"

namespace marrowick {

TForm2* Form2 = nullptr;

namespace {

QList<QRect> MonitorGeometries() {
    QList<QRect> monitors;
    for (const QScreen* screen : QGuiApplication::screens()) monitors.append(screen->geometry());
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
}

int TForm2::ShowModal(QWidget* mainWindow) {
    const QList<QRect> monitors = MonitorGeometries();
    const qsizetype own = NearestMonitor(frameGeometry(), monitors);
    const qsizetype main = mainWindow ? NearestMonitor(mainWindow->frameGeometry(), monitors) : own;
    if (own >= 0 && main >= 0) {
        move(MonitorRulePosition(frameGeometry(), monitors[own], monitors[main]));
    }

    QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    if (!previouslyActive) previouslyActive = mainWindow;
    setWindowModality(Qt::ApplicationModal);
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

void TForm2::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (modalLoop_ && !isVisible()) modalLoop_->quit();
}

}  // namespace marrowick
