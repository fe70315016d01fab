// The report of the bonds as pages.
#include "ui/ReportPages.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <algorithm>
#include <vector>

#include "bonds/BondValuation.h"
#include "ui/FileDialogs.h"
#include "ui/Utf8Text.h"
#include "ui/WindowFrame.h"

namespace marrowick {
namespace {

// A cell as the page shows it: money as a person reads it.
QString CellText(const ReportCell& cell) {
    // The test is whether an amount is present, not its value: zero cents still prints as money.
    return cell.cents ? Utf8Text(DollarsText(*cell.cents)) : Utf8Text(cell.text);
}

// Draws the report on one painter, page after page.
class Pages {
  public:
    // The device, the painter and `page` are held by reference and must outlive this object. The
    // painter must already have begun, since its viewport gives the page's size.
    Pages(QPagedPaintDevice& device, QPainter& painter, const std::function<bool(int)>& page)
        : device_(device), painter_(painter), page_(page) {
        area_ = QRectF(QPointF(0, 0), QSizeF(painter.viewport().size()));
    }

    // Begins the drawing on the first page; false where `page` ended it.
    bool Begin() { return Tell(); }
    // A new page; false where `page` ended the drawing.
    bool NewPage() {
        // The new page's coordinates start again at its top, so the position goes back to 0 with
        // it.
        device_.newPage();
        y_ = 0;
        return Tell();
    }
    double Width() const { return area_.width(); }
    double Room() const { return area_.height() - y_; }
    double Y() const { return y_; }
    void Advance(double height) { y_ += height; }
    QPainter& Painter() { return painter_; }

    // A paragraph of `text` across the page, on a new page where it would
    // not fit; false where the drawing was ended.
    bool Paragraph(const QString& text, const QFont& font) {
        painter_.setFont(font);
        // The painter measures with its current font, so the font must be set before this.
        const QRectF bounds =
            painter_.boundingRect(QRectF(0, 0, Width(), area_.height()), Qt::TextWordWrap, text);
        // At the top of a page no new one is begun, so a paragraph taller than a whole page
        // doesn't leave a blank page before it.
        if (bounds.height() > Room() && y_ > 0 && !NewPage()) return false;
        painter_.drawText(QRectF(0, y_, Width(), bounds.height()), Qt::TextWordWrap, text);
        // The half line of space may carry the position past the bottom. Room() is then negative,
        // and whatever comes next begins a new page.
        y_ += bounds.height() + QFontMetricsF(font).height() * 0.5;
        return true;
    }

  private:
    bool Tell() {
        ++number_;
        // Pages are counted from 1, and the callback hears of each before anything is drawn on it.
        // An empty `page` means nobody wants to be told, and the drawing goes on.
        return !page_ || page_(number_);
    }

    QPagedPaintDevice& device_;
    QPainter& painter_;
    const std::function<bool(int)>& page_;
    QRectF area_;
    double y_ = 0;
    int number_ = 0;
};

// The table's columns: each as wide as its widest cell, in a font small
// enough that the table fits the page's width.
struct TableLayout {
    QFont font;
    std::vector<double> widths;
    double rowHeight = 0;
    double padding = 0;
};

// Tries 8 points, then 7.5 and so on, and stops at the first size whose columns fit `pageWidth`.
// Steps of a half are exact in binary, so 4 is tried too; its layout is the one returned when no
// larger size fits.
TableLayout LayOut(const std::vector<ReportRow>& rows, double pageWidth, QPaintDevice& device) {
    TableLayout layout;
    for (double points = 8; points >= 4; points -= 0.5) {
        layout.font = QFont(QStringLiteral("Sans Serif"));
        layout.font.setStyleHint(QFont::SansSerif);
        layout.font.setPointSizeF(points);
        // Bold, as the head and the totals are drawn: the widest a cell is.
        QFont bold = layout.font;
        bold.setBold(true);
        // Measured for the device, the widths are in the same units as the painter's coordinates.
        // Without it they would follow the screen's resolution.
        const QFontMetricsF metrics(bold, &device);
        layout.padding = metrics.averageCharWidth() * 0.6;
        layout.rowHeight = metrics.height() * 1.3;
        layout.widths.assign(kReportColumns.size(), 0);
        for (std::size_t k = 0; k < kReportColumns.size(); ++k) {
            // The column's name is the least width, so the head fits even when the cells are short
            // or there are no rows.
            layout.widths[k] =
                metrics.horizontalAdvance(Utf8Text(std::string(kReportColumns[k].name)));
        }
        for (const ReportRow& row : rows) {
            for (std::size_t k = 0; k < row.size(); ++k) {
                layout.widths[k] =
                    std::max(layout.widths[k], metrics.horizontalAdvance(CellText(row[k])));
            }
        }
        double total = 0;
        // Each width grows by the padding on both sides before it is summed: widths of 100 and 60
        // with a padding of 5 become 110 and 70, in all 180.
        for (double& width : layout.widths) total += width += 2 * layout.padding;
        if (total <= pageWidth) break;
    }
    return layout;
}

// Draws one row with its top at `y` and leaves the page position alone: the caller checks the room
// first and advances afterwards. `cells` must not be longer than the columns, as both the widths
// and the alignment are looked up by its index.
void DrawRow(QPainter& painter, const TableLayout& layout, double y, const QStringList& cells,
             bool bold) {
    QFont font = layout.font;
    font.setBold(bold);
    painter.setFont(font);
    double x = 0;
    for (qsizetype k = 0; k < cells.size(); ++k) {
        const double width = layout.widths[static_cast<std::size_t>(k)];
        const QRectF cell(x, y, width, layout.rowHeight);
        painter.drawRect(cell);
        const Qt::Alignment side =
            kReportColumns[static_cast<std::size_t>(k)].money ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(cell.adjusted(layout.padding, 0, -layout.padding, 0),
                         static_cast<int>(side | Qt::AlignVCenter), cells[k]);
        x += width;
    }
}

QStringList HeadCells() {
    QStringList cells;
    for (const ReportColumn& column : kReportColumns) cells << Utf8Text(std::string(column.name));
    return cells;
}

}  // namespace

// Draws the whole report and returns true once the painter has ended well. It returns false when
// the painter can't begin or `page` stops the drawing, and the device may then hold part of a
// report. Page size and resolution must be set on the device beforehand, since everything is
// measured from them.
bool PaintReport(QPagedPaintDevice& device, const BondReport& report, const QString& bondsFile,
                 const QString& made, std::int32_t baseUnit,
                 const std::function<bool(int page)>& page) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // A pen of width 0 is cosmetic: the borders are one device pixel wide at any resolution.
    painter.setPen(QPen(Qt::black, 0));
    Pages pages(device, painter, page);
    if (!pages.Begin()) return false;

    QFont titleFont(QStringLiteral("Sans Serif"));
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPointSizeF(14);
    titleFont.setBold(true);
    QFont textFont = titleFont;
    textFont.setPointSizeF(9);
    textFont.setBold(false);
    if (!pages.Paragraph(
            QStringLiteral("Savings bonds valued in ") + Utf8Text(report.asOf.SlashText()),
            titleFont) ||
        !pages.Paragraph(QStringLiteral("Made ") + made + QStringLiteral(" from the bonds file ") +
                             bondsFile + QStringLiteral("."),
                         textFont)) {
        return false;
    }

    const std::vector<ReportRow> rows = ReportRows(report);
    // Laid out once from all the rows, so the columns have the same widths on every page.
    const TableLayout layout = LayOut(rows, pages.Width(), device);
    const QStringList head = HeadCells();
    DrawRow(painter, layout, pages.Y(), head, true);
    pages.Advance(layout.rowHeight);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // With rows 30 high on a page of 1000, a position of 975 leaves 25, so the row goes to a
        // new page, under a fresh head.
        if (pages.Room() < layout.rowHeight) {
            // The head again on every page.
            if (!pages.NewPage()) return false;
            DrawRow(painter, layout, pages.Y(), head, true);
            pages.Advance(layout.rowHeight);
        }
        QStringList cells;
        for (const ReportCell& cell : rows[r]) cells << CellText(cell);
        // ReportRows puts the bonds first, one row each, so the rows from index bonds.size() on
        // are totals and bold. With three bonds, rows 0 to 2 are plain.
        DrawRow(painter, layout, pages.Y(), cells, r >= report.bonds.size());
        pages.Advance(layout.rowHeight);
    }
    pages.Advance(layout.rowHeight);

    QStringList after;
    if (const std::string stopped = StoppedEarningText(report); !stopped.empty()) {
        after << Utf8Text(stopped) + QStringLiteral(".");
    }
    if (const std::string notPayable = NotPayableText(report); !notPayable.empty()) {
        after << QStringLiteral("Issue Price: ") + Utf8Text(notPayable) + QStringLiteral(".");
    }
    // These meanings are printed whether or not a bond in the report carries the note.
    for (const BondNote note : {BondNote::NotIssued, BondNote::NotEligible, BondNote::Penalty,
                                BondNote::Matured, BondNote::Redeemed}) {
        after << Utf8Text(NoteMeaning(note)) + QStringLiteral(".");
    }
    after << Utf8Text(SharesMeaning(baseUnit)) + QStringLiteral(".");
    for (const QString& text : after) {
        if (!pages.Paragraph(text, textFont)) return false;
    }
    // Ended here rather than by the destructor, because the result tells whether the device
    // finished the document.
    return painter.end();
}

// Builds the PDF in memory. A drawing that failed or was stopped gives an empty array, so the
// caller can't take part of a report for a whole one.
QByteArray ReportPdf(const BondReport& report, const QString& bondsFile, const QString& made,
                     std::int32_t baseUnit, const std::function<bool(int page)>& page) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool whole = false;
    {
        // The inner block destroys the writer before `bytes` is returned, so nothing is still
        // writing through the buffer.
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Savings bonds valued in ") +
                        Utf8Text(report.asOf.SlashText()));
        writer.setCreator(QStringLiteral("Marrowick"));
        // Only the US system gets Letter; the UK's imperial system gets A4 like the metric one.
        const bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
        writer.setPageLayout(QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                                         QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                         QPageLayout::Millimeter));
        // PaintReport works in these units, so this comes before it. A4 on its side is 297 mm
        // wide, less 24 mm of margins 273 mm, which at 300 dots an inch is about 3224 units.
        writer.setResolution(300);
        whole = PaintReport(writer, report, bondsFile, made, baseUnit, page);
    }
    if (!whole) return {};
    return bytes;
}

void PrintHtmlPage(QWidget& owner, const QString& html) {
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so landscape is what it starts from and the user can still
    // change it there.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, &owner);
    PlaceDialog(dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return;
    QTextDocument page;
    page.setHtml(html);
    // QTextDocument breaks the text into pages itself; the Pages class above has no part in this.
    page.print(&printer);
}

QByteArray HtmlPagePdf(const QString& html) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageOrientation(QPageLayout::Landscape);
    QTextDocument page;
    page.setHtml(html);
    // print() ends its own painter before it returns, and that completes the PDF, so `bytes` can
    // be returned while the writer still exists.
    page.print(&writer);
    return bytes;
}

// `dialog` and `lastPath` belong to the caller: the dialog is built on the first call and used
// again later, and the caller hands it to KeepUntilTheProcessEnds. A cancel gives nullopt, while
// choosing `kept` in the dialog leaves as ChooseNewFile's exception.
std::optional<QString> ChoosePdfFile(QWidget& owner, QFileDialog*& dialog, QString& lastPath,
                                     const QString& kept) {
    QString path;
    QFileDialog& chooser =
        FileDialog(owner, dialog, true,
                   {QStringLiteral("PDF (*.pdf *.PDF)"), QStringLiteral("All files (*)")});
    if (!ChooseNewFile(chooser, owner, lastPath, path, kept)) return std::nullopt;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    return path;
}

}  // namespace marrowick
