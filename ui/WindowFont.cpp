// The font of both windows' controls.
#include "ui/WindowFont.h"

#include <QString>
#include <QStringList>

namespace marrowick {

QFont WindowFont() {
    QFont font;
    // The design's face first where the host has it, then close metric matches.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("FreeSans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

}  // namespace marrowick
