// The failure box that every window of the application shows.
#include "ui/FailureBox.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <exception>
#include <new>

namespace marrowick {
namespace {

QString& TitleStorage() {
    static QString title;
    return title;
}

}  // namespace

const QString& ApplicationTitle() { return TitleStorage(); }

void SetApplicationTitle(const QString& title) { TitleStorage() = title; }

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const ConversionFailure& failure) {
        ShowFailure(failure.Message(), failure.Encoding());
    } catch (const std::bad_alloc&) {
        ShowFailure("Out of memory", MessageEncoding::Utf8);
    } catch (const std::exception& failure) {
        ShowFailure(failure.what());
    }
}

QString MessageText(const std::string& message, MessageEncoding encoding) {
    const std::string text = FailureDisplayText(message, encoding);
    const auto size = static_cast<qsizetype>(text.size());
    return encoding == MessageEncoding::Utf8 ? QString::fromUtf8(text.data(), size)
                                             : QString::fromLocal8Bit(text.data(), size);
}

void ShowFailure(const std::string& message, MessageEncoding encoding) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), MessageText(message, encoding),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);

    // The box takes its width from its text alone, and the window system cuts
    // the title of a box that is narrower. Beside the title the bar holds the
    // window's icon and up to three buttons, each about a line high and wide,
    // and a line of margins: room for five lines' height in all.
    const QFontMetrics titleFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int titleWidth = titleFont.horizontalAdvance(ApplicationTitle()) + 5 * titleFont.height();
    if (auto* layout = qobject_cast<QGridLayout*>(box.layout())) {
        layout->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                        layout->rowCount(), 0, 1, layout->columnCount());
    }
    box.exec();
}

}  // namespace marrowick
