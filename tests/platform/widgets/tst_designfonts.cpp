// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QApplication>
#include <QFontInfo>
#include <QPushButton>

#include <utility>

#include "platform/widgets/DesignFonts.h"

using namespace penmark::platform;

namespace {
// A caption as a 20 x 20 palette button shows it.
QImage Drawn(const QString& caption, const QFont& font) {
    QPushButton button(caption);
    button.setFont(font);
    button.resize(20, 20);
    return button.grab().toImage();
}
}  // namespace

class TstDesignFonts : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { InstallFontSubstitutions(); }  // as the program does

    void ideographFontKeepsTheDesign() {
        const QFont font = GothicIdeographFont(9);
        QCOMPARE(font.family(), GothicFamily());
        QCOMPARE(font.pointSizeF(), 9.0);
        // It falls back as the gothic does: all the gothic's substitutes in their order, each
        // fixed-pitch cut after its proportional one.
        QStringList families;
        for (const QString& family : font.families()) {
            families.append(family.toLower());
        }
        QCOMPARE(families.first(), GothicFamily().toLower());
        qsizetype at = 1;
        for (const QString& substitute : QFont::substitutes(GothicFamily())) {
            at = families.indexOf(substitute.toLower(), at);
            QVERIFY2(at > 0, qPrintable(substitute));
            ++at;
        }
        for (const auto& [proportional, fixedPitch] :
             {std::pair{"noto sans cjk jp", "noto sans mono cjk jp"},
              std::pair{"ipapgothic", "ipagothic"}, std::pair{"vl pgothic", "vl gothic"}}) {
            const qsizetype cut = families.indexOf(QLatin1String(fixedPitch));
            QVERIFY2(cut > 0 && families.at(cut - 1) == QLatin1String(proportional), fixedPitch);
        }
        // Where the design's gothic is missing, the face is the one the windows' proportional
        // gothic already has.
        if (QFontInfo(DesignFont(GothicFamily(), 9)).family() != GothicFamily()) {
            QCOMPARE(QFontInfo(font).family(),
                     QFontInfo(DesignFont(ProportionalGothicFamily(), 9)).family());
        }
    }

    // Ideographs look the same in the ideograph font as in the fixed-pitch gothic itself, at
    // every scale the tests run at; half-width characters are where the two cuts differ.
    void ideographsLookAsInTheGothic_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("same");
        QTest::newRow("the palette's configuration button") << QStringLiteral("設") << true;
        QTest::newRow("another ideograph") << QStringLiteral("引") << true;
        QTest::newRow("two ideographs") << QStringLiteral("電話") << true;
        QTest::newRow("half-width Latin differs") << QStringLiteral("ml") << false;
    }
    void ideographsLookAsInTheGothic() {
        QFETCH(QString, caption);
        QFETCH(bool, same);
        const QImage gothic = Drawn(caption, DesignFont(GothicFamily(), 9));
        QVERIFY(gothic != Drawn(QString(), DesignFont(GothicFamily(), 9)));  // a caption shows
        QCOMPARE(Drawn(caption, GothicIdeographFont(9)) == gothic, same);
    }
};

QTEST_MAIN(TstDesignFonts)
#include "tst_designfonts.moc"
