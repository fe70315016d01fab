// The window's download: which months, and the download off the window's
// thread with its progress.
#include "ui/Download.h"

#include <QButtonGroup>
#include <QDate>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "conversion/Period.h"
#include "download/DownloadPartLoader.h"
#include "download/DownloadText.h"
#include "ui/WindowFrame.h"

namespace marrowick {
namespace {

// A field for a month as the data set names it. Only what can become one is
// taken while typing; a typed month is never completed or changed.
QLineEdit* MakeMonthField(QWidget* parent, const QDate& month) {
    auto* field = new QLineEdit(month.toString(QStringLiteral("yyyy-MM")), parent);
    field->setPlaceholderText(QStringLiteral("YYYY-MM"));
    field->setMaxLength(7);
    // Accepts each stage of typing, such as 2021, 2021- and 2021-0, so it cannot tell whether the
    // month is complete. That is left to MonthOf when the dialog is accepted. The field owns the
    // validator.
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,4}(-[0-9]{0,2})?")), field));
    // Six digits and a dash, with room to spare in any font and style.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000-0000")) +
                         2 * field->fontMetrics().height());
    return field;
}

// Empty when the text is not a month, which accept relies on to refuse it.
std::optional<Period> MonthOf(const QLineEdit& field) {
    return Period::Parse(field.text().toStdString());
}

}  // namespace

TDownloadDialog::TDownloadDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Download values"));
    const QDate today = QDate::currentDate();
    const QDate thisMonth(today.year(), today.month(), 1);
    LatestMonth = new QRadioButton(QStringLiteral("The latest month"), this);
    OneMonth = new QRadioButton(QStringLiteral("One month:"), this);
    // The month before the current one is offered, so in January 2022 the field starts with
    // 2021-12.
    Month = MakeMonthField(this, thisMonth.addMonths(-1));
    FromMonth = new QRadioButton(QStringLiteral("Every month from"), this);
    FirstMonth = MakeMonthField(this, QDate(2019, 1, 1));
    AllMonths = new QRadioButton(QStringLiteral("Every month published"), this);
    Problem = new QLabel(this);
    Problem->setWordWrap(true);
    QPalette warning = Problem->palette();
    warning.setColor(QPalette::WindowText, QColor(170, 0, 0));
    Problem->setPalette(warning);
    Problem->hide();
    LatestMonth->setChecked(true);

    auto* choices = new QButtonGroup(this);
    for (QRadioButton* choice : {LatestMonth, OneMonth, FromMonth, AllMonths}) {
        choices->addButton(choice);
    }
    // A month field counts only with its own choice.
    Month->setEnabled(false);
    FirstMonth->setEnabled(false);
    // The toggled state is passed straight to setEnabled, so the field is enabled when its choice
    // is taken and disabled when another one is.
    connect(OneMonth, &QRadioButton::toggled, Month, &QWidget::setEnabled);
    connect(FromMonth, &QRadioButton::toggled, FirstMonth, &QWidget::setEnabled);

    auto* grid = new QGridLayout;
    grid->addWidget(LatestMonth, 0, 0, 1, 3);
    grid->addWidget(OneMonth, 1, 0);
    grid->addWidget(Month, 1, 1);
    grid->addWidget(FromMonth, 2, 0);
    grid->addWidget(FirstMonth, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("to the latest"), this), 2, 2);
    grid->addWidget(AllMonths, 3, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Connected to this class's accept, which checks the month before the dialog may close.
    connect(buttons, &QDialogButtonBox::accepted, this, &TDownloadDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Problem);
    layout->addWidget(buttons);
    // The dialog follows its layout's size, so it grows when Problem appears and shrinks when it
    // is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TDownloadDialog::accept() {
    // Just the field of the chosen option is checked. Unfinished text in a disabled field does not
    // hold up the dialog.
    QLineEdit* field = OneMonth->isChecked()    ? Month
                       : FromMonth->isChecked() ? FirstMonth
                                                : nullptr;
    if (field != nullptr && !MonthOf(*field)) {
        // Said where the user looks, without a box of its own.
        Problem->setText(QStringLiteral("'%1' is not a month: type it as YYYY-MM, for example "
                                        "2021-07.")
                             .arg(field->text()));
        Problem->show();
        field->setFocus();
        // The whole text is selected, so that typing replaces it.
        field->selectAll();
        return;
    }
    Problem->hide();
    QDialog::accept();
}

// Meant for after the dialog was accepted: accept has then made sure that the chosen field holds a
// month. One month, 2021-07, becomes the range from 2021-07 to 2021-07; a start without an end
// leaves the range open towards the latest.
PeriodRange TDownloadDialog::Period() const {
    if (OneMonth->isChecked()) return PeriodRange::Between(MonthOf(*Month), MonthOf(*Month));
    if (FromMonth->isChecked()) return PeriodRange::Between(MonthOf(*FirstMonth), std::nullopt);
    if (AllMonths->isChecked()) return {};
    return PeriodRange::Latest();
}

QString DownloadResultText(const DownloadResult& result, const QString& fileName) {
    const DownloadSummary& summary = result.summary;
    QString text = QStringLiteral("Saved %1: %2 prices in %3.")
                       .arg(QString::fromStdString(MonthsSpanText(summary)),
                            QString::fromStdString(GroupedCount(summary.prices)), fileName);
    for (const std::string& warning : result.warnings) {
        text += QStringLiteral("\n") + QString::fromStdString(warning) + QStringLiteral(".");
    }
    return text;
}

FetchOptions WindowFetchOptions() {
    FetchOptions options;
    // A mirror or proxy with the same interface (and the tests' local server).
    if (const QString api = qEnvironmentVariable("MARROWICK_API_BASE"); !api.isEmpty()) {
        options.apiBase = api.toStdString();
    }
    return options;
}

std::optional<DownloadResult> RunDownload(QWidget* parent, const DownloadRequest& request,
                                          FetchOptions options, std::atomic<bool>& cancel) {
    QProgressDialog progress(parent);
    progress.setWindowTitle(QStringLiteral("Download values"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // Shown below, once and at once: the dialog's own timer would show it
    // again after Esc has closed it.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    // No total before the first page.
    progress.setRange(0, 0);
    const QString months = QString::fromStdString(request.period.Text());
    progress.setLabelText(QString::fromStdString(FetchingText(request.period.Text())));
    // Its Cancel button, its close button, and Esc.
    QObject::connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    QObject::connect(&progress, &QDialog::rejected, [&cancel] { cancel = true; });

    // The download's thread tells the window what arrives through queued
    // calls, which the window's thread runs.
    DownloadRequest download = request;
    auto shown = std::make_shared<QString>(months);
    download.fetching = [&progress, shown](const std::string& period) {
        QMetaObject::invokeMethod(
            &progress,
            [&progress, shown, period = QString::fromStdString(period)] {
                *shown = period;
                progress.setLabelText(QString::fromStdString(FetchingText(period.toStdString())));
            },
            Qt::QueuedConnection);
    };
    options.cancel = &cancel;
    options.progress = [&progress, shown](std::uint64_t received, std::uint64_t total) {
        QMetaObject::invokeMethod(
            &progress,
            [&progress, shown, received, total] {
                const std::uint64_t scale = total > 1000000 ? 1000 : 1;
                progress.setRange(0, static_cast<int>(total / scale));
                progress.setValue(static_cast<int>(received / scale));
                progress.setLabelText(
                    QString::fromStdString(ProgressText(shown->toStdString(), received, total)));
            },
            Qt::QueuedConnection);
    };

    DownloadResult result;
    std::mutex warnings;
    download.warning = [&](const std::string& warning) {
        const std::lock_guard lock(warnings);
        result.warnings.push_back(warning);
    };

    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            result.summary = DownloadThroughPart(download, options);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    PlaceDialog(progress, *parent);
    progress.show();
    loop.exec();
    // The loop also ends when the application quits: the download then
    // stops within a tenth of a second.
    cancel = true;
    worker.join();
    if (!failure) return result;
    try {
        std::rethrow_exception(failure);
    } catch (const DownloadCancelled&) {
        // Cancelled: nothing written, nothing to say.
    }
    return std::nullopt;
}

}  // namespace marrowick
