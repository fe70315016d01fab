// Runs the application's own start-up, then saves what the user sees: the
// main window, the help window opened from the first instruction line, the
// dialog that asks which months to download, and the window "My bonds" with
// a bonds file and a value file loaded.
// Usage: marrowick_screenshots <folder> <bonds file> <value file>
// (scripts/screenshots.sh runs it)
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "bonds/BondReport.h"
#include "bonds/BondsFile.h"
#include "ui/Bonds.h"
#include "ui/Download.h"
#include "ui/Help.h"
#include "ui/ReportPages.h"
#include "ui/StartUp.h"
#include "ui/WindowFrame.h"
#include "ui/main.h"

namespace {

QString folder;
QString bondsFile;
QString valueFile;
int failures = 0;

// A window that the display has not drawn yet grabs as one flat colour.
bool IsFlat(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) return false;
        }
    }
    return true;
}

// The window as the display shows it, taken from the screen once it has been
// drawn; a loaded machine may take longer than the fixed pause below.
QPixmap Grab(QWidget* window) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const QPixmap shot = window->screen()->grabWindow(window->winId());
        if (!shot.isNull() && !IsFlat(shot.toImage())) return shot;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return {};
}

void Save(QWidget* window, const char* name) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    const QPixmap shot = Grab(window);
    if (shot.isNull() || !shot.save(path, "PNG")) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), shot.width(), shot.height());
}

// Painting under a fresh X display takes a moment; a fixed pause keeps the
// tool free of test libraries.
constexpr int kSettle = 700;

void TakeShots() {
    using namespace marrowick;
    QTimer::singleShot(kSettle, [] {
        Save(Form1, "main-window.png");
        QTimer::singleShot(kSettle, [] {
            Save(Form2, "help-window.png");
            Form2->close();
        });
        // Returns once the help window has been closed above.
        Form1->Label1Click();
        TDownloadDialog months(Form1);
        PlaceDialog(months, *Form1);
        QTimer::singleShot(kSettle, [&months] {
            Save(&months, "download-dialog.png");
            months.reject();
        });
        months.exec();
        Form1->Button3Click();
        TBondsForm* bonds = Form1->BondsForm1;
        bonds->OpenBondsFile(bondsFile);
        bonds->LoadValuesFile(valueFile);
        bonds->AsOfMonth->setCurrentIndex(bonds->AsOfMonth->count() - 1);
        QTimer::singleShot(kSettle, [bonds] {
            Save(bonds, "bonds-window.png");
            // The report's page as Save as PDF writes it, for the README
            // (scripts/screenshots.sh turns its first page into a PNG).
            const Period month(2021, 6);
            const BondReport report =
                MakeBondReport(ReadBondsFile(bondsFile.toStdString()),
                               ReadValueTable(valueFile.toStdString(), month), month, 100);
            QFile pdf(folder + QStringLiteral("/report-page.pdf"));
            if (!pdf.open(QIODevice::WriteOnly) ||
                pdf.write(ReportPdf(report, QStringLiteral("bonds.csv"),
                                    QStringLiteral("2027-01-04"), 100)) <= 0) {
                std::fprintf(stderr, "could not save the report's page\n");
                ++failures;
            }
            bonds->close();
            Form1->close();
        });
    });
}

void Schedule() { QTimer::singleShot(0, TakeShots); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Schedule)

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <folder for the PNG files> <bonds file> <value file>\n",
                     argv[0]);
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    bondsFile = QString::fromLocal8Bit(argv[2]);
    valueFile = QString::fromLocal8Bit(argv[3]);
    const int code = marrowick::RunApplication();
    return code != 0 ? code : (failures == 0 ? 0 : 1);
}
