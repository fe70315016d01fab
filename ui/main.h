#pragma once

// The unit main: the main window TForm1, its click handlers and the failure box.

#include <QLabel>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string>

#include "conversion/Failures.h"
#include "conversion/FileLayer.h"
#include "conversion/PriceListFormat.h"
// The failure display, which every window of the application shares.
#include "ui/FailureBox.h"

class QComboBox;
class QFileDialog;
class QPushButton;

namespace marrowick {

class TBondsForm;
class TDownloadDialog;

// A label that reports a left click released over it.
class ClickLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The main window: the base-unit box, the button that asks for the two files
// and converts, the button that downloads and converts, and four link-like
// labels that open the help window.
class TForm1 : public QWidget {
    Q_OBJECT
  public:
    // `files` is the file system the conversion runs on; tests watch it.
    explicit TForm1(FileSystem& files = HostFileSystem());
    ~TForm1() override;

    QComboBox* ComboBox1;
    ClickLabel* Label1;
    ClickLabel* Label3;
    QPushButton* Button1;
    QLabel* Label5;
    ClickLabel* Label2;
    ClickLabel* Label4;
    QPushButton* Button2;
    QPushButton* Button3;
    // Built on first use: a file dialog costs more to build than the rest of
    // the start-up together. Each keeps its last delivered path while the
    // application runs, the Save dialog also its last delivered file type:
    // the program the price list is for. They outlive the window and are
    // never destroyed: a destroyed file dialog writes Qt's settings.
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    // Which months to download; built on first use, keeps its choice while
    // the application runs.
    TDownloadDialog* DownloadDialog1 = nullptr;
    // "My bonds"; built when first opened, so that the start stays as fast.
    TBondsForm* BondsForm1 = nullptr;

  public slots:
    // Asks for the value file, then the price list file and its type, then
    // converts into that type's lines.
    // A cancelled dialog ends the click with no file touched; a failed run
    // leaves as a ConversionFailure for the event guard to show.
    void Button1Click();
    // Asks which months to download, then for the price list file (the same
    // dialog as Button1Click's), then downloads them off the window's thread
    // with a progress dialog and converts them with the base unit of the box.
    // A cancel at any step ends the click with nothing written; a failure
    // leaves as a ConversionFailure for the event guard to show, the price
    // list file untouched.
    void Button2Click();
    // Opens the window "My bonds", building it the first time.
    void Button3Click();
    // Points the help window at the help page and shows it modally; returns
    // when it is closed again.
    void Label1Click();

  protected:
    // Closing the window during a download cancels it, so that the
    // application ends at once.
    void closeEvent(QCloseEvent* event) override;

  private:
    QFileDialog& SaveDialog();
    // Shows the Save dialog with its last path and file type; false when it
    // delivers no path. The type delivered becomes the last one.
    bool ChooseSaveFile(QString& path);

    FileSystem& files_;
    QString lastOpenPath_;
    QString lastSavePath_;
    PriceProgram lastSaveProgram_ = PriceProgram::Quicken;
    // Set while a download runs; the flag that cancels it.
    std::atomic<bool>* downloadCancel_ = nullptr;
};

extern TForm1* Form1;

}  // namespace marrowick
