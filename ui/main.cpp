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
#include <QWindow>
#include <new>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "conversion/ConvertValueFile.h"
#include "conversion/Failures.h"
#include "conversion/SystemText.h"
#include "download/DownloadPart.h"
#include "ui/Download.h"
#include "ui/Help.h"
#include "ui/ShellRules.h"
#include "ui/ToolkitSettings.h"
#include "ui/WindowFont.h"
#include "ui/WindowFrame.h"

namespace marrowick {

TForm1* Form1 = nullptr;

namespace {

QString& TitleStorage() {
    static QString title;
    return title;
}

// Designed at 96 dpi: client area, outer size and outer top-left corner.
constexpr QSize kClientSize{293, 145};
constexpr QSize kOuterSize{301, 172};
constexpr QPoint kDesignedPosition{314, 799};

const QColor kLinkBlue{0, 0, 255};

// The Save dialog's file types, one for each program, Quicken's first and
// chosen at the start. Each lists every file, as the dialog always has, so
// that no extension is put to a typed name.
QString SaveFilterOf(PriceProgram program) {
    return QString::fromUtf8(RowOf(program).saveLabel.data(),
                             static_cast<qsizetype>(RowOf(program).saveLabel.size())) +
           QStringLiteral(" (*)");
}

PriceProgram ProgramOfSaveFilter(const QString& filter) {
    for (const PriceProgramRow& row : kPricePrograms) {
        if (filter == SaveFilterOf(row.program)) return row.program;
    }
    return kPricePrograms.front().program;
}

// Paths go to the conversion in the host's file-name bytes (UTF-8 on Windows).
std::string PathBytes(const QString& path) {
#ifdef _WIN32
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

// Sets the wait cursor for the lifetime of a conversion run.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Qt's file dialog writes its history, folder and layout into the user's
// settings when it is destroyed (a file on Linux, the registry on Windows,
// the preferences on macOS), and nothing turns that off. So a dialog is never
// destroyed: when its main window goes, the dialog is kept here, hidden and
// still reachable, until the process ends and the system takes back its
// memory. The list itself is never destroyed either.
void KeepUntilTheProcessEnds(QFileDialog* dialog) {
    static auto* const kept = new std::vector<QFileDialog*>;
    dialog->setParent(nullptr);
    kept->push_back(dialog);
}

// A push button that Return and the keypad's Enter click while it has the
// focus, as Space does. Qt gives Enter only to default buttons, and this
// window has none on purpose: Enter in the base-unit box must not convert.
class EnterClickButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
            QPushButton::keyPressEvent(event);
            return;
        }
        // A held key clicks once, as a held Space does.
        if (!event->isAutoRepeat()) click();
    }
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

const QString& ApplicationTitle() { return TitleStorage(); }

void SetApplicationTitle(const QString& title) { TitleStorage() = title; }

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

    setTabOrder(ComboBox1, Button1);
    setTabOrder(Button1, Button2);
    ComboBox1->setFocus();

    // Guarded here as well as around the event: Qt's code between the event
    // and the slot is not built to be unwound, and a failure passing through
    // it would skip its clean-up.
    connect(Button1, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { Button2Click(); }); });
    for (ClickLabel* label : {Label1, Label2, Label3, Label4}) {
        connect(label, &ClickLabel::clicked, this,
                [this] { RunGuarded([this] { Label1Click(); }); });
    }
    // The labels take no focus; F1 is the keyboard's way to the help page.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { RunGuarded([this] { Label1Click(); }); });

    resize(kClientSize);
    // The designed corner lies off screens smaller than about 1100 x 1000
    // pixels; there the window moves just enough to be seen whole.
    const QScreen* screen = QGuiApplication::screenAt(kDesignedPosition);
    if (!screen) screen = QGuiApplication::primaryScreen();
    move(screen ? FitOnScreen(kDesignedPosition, kOuterSize, screen->availableGeometry())
                : kDesignedPosition);
}

TForm1::~TForm1() {
    for (QFileDialog* dialog : {OpenDialog1, SaveDialog1}) {
        if (dialog) KeepUntilTheProcessEnds(dialog);
    }
}

QFileDialog& TForm1::FileDialog(QFileDialog*& dialog, bool forSaving) {
    if (!dialog) {
        // Building the dialog, and making its widgets below, reads Qt's settings.
        const SettingsKeysKeptAsFound settingsKeys;
        dialog = new QFileDialog(this);
        // Qt's own dialog on every host: the same behaviour everywhere, and
        // one that tests can drive while it is open.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Any name is accepted, also one that does not exist yet.
        dialog->setFileMode(QFileDialog::AnyFile);
        if (forSaving) {
            QStringList filters;
            for (const PriceProgramRow& row : kPricePrograms) filters << SaveFilterOf(row.program);
            dialog->setNameFilters(filters);
        }
    }
    return *dialog;
}

bool TForm1::Choose(QFileDialog& dialog, QString& lastPath, QString& path) {
    if (!lastPath.isEmpty()) dialog.selectFile(lastPath);
    PlaceDialog(dialog, *this);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.size() != 1 || chosen.front().isEmpty()) return false;
    path = lastPath = chosen.front();
    return true;
}

bool TForm1::ChooseSaveFile(QString& path) {
    QFileDialog& dialog = FileDialog(SaveDialog1, true);
    // The type first: choosing it may touch the name box, which Choose then fills.
    dialog.selectNameFilter(SaveFilterOf(lastSaveProgram_));
    if (!Choose(dialog, lastSavePath_, path)) return false;
    lastSaveProgram_ = ProgramOfSaveFilter(dialog.selectedNameFilter());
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
    if (!Choose(FileDialog(OpenDialog1, false), lastOpenPath_, input)) return;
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
    FetchOptions options;
    // A mirror or proxy with the same interface (and the tests' local server).
    if (const QString api = qEnvironmentVariable("MARROWICK_API_BASE"); !api.isEmpty()) {
        options.apiBase = api.toStdString();
    }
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

void TForm1::closeEvent(QCloseEvent* event) {
    if (downloadCancel_ != nullptr) *downloadCancel_ = true;
    QWidget::closeEvent(event);
}

void TForm1::Label1Click() {
    Form2->WebBrowser1->Navigate(HelpPagePath());
    Form2->ShowModal(this);
}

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
