#pragma once

// The unit Help: the help window TForm2 and its HTML view.

#include <QString>
#include <QTextBrowser>
#include <QWidget>

class QEventLoop;

namespace marrowick {

// The help window's HTML view. Web links open in the user's browser; links
// to local files stay inside the view.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit HelpBrowser(QWidget* parent);

    // Loads the page at the plain file path `path` afresh, even when it is the
    // page already shown.
    void Navigate(const QString& path);

  protected:
    // A page that cannot be read shows a short note of the view's own instead
    // of an empty page.
    QVariant loadResource(int type, const QUrl& name) override;
};

// The help window: nothing but the HTML view, created hidden at start-up and
// only hidden again when the user closes it, so it keeps its place, size and
// the page the user reached.
class TForm2 : public QWidget {
    Q_OBJECT
  public:
    TForm2();

    HelpBrowser* WebBrowser1;

    // Shows the window modally, on the monitor of `mainWindow` and wholly
    // inside its available area, and returns once the user has closed it
    // (also by Esc). The result is always 0.
    int ShowModal(QWidget* mainWindow);

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    // Moves the window to the main window's monitor, then, where it does not
    // fit there, just far enough, shrunk if it must be, to lie inside the
    // monitor's available area.
    void PlaceOnMonitor(QWidget* mainWindow);

    QEventLoop* modalLoop_ = nullptr;
};

extern TForm2* Form2;

// The help page beside the running executable, in the host's path form.
QString HelpPagePath();

}  // namespace marrowick
