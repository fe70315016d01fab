// The faces the windows and dialogs are drawn in.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include "ui/WindowFont.h"

namespace marrowick {
namespace {

TEST(SystemFontOrSans, KeepsAFaceDrawnAsItself) {
    for (const QString& family : QFontDatabase::families()) {
        QFont system(family);
        system.setPointSize(13);
        // QFontInfo reports the face really used for drawing. A family that the host lists but
        // draws with another face is skipped, because the rule tested here covers only faces drawn
        // as themselves.
        if (QFontInfo(system).family() != family) continue;
        EXPECT_EQ(SystemFontOrSans(system), system) << family.toStdString();
    }
}

TEST(SystemFontOrSans, GivesAFaceTheHostLacksUpForASansFaceOfTheSameSize) {
    QStringList sans;
    for (const char* face : {"Segoe UI", "Tahoma", "Liberation Sans", "FreeSans", "Arial"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(face))) sans << QString::fromLatin1(face);
    }
    // Qt's offscreen platform on Windows knows no faces at all.
    if (sans.isEmpty()) GTEST_SKIP() << "the host has none of the listed sans serif faces";
    // The name must match no installed family, or the font would be drawn as itself and no
    // replacement would be tested.
    QFont system(QStringLiteral("Face Only Windows Ships"));
    system.setPointSize(13);
    const QFont font = SystemFontOrSans(system);
    // Checks the resolved face, not the requested name, against the listed faces this host has.
    EXPECT_TRUE(sans.contains(QFontInfo(font).family())) << QFontInfo(font).family().toStdString();
    EXPECT_EQ(font.pointSize(), 13);
}

}  // namespace
}  // namespace marrowick
