// Derives the desktop icons from the application's own drawing: a 32 x 32
// PNG, and an SVG that draws the same pixels as squares, so the icon stays
// sharp at any size and there is only one drawing to keep.
// Usage: marrowick-icon-from-xpm OUTPUT.png OUTPUT.svg
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTextStream>
#include <cstdio>

#include "ui/icons/MAINICON.xpm"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: marrowick-icon-from-xpm OUTPUT.png OUTPUT.svg\n", stderr);
        return 2;
    }
    const QImage image = QImage(MAINICON).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    QFile svg(QString::fromLocal8Bit(argv[2]));
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    QTextStream out(&svg);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << image.width() << "\" height=\""
        << image.height() << "\" viewBox=\"0 0 " << image.width() << ' ' << image.height()
        << "\" shape-rendering=\"crispEdges\">\n";
    // One rectangle per run of equal pixels in a row.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width();) {
            const QRgb pixel = image.pixel(x, y);
            int end = x + 1;
            while (end < image.width() && image.pixel(end, y) == pixel) ++end;
            if (qAlpha(pixel) != 0) {
                out << "  <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x
                    << "\" height=\"1\" fill=\"" << QColor(pixel).name() << "\"/>\n";
            }
            x = end;
        }
    }
    out << "</svg>\n";
    out.flush();
    return svg.error() == QFileDevice::NoError ? 0 : 1;
}
