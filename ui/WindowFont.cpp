// The font of both windows' controls.
#include "ui/WindowFont.h"

#include <QFontDatabase>
#include <QFontInfo>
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

QFont SystemFontOrSans(const QFont& system) {
    // A name the host only maps (Wine's "MS Shell Dlg") may land on any face
    // it has, a mathematical serif one included: what is drawn decides.
    if (QFontInfo(system).family() == system.family()) return system;
    QFont font = system;
    QStringList families;
    for (const char* face : {"Segoe UI", "Tahoma", "Liberation Sans", "FreeSans", "Arial"}) {
        const QString family = QString::fromLatin1(face);
        if (QFontDatabase::hasFamily(family)) families << family;
    }
    if (families.isEmpty()) return system;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace marrowick
