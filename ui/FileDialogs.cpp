// The file dialogs of the application's windows.
#include "ui/FileDialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWindow>
#include <string>
#include <vector>

#include "conversion/Failures.h"
#include "conversion/FileLayer.h"
#include "ui/FailureBox.h"
#include "ui/ToolkitSettings.h"
#include "ui/WindowFrame.h"

namespace marrowick {

QFileDialog& FileDialog([[maybe_unused]] QWidget& owner, QFileDialog*& dialog, bool forSaving,
                        const QStringList& filters) {
    if (!dialog) {
        // Building the dialog, and making its widgets below, reads Qt's settings.
        const SettingsKeysKeptAsFound settingsKeys;
        // Without a parent widget: a file dialog once shown among a
        // window's children competes with that window's Alt keys (its
        // buttons' mnemonics) for good. It is held over its owner through
        // its native window instead, while it is shown (ChooseFile).
        dialog = new QFileDialog(nullptr);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Any name is accepted, also one that does not exist yet.
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!filters.isEmpty()) dialog->setNameFilters(filters);
    }
    return *dialog;
}

bool ChooseFile(QFileDialog& dialog, const QWidget& owner, QString& lastPath, QString& path) {
    if (!lastPath.isEmpty()) dialog.selectFile(lastPath);
    PlaceDialog(dialog, owner);
    // Over its owner while it is shown, and nobody's once it is hidden:
    // the shortcuts of a hidden transient window compete with its owner's.
    dialog.winId();
    QWindow* const window = dialog.windowHandle();
    if (window != nullptr) window->setTransientParent(owner.window()->windowHandle());
    const int result = dialog.exec();
    if (window != nullptr) window->setTransientParent(nullptr);
    // The name box's list of completions is a window of its own: left open
    // by a Return, it would stay over the owner and take its next key.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (completer->popup() != nullptr) completer->popup()->hide();
    }
    if (result != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.size() != 1 || chosen.front().isEmpty()) return false;
    path = lastPath = chosen.front();
    return true;
}

bool ChooseNewFile(QFileDialog& dialog, QWidget& owner, QString& lastPath, QString& path,
                   const QString& kept) {
    for (;;) {
        if (!ChooseFile(dialog, owner, lastPath, path)) return false;
        const std::string bytes = PathBytes(path);
        if (!kept.isEmpty() && NameTheSameFile(PathBytes(kept), bytes)) {
            throw ConversionFailure(
                bytes + " is the bonds file open in this window; name another file",
                MessageEncoding::Utf8);
        }
        if (!QFileInfo::exists(path)) return true;
        QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                        QFileInfo(path).fileName() +
                            QStringLiteral(" already exists. Do you want to replace it?"),
                        QMessageBox::Yes | QMessageBox::No, &owner);
        box.setDefaultButton(QMessageBox::No);
        PlaceDialog(box, owner);
        if (box.exec() == QMessageBox::Yes) return true;
    }
}

void KeepUntilTheProcessEnds(QFileDialog* dialog) {
    // The list itself is never destroyed either.
    static auto* const kept = new std::vector<QFileDialog*>;
    if (dialog == nullptr) return;
    dialog->setParent(nullptr);
    kept->push_back(dialog);
}

QString PriceListFileType(PriceProgram program) {
    const std::string_view label = RowOf(program).saveLabel;
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())) +
           QStringLiteral(" (*)");
}

QStringList PriceListFileTypes() {
    QStringList types;
    for (const PriceProgramRow& row : kPricePrograms) types << PriceListFileType(row.program);
    return types;
}

PriceProgram ProgramOfFileType(const QString& type) {
    for (const PriceProgramRow& row : kPricePrograms) {
        if (type == PriceListFileType(row.program)) return row.program;
    }
    return kPricePrograms.front().program;
}

std::string PathBytes(const QString& path) {
#ifdef _WIN32
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

}  // namespace marrowick
