#pragma once

// Answers the modal windows that a test's click opens, one step each.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <ostream>
#include <vector>

#include "tests/support/Files.h"

QT_BEGIN_NAMESPACE
// Readable texts and rectangles in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.width() << 'x' << r.height() << '+' << r.x() << '+' << r.y();
}
QT_END_NAMESPACE

namespace marrowick::test {

// Acts on the modal windows of the application as they open, one step per
// window, in order. A modal window beyond the script is recorded and closed,
// so a wrong path through the code fails the test instead of hanging it.
class ModalScript : public QObject {
  public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalScript(std::vector<Step> steps = {});
    ~ModalScript() override;

    // Class names of every modal window that opened, in order.
    const std::vector<QString>& Seen() const { return seen_; }
    bool AllStepsRun() const { return next_ == steps_.size(); }

    // Set by a step that leaves its window open on purpose.
    static bool leaveOpen;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Act(QPointer<QWidget> modal);

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::vector<QString> seen_;
};

// Steps for the usual windows: type a path into a file dialog and accept it,
// cancel a file dialog, and read a message box before pressing its OK button.
ModalScript::Step ChooseFile(const QString& path);
// The same after picking, in the dialog's file-type list, the type whose
// name begins with `type`, as the user picks it with the arrow keys.
ModalScript::Step ChooseFileOfType(const QString& path, const QString& type);
ModalScript::Step CancelDialog();
// Leaves the window to close by itself, as a progress dialog does when its
// work ends; `act` runs first, while it is open.
ModalScript::Step LetRun(std::function<void(QWidget* modal)> act = {});
struct SeenBox {
    QString title;
    QString text;
    int icon = -1;
    int buttons = 0;
};
ModalScript::Step ReadBox(SeenBox& box);

// WriteFile and ReadFile of tests/support/Files.h for Qt's paths and bytes.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace marrowick::test
