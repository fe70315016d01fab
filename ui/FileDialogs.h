#pragma once

// The file dialogs of the application's windows: Qt's own everywhere, built
// on first use and never destroyed.

#include <QString>
#include <QStringList>
#include <string>

#include "conversion/PriceListFormat.h"

class QFileDialog;
class QWidget;

namespace marrowick {

// The dialog `dialog` points to, built for `owner` on first use: Qt's own
// (the same behaviour on every host, and one that tests can drive while it
// is open), taking any name, asking nothing before replacing a file, with
// `filters` as its file types. Building it reads Qt's settings, whose
// registry keys it leaves as it found them.
QFileDialog& FileDialog(QWidget& owner, QFileDialog*& dialog, bool forSaving,
                        const QStringList& filters = {});

// Shows `dialog` for `owner` with `lastPath` chosen; false when it delivers
// no path, otherwise `path` and `lastPath` are the path delivered.
bool ChooseFile(QFileDialog& dialog, const QWidget& owner, QString& lastPath, QString& path);

// ChooseFile for a file the program writes: never `kept` (the bonds file
// open, say; a failure names it), and a file that exists only once the
// user says to replace it. False when the user cancels.
bool ChooseNewFile(QFileDialog& dialog, QWidget& owner, QString& lastPath, QString& path,
                   const QString& kept);

// Qt's file dialog writes its history into the user's settings when it is
// destroyed, and nothing turns that off: a window that goes hands its
// dialogs here, where they stay, hidden, until the process ends.
void KeepUntilTheProcessEnds(QFileDialog* dialog);

// A Save dialog's file types for price lists, one for each program,
// Quicken's first. Each lists every file, as the dialog always has, so that
// no extension is put to a typed name.
QStringList PriceListFileTypes();
QString PriceListFileType(PriceProgram program);
// The program of a file type of PriceListFileTypes(); Quicken for another.
PriceProgram ProgramOfFileType(const QString& type);

// Paths go to the conversion in the host's file-name bytes (UTF-8 on Windows).
std::string PathBytes(const QString& path);

}  // namespace marrowick
