// A CSV text's cells, for a table in a window.
#include "ui/CsvCells.h"

namespace marrowick {

// Splits the text at CR LF, skipping empty lines, then walks each line once with a flag telling
// whether a comma ends a cell or belongs to it.
QList<QStringList> CsvCells(const std::string& text) {
    QList<QStringList> rows;
    for (const QString& line : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList cells;
        QString cell;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (c == u'"') {
                // Inside quotes a pair stands for one: "a""b" gives a"b, the extra step passing
                // the second.
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    cell += c;
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (c == u',' && !quoted) {
                cells << cell;
                cell.clear();
            } else {
                cell += c;
            }
        }
        cells << cell;
        rows << cells;
    }
    return rows;
}

}  // namespace marrowick
