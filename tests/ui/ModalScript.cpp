// Answers the modal windows that a test's click opens, one step each.
#include "tests/ui/ModalScript.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace marrowick::test {

// Answers modal windows from inside the event loops that they block in. An application-wide event
// filter sees a modal window being shown and queues a call to Act, which records the class name
// and runs the next step. A step has to close its window, unless it sets leaveOpen; a window left
// open or not expected fails the test and is closed, so that the blocked click returns. The
// application object must exist before a script is built.
ModalScript::ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    qApp->installEventFilter(this);
}

ModalScript::~ModalScript() {
    // A script may outlive the application object of a start-up test.
    if (qApp) qApp->removeEventFilter(this);
}

bool ModalScript::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Child widgets get Show events too, so only top-level windows count. The queued call
        // holds a QPointer, as the window may be destroyed before it runs.
        if (widget->isWindow() && widget->isModal()) {
            // Acted on once its own event loop runs.
            QMetaObject::invokeMethod(
                this, [this, modal = QPointer<QWidget>(widget)] { Act(modal); },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

// Static because a step is a free function object that does not know its script.
bool ModalScript::leaveOpen = false;

void ModalScript::Act(QPointer<QWidget> modal) {
    // The window may have closed between its Show event and this queued call.
    if (!modal || !modal->isVisible()) return;
    seen_.push_back(QString::fromLatin1(modal->metaObject()->className()));
    if (next_ < steps_.size()) {
        leaveOpen = false;
        // The index moves on before the step runs, so a window opened by the step itself gets the
        // following one.
        steps_[next_++](modal);
        if (leaveOpen) return;
        // A step that failed half-way must not leave the test waiting.
        if (!modal || !modal->isVisible()) return;
        ADD_FAILURE() << "a step left " << modal->metaObject()->className() << " open";
    } else {
        ADD_FAILURE() << "unexpected modal window " << modal->metaObject()->className();
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal.data())) {
        // A message box without an escape button ignores close(), but reject() ends its loop.
        dialog->reject();
    } else {
        modal->close();
    }
}

ModalScript::Step ChooseFile(const QString& path) {
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected a file dialog";
        // The object names here belong to Qt's own file dialog; a native dialog has no such
        // children.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // As typed by the user: into the focused name box, so the file shown
        // as last chosen is no longer the one selected. (The offscreen
        // platform does not always hand the activation to a new dialog.)
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
        name->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(name->hasFocus());
        name->setText(path);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        // Qt's file dialog labels its accepting button by mode, so the button to look for differs.
        QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen
                                                  ? QDialogButtonBox::Open
                                                  : QDialogButtonBox::Save);
        ASSERT_NE(accept, nullptr);
        QTest::mouseClick(accept, Qt::LeftButton);
        ASSERT_FALSE(dialog->isVisible()) << "the dialog refused " << path.toStdString();
    };
}

ModalScript::Step ChooseFileOfType(const QString& path, const QString& type) {
    return [path, type](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected a file dialog";
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        int wanted = -1;
        // The text need only begin with type; if several items match, the last one wins.
        for (int i = 0; i < types->count(); ++i) {
            if (types->itemText(i).startsWith(type)) wanted = i;
        }
        ASSERT_GE(wanted, 0) << "no file type " << type.toStdString();
        while (types->currentIndex() != wanted) {
            const int before = types->currentIndex();
            QTest::keyClick(types, before < wanted ? Qt::Key_Down : Qt::Key_Up);
            // Without this check a list that ignores the keys would keep the loop running for
            // ever.
            ASSERT_NE(types->currentIndex(), before) << "the file type list did not move";
        }
        // Comes last, because accepting the name closes the dialog.
        ChooseFile(path)(modal);
    };
}

ModalScript::Step CancelDialog() {
    return [](QWidget* modal) {
        ASSERT_NE(qobject_cast<QFileDialog*>(modal), nullptr) << "expected a file dialog";
        QTest::keyClick(modal, Qt::Key_Escape);
        ASSERT_FALSE(modal->isVisible());
    };
}

// For a window that must stay open after its step. The test then has to see to its closing.
ModalScript::Step LetRun(std::function<void(QWidget* modal)> act) {
    return [act](QWidget* modal) {
        if (act) act(modal);
        ModalScript::leaveOpen = true;
    };
}

// The box is read before OK closes it. The step keeps a reference, so seen must outlive the
// script.
ModalScript::Step ReadBox(SeenBox& seen) {
    return [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "expected a message box";
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->standardButtons());
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    };
}

namespace {

// Going through UTF-16 lets std::filesystem convert to the platform's own path encoding.
std::filesystem::path PathOf(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace

void WriteFile(const QString& path, const QByteArray& bytes) {
    // Calls the overload that takes a filesystem path, not itself.
    WriteFile(PathOf(path), bytes.toStdString());
}

QByteArray ReadFile(const QString& path) {
    return QByteArray::fromStdString(ReadFile(PathOf(path)));
}

}  // namespace marrowick::test
