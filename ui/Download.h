#pragma once

// The window's download: the dialog that asks which months, and a download
// run off the window's thread with its progress and a Cancel button.

#include <QDialog>

#include "fetch/DownloadPriceList.h"
#include "fetch/FetchOptions.h"
#include "fetch/PeriodRange.h"

class QDateEdit;
class QRadioButton;

namespace marrowick {

// "Download values": which months to download. OK delivers them; Cancel,
// Esc or the close button deliver nothing.
class TDownloadDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TDownloadDialog(QWidget* parent);

    QRadioButton* LatestMonth;
    QRadioButton* OneMonth;
    QDateEdit* Month;
    QRadioButton* FromMonth;
    QDateEdit* FirstMonth;
    QRadioButton* AllMonths;

    // The months chosen.
    PeriodRange Period() const;
};

// Downloads and converts as `request` says on a thread of its own, while a
// modal progress dialog tells what arrives and offers Cancel, and the
// windows go on painting and answering. Returns once the download has ended:
// normally when it succeeded or was cancelled (by the dialog's Cancel, by
// Esc, or by `cancel` being set, as closing the main window does). A failure
// of the download leaves as its ConversionFailure. `options.cancel` and
// `options.progress` are set here.
void RunDownload(QWidget* parent, const DownloadRequest& request, FetchOptions options,
                 std::atomic<bool>& cancel);

}  // namespace marrowick
