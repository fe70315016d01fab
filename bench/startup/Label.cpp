// The floor with text: the bare program's one empty window, plus one label in
// the main window's font. Against the bare program it shows what the font
// system alone costs; against marrowick, what our own start-up adds.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int, char**) {
    static char programName[] = "label";
    int argc = 1;
    char* argv[] = {programName, nullptr};
    QApplication application(argc, argv);
    QWidget window;
    window.resize(293, 145);
    // The main window's font, as ui/WindowFont.cpp's WindowFont() picks it.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("FreeSans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    window.setFont(font);
    QLabel label(QStringLiteral("Choose a base dollar unit of bonds"), &window);
    label.move(64, 16);
    window.show();
    return QApplication::exec();
}
