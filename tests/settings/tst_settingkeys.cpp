// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "settings/Keys.h"

namespace keys = penmark::settings::keys;

// Pins the names and default texts that the settings code hands out, so that a changed spelling
// fails here before stored values stop being found under their keys. names_data calls each
// function and puts the result beside a literal, and names compares the two, one row at a time.
// The numbered functions are also called just outside the range 1 to 3. The numeric defaults have
// a test of their own because the table holds only text.
class TstSettingKeys : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void names_data();
    void names();
    void numericDefaults();
};

// The expected texts are literals on purpose: taken from the same functions, both sides would
// change together. The functions run while the table is filled, before the first row is compared.
void TstSettingKeys::names_data() {
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    QTest::newRow("application") << keys::App() << QStringLiteral("Penmark");
    QTest::newRow("section Datas") << keys::DatasSection() << QStringLiteral("Datas");
    QTest::newRow("section Startup") << keys::StartupSection() << QStringLiteral("Startup");

    QTest::newRow("signature 1") << keys::SignatureKey(1) << QStringLiteral("Penmark1");
    QTest::newRow("signature 2") << keys::SignatureKey(2) << QStringLiteral("Penmark2");
    QTest::newRow("signature 3") << keys::SignatureKey(3) << QStringLiteral("Penmark3");
    // A number outside 1 to 3 gives an empty key, not a made-up name such as Penmark0. Both
    // neighbours of the range are tried, and a negative number.
    QTest::newRow("signature 0") << keys::SignatureKey(0) << QString();
    QTest::newRow("signature 4") << keys::SignatureKey(4) << QString();
    QTest::newRow("signature -1") << keys::SignatureKey(-1) << QString();

    QTest::newRow("name 1") << keys::SignatureNameKey(1) << QStringLiteral("Sign1Menu");
    QTest::newRow("name 2") << keys::SignatureNameKey(2) << QStringLiteral("Sign2Menu");
    QTest::newRow("name 3") << keys::SignatureNameKey(3) << QStringLiteral("Sign3Menu");
    QTest::newRow("name 0") << keys::SignatureNameKey(0) << QString();
    QTest::newRow("name 4") << keys::SignatureNameKey(4) << QString();

    QTest::newRow("DSymbol") << keys::DSymbolKey() << QStringLiteral("DSymbol");
    QTest::newRow("ADSymbol") << keys::ADSymbolKey() << QStringLiteral("ADSymbol");
    QTest::newRow("TelSign") << keys::TelSignKey() << QStringLiteral("TelSign");
    QTest::newRow("WrapWidth") << keys::WrapWidthKey() << QStringLiteral("WrapWidth");
    QTest::newRow("Config_X1") << keys::PositionXKey() << QStringLiteral("Config_X1");
    QTest::newRow("Config_Y1") << keys::PositionYKey() << QStringLiteral("Config_Y1");

    // This default takes no number and is the same for every signature, while the edit defaults
    // below add the type, as in "(Type 2)" for 2.
    QTest::newRow("copy default") << keys::SignatureCopyDefault()
                                  << QStringLiteral("Please Type Your Penmark.");
    QTest::newRow("edit default 1")
        << keys::SignatureEditDefault(1) << QStringLiteral("Please Type Your Penmark (Type 1)");
    QTest::newRow("edit default 2")
        << keys::SignatureEditDefault(2) << QStringLiteral("Please Type Your Penmark (Type 2)");
    QTest::newRow("edit default 3")
        << keys::SignatureEditDefault(3) << QStringLiteral("Please Type Your Penmark (Type 3)");
    QTest::newRow("edit default 0") << keys::SignatureEditDefault(0) << QString();
    QTest::newRow("edit default 4") << keys::SignatureEditDefault(4) << QString();
    QTest::newRow("name default 1")
        << keys::SignatureNameDefault(1) << QStringLiteral("Signature Type 1");
    QTest::newRow("name default 2")
        << keys::SignatureNameDefault(2) << QStringLiteral("Signature Type 2");
    QTest::newRow("name default 3")
        << keys::SignatureNameDefault(3) << QStringLiteral("Signature Type 3");
    QTest::newRow("name default 0") << keys::SignatureNameDefault(0) << QString();
    QTest::newRow("name default 4") << keys::SignatureNameDefault(4) << QString();
    QTest::newRow("symbol default") << keys::SymbolDefault() << QStringLiteral(">>");
}

void TstSettingKeys::names() {
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    // QString treats null and empty as equal, so the rows for numbers out of range accept either.
    QCOMPARE(actual, expected);
}

void TstSettingKeys::numericDefaults() {
    // These constants are plain integers; changing one on purpose means changing it here as well.
    QCOMPARE(keys::kTelSignDefault, 1);
    QCOMPARE(keys::kPositionDefault, 0);
    QCOMPARE(keys::kWrapWidthDefault, 70);
}

QTEST_GUILESS_MAIN(TstSettingKeys)
#include "tst_settingkeys.moc"
