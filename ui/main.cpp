// The unit main: the main window TForm1, its click handlers and the failure box.
// The program's entry point, main(), is in Marrowick.cpp beside it.
#include "ui/main.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpacerItem>
#include <QStyle>
#include <QWindow>
#include <new>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "conversion/SystemText.h"
#include "download/DownloadPartLoader.h"
#include "ui/Bonds.h"
#include "ui/Download.h"
#include "ui/EnterClickButton.h"
#include "ui/FileDialogs.h"
#include "ui/Help.h"
#include "ui/ShellRules.h"
#include "ui/WindowFont.h"
#include "ui/WindowFrame.h"

namespace marrowick {

TForm1* Form1 = nullptr;

namespace {

// Designed at 96 dpi: client area, outer size and outer top-left corner.
constexpr QSize kClientSize{293, 145};
constexpr QSize kOuterSize{301, 172};
constexpr QPoint kDesignedPosition{314, 799};

const QColor kLinkBlue{0, 0, 255};

// Sets the wait cursor for the lifetime of a conversion run.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

ClickLabel* MakeLink(QWidget* parent, const QString& text, QPoint place) {
    auto* label = new ClickLabel(text, parent);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
    label->setAutoFillBackground(true);
    label->move(place);
    label->adjustSize();
    return label;
}

}  // namespace

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

TForm1::TForm1(FileSystem& files) : files_(files) {
    setWindowTitle(QStringLiteral("Marrowick"));
    setFont(WindowFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    palette.setColor(QPalette::WindowText, kLinkBlue);
    palette.setColor(QPalette::Text, kLinkBlue);
    setPalette(palette);
    setAutoFillBackground(true);

    // Created in tab order: the box first, then the button.
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("25"),
                         QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("500"),
                         QStringLiteral("1000")});
    // The text is handed over exactly as typed: no completion, nothing added
    // to the list on Enter.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setMaxVisibleItems(8);
    ComboBox1->setCurrentIndex(ComboBox1->findText(QStringLiteral("100")));
    ComboBox1->setGeometry(8, 8, 49, 21);

    Label1 = MakeLink(this, QStringLiteral("Choose a base dollar unit of bonds"), {64, 16});
    Label3 = MakeLink(
        this, QStringLiteral("Download the ascii file of values from treasurydirect.gov"), {8, 40});

    Button1 = new EnterClickButton(QStringLiteral("Open, Convert, Save"), this);
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    Button1->setGeometry(8, 64, 113, 25);

    Label5 = new QLabel(QStringLiteral("Get a drink"), this);
    QPalette plain = Label5->palette();
    plain.setColor(QPalette::WindowText, Qt::black);
    Label5->setPalette(plain);
    Label5->setAutoFillBackground(true);
    Label5->move(136, 72);
    Label5->adjustSize();

    Label2 = MakeLink(this, QStringLiteral("Enter YOUR savings bond info in quicken"), {8, 96});
    Label4 = MakeLink(
        this, QStringLiteral("Import the current vlaues into your accounting software"), {8, 120});

    // In the free space right of "Get a drink", as high as Button1.
    Button2 = new EnterClickButton(QStringLiteral("Download\u2026"), this);
    Button2->setAutoDefault(false);
    Button2->setDefault(false);
    Button2->setGeometry(196, 64, 89, 25);

    // Where it fits whole in the free space right of Label2, between the
    // buttons above and Label4 below; else in a row of its own below the
    // designed controls, the window growing by that row.
    Button3 = new EnterClickButton(QStringLiteral("My bonds\u2026"), this);
    Button3->setAutoDefault(false);
    Button3->setDefault(false);
    const QRect freeSpace(Label2->geometry().right() + 4, 91, 0, 25);
    const int room = kClientSize.width() - 8 - freeSpace.left();
    // Its text whole with the style's margins; the style's own size hint
    // asks a width no text needs.
    const int margins = 2 * (Button3->style()->pixelMetric(QStyle::PM_ButtonMargin) +
                             Button3->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    const bool fits = Button3->fontMetrics().horizontalAdvance(Button3->text()) + margins <= room;
    if (fits) {
        Button3->setGeometry(freeSpace.left(), freeSpace.top(), room, 25);
    } else {
        Button3->setGeometry(8, kClientSize.height(), Button3->sizeHint().width(), 25);
    }

    setTabOrder(ComboBox1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    ComboBox1->setFocus();

    // Guarded here as well as around the event: Qt's code between the event
    // and the slot is not built to be unwound, and a failure passing through
    // it would skip its clean-up.
    connect(Button1, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Button3Click(); }); });
    // The bonds window's shares and prices follow the base unit.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] {
        if (BondsForm1 != nullptr) BondsForm1->Revalue();
    });
    for (ClickLabel* label : {Label1, Label2, Label3, Label4}) {
        connect(label, &ClickLabel::clicked, this,
                [this] { RunGuarded([this] { Label1Click(); }); });
    }
    // The labels take no focus; F1 is the keyboard's way to the help page.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { RunGuarded([this] { Label1Click(); }); });

    resize(fits ? kClientSize : kClientSize + QSize(0, 33));
    // The designed corner lies off screens smaller than about 1100 x 1000
    // pixels; there the window moves just enough to be seen whole.
    const QScreen* screen = QGuiApplication::screenAt(kDesignedPosition);
    if (!screen) screen = QGuiApplication::primaryScreen();
    move(screen ? FitOnScreen(kDesignedPosition, kOuterSize, screen->availableGeometry())
                : kDesignedPosition);
}

TForm1::~TForm1() {
    // A window of its own, with a focus chain of its own; it goes with this one.
    delete BondsForm1;
    for (QFileDialog* dialog : {OpenDialog1, SaveDialog1}) {
        if (dialog) KeepUntilTheProcessEnds(dialog);
    }
}

QFileDialog& TForm1::SaveDialog() {
    return FileDialog(*this, SaveDialog1, true, PriceListFileTypes());
}

bool TForm1::ChooseSaveFile(QString& path) {
    QFileDialog& dialog = SaveDialog();
    // The type first: choosing it may touch the name box, which ChooseFile then fills.
    dialog.selectNameFilter(PriceListFileType(lastSaveProgram_));
    if (!ChooseFile(dialog, *this, lastSavePath_, path)) return false;
    lastSaveProgram_ = ProgramOfFileType(dialog.selectedNameFilter());
    return true;
}

namespace {

// The base unit of the box as the conversion takes it, as the command line
// hands it over too.
BaseUnitText BaseUnitOf(const QComboBox& box) {
    return BaseUnitAsTyped(box.currentText().toStdString());
}

}  // namespace

void TForm1::Button1Click() {
    QString input;
    QString output;
    if (!ChooseFile(FileDialog(*this, OpenDialog1, false), *this, lastOpenPath_, input)) return;
    if (!ChooseSaveFile(output)) return;

    const WaitCursor waiting;
    const BaseUnitText base = BaseUnitOf(*ComboBox1);
    PriceListFormat format;
    format.program = lastSaveProgram_;
    ConvertValueFile(PathBytes(input), PathBytes(output), base.text, files_, base.encoding, format);
}

void TForm1::Button2Click() {
    // A missing download part is said before anything is asked.
    LoadDownloadPart();
    if (!DownloadDialog1) DownloadDialog1 = new TDownloadDialog(this);
    PlaceDialog(*DownloadDialog1, *this);
    if (DownloadDialog1->exec() != QDialog::Accepted) return;
    QString output;
    if (!ChooseSaveFile(output)) return;

    DownloadRequest request;
    request.period = DownloadDialog1->Period();
    request.outputPath = PathBytes(output);
    const BaseUnitText base = BaseUnitOf(*ComboBox1);
    request.baseUnitText = base.text;
    request.baseUnitEncoding = base.encoding;
    request.format.program = lastSaveProgram_;
    const FetchOptions options = WindowFetchOptions();
    std::atomic<bool> cancel = false;
    downloadCancel_ = &cancel;
    std::optional<DownloadResult> result;
    try {
        result = RunDownload(this, request, options, cancel);
    } catch (...) {
        downloadCancel_ = nullptr;
        throw;
    }
    downloadCancel_ = nullptr;
    // Said at once, so that a wrong month or a short history is seen.
    if (result && isVisible()) {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(),
                        DownloadResultText(*result, QFileInfo(output).fileName()), QMessageBox::Ok,
                        this);
        box.setTextFormat(Qt::PlainText);
        PlaceDialog(box, *this);
        box.exec();
    }
}

void TForm1::Button3Click() {
    if (!BondsForm1) {
        BondsForm1 = new TBondsForm(*ComboBox1, *this);
        PlaceDialog(*BondsForm1, *this);
    }
    BondsForm1->show();
    BondsForm1->raise();
    BondsForm1->activateWindow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (downloadCancel_ != nullptr) *downloadCancel_ = true;
    QWidget::closeEvent(event);
}

void TForm1::Label1Click() {
    Form2->WebBrowser1->Navigate(HelpPagePath());
    Form2->ShowModal(this);
}

}  // namespace marrowick
