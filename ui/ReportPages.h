#pragma once

// The report of the bonds as pages: for the system's printer and for a PDF
// file, the same page that `marrowick-convert --report --format html`
// writes, drawn page by page so that a long inventory shows its progress.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "bonds/BondReport.h"

class QFileDialog;
class QPagedPaintDevice;
class QWidget;

namespace marrowick {

// Draws `report` on `device`, from its first page: a title with the value
// month and `made` (the day), the table with its head on every page, money
// as "$7,216.00" right-aligned, the totals, what has stopped earning, the
// legend of the notes and of Shares, and the bonds file's name. Black on
// white. `page` is told each page as it is begun, and ends the drawing
// where it answers false. Returns whether every page was drawn.
bool PaintReport(QPagedPaintDevice& device, const BondReport& report, const QString& bondsFile,
                 const QString& made, std::int32_t baseUnit,
                 const std::function<bool(int page)>& page = {});

// The report as the bytes of a PDF file, on A4 or Letter paper by the
// user's locale; nothing where `page` ended the drawing.
QByteArray ReportPdf(const BondReport& report, const QString& bondsFile, const QString& made,
                     std::int32_t baseUnit, const std::function<bool(int page)>& page = {});

// An HTML page (the tax year's, the plan's) on the printer the user
// chooses in the system's print dialog, in landscape.
void PrintHtmlPage(QWidget& owner, const QString& html);
// The same page as the bytes of a PDF file, in landscape.
QByteArray HtmlPagePdf(const QString& html);

// The PDF file a window saves, chosen in `dialog` (built on first use) as
// ChooseNewFile chooses, ".pdf" added to a name without an extension;
// nothing when the user cancels.
std::optional<QString> ChoosePdfFile(QWidget& owner, QFileDialog*& dialog, QString& lastPath,
                                     const QString& kept);

}  // namespace marrowick
