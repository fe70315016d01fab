#pragma once

// The window's download: the dialog that asks which months, and a download
// run off the window's thread with its progress and a Cancel button.

#include <QDialog>
#include <QString>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "download/DownloadInterface.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace marrowick {

// "Download values": which months to download. A month is typed as the
// data set names it (YYYY-MM); OK delivers the months chosen, or, for a
// typed month that is not one, says so under the fields and stays open.
// Cancel, Esc or the close button deliver nothing.
class TDownloadDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TDownloadDialog(QWidget* parent);

    QRadioButton* LatestMonth;
    QRadioButton* OneMonth;
    QLineEdit* Month;
    QRadioButton* FromMonth;
    QLineEdit* FirstMonth;
    QRadioButton* AllMonths;
    // Why OK was refused; hidden until then.
    QLabel* Problem;

    // The months chosen; valid once the dialog has been accepted.
    PeriodRange Period() const;

  public slots:
    void accept() override;
};

// What a download that succeeded wrote, and what the user should know of it.
struct DownloadResult {
    DownloadSummary summary;
    std::vector<std::string> warnings;
};

// The text that tells a successful download: "Saved 2023-05: 1,368 prices in
// prices.csv.", then each warning on a line of its own.
QString DownloadResultText(const DownloadResult& result, const QString& fileName);

// The options of a download from the window: the Treasury's API, or the
// mirror or proxy that the variable MARROWICK_API_BASE names.
FetchOptions WindowFetchOptions();

// Downloads and converts as `request` says on a thread of its own, while a
// modal progress dialog tells what arrives and offers Cancel, and the
// windows go on painting and answering. Returns once the download has ended:
// what it wrote when it succeeded, nothing when it was cancelled (by the
// dialog's Cancel, by Esc, or by `cancel` being set, as closing the main
// window does). A failure of the download leaves as its ConversionFailure.
// `options.cancel` and `options.progress` are set here.
std::optional<DownloadResult> RunDownload(QWidget* parent, const DownloadRequest& request,
                                          FetchOptions options, std::atomic<bool>& cancel);

}  // namespace marrowick
