// The window's download: which months, and the download off the window's
// thread with its progress.
#include "ui/Download.h"

#include <QButtonGroup>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>
#include <limits>
#include <thread>

#include "fetch/DownloadPart.h"
#include "fetch/FetchError.h"
#include "ui/WindowFrame.h"

namespace marrowick {
namespace {

// The first month the data set holds.
const QDate kFirstPublished{1992, 1, 1};

QDateEdit* MakeMonthPicker(QWidget* parent) {
    auto* picker = new QDateEdit(parent);
    // Year and month in the API's own form, whatever the user's locale.
    picker->setDisplayFormat(QStringLiteral("yyyy-MM"));
    const QDate today = QDate::currentDate();
    picker->setDateRange(kFirstPublished, QDate(today.year(), today.month(), 1));
    picker->setDate(QDate(today.year(), today.month(), 1).addMonths(-1));
    return picker;
}

std::string MonthText(const QDateEdit& picker) {
    return picker.date().toString(QStringLiteral("yyyy-MM")).toStdString();
}

}  // namespace

TDownloadDialog::TDownloadDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Download values"));
    LatestMonth = new QRadioButton(QStringLiteral("The latest month"), this);
    OneMonth = new QRadioButton(QStringLiteral("One month:"), this);
    Month = MakeMonthPicker(this);
    FromMonth = new QRadioButton(QStringLiteral("Every month from"), this);
    FirstMonth = MakeMonthPicker(this);
    FirstMonth->setDate(QDate(2019, 1, 1));
    AllMonths = new QRadioButton(QStringLiteral("Every month published"), this);
    LatestMonth->setChecked(true);

    auto* choices = new QButtonGroup(this);
    for (QRadioButton* choice : {LatestMonth, OneMonth, FromMonth, AllMonths}) {
        choices->addButton(choice);
    }
    // A month picker counts only with its own choice.
    Month->setEnabled(false);
    FirstMonth->setEnabled(false);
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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

PeriodRange TDownloadDialog::Period() const {
    if (OneMonth->isChecked()) return {MonthText(*Month), MonthText(*Month)};
    if (FromMonth->isChecked()) return {MonthText(*FirstMonth), std::string()};
    if (AllMonths->isChecked()) return {};
    return {"latest", "latest"};
}

void RunDownload(QWidget* parent, const DownloadRequest& request, FetchOptions options,
                 std::atomic<bool>& cancel) {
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
    const QString months = request.period.IsLatest()
                               ? QStringLiteral("the latest month")
                               : QString::fromStdString(request.period.Text());
    progress.setLabelText(QStringLiteral("Fetching %1 \u2026").arg(months));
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
                progress.setLabelText(QStringLiteral("Fetching %1 \u2026").arg(period));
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
                progress.setLabelText(QStringLiteral("Fetching %1: %2 of %3 records")
                                          .arg(*shown)
                                          .arg(received)
                                          .arg(total));
            },
            Qt::QueuedConnection);
    };

    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            DownloadThroughPart(download, options);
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
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const DownloadCancelled&) {
        // Cancelled: nothing written, nothing to say.
    }
}

}  // namespace marrowick
