// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

#include "settings/Conversions.h"

// Tests the conversions between settings text and numbers, mostly as tables of input and expected
// result. The readers differ in strictness: one takes a number from the start of the text, while
// others want the whole text to be a number and return an empty optional otherwise. The last test
// ties writer and reader together by sending floats through text and back. The metatype declared
// here lets a table column hold an optional double.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Exact comparison: same value and same sign (0 and -0 differ), infinities included.
bool Same(double a, double b) {
    // 0.0 == -0.0 is true, so the sign bit has to be compared as well. A NaN equals nothing,
    // itself included, and so fails.
    return a == b && std::signbit(a) == std::signbit(b);
}

// Text for failure messages. Seventeen significant digits are enough to tell any two doubles
// apart.
QString Describe(std::optional<double> value) {
    return value ? QString::number(*value, 'g', 17) : QStringLiteral("nullopt");
}

// What LeadingNumber is expected to give for more digits than a double can hold.
const double kInfinity = std::numeric_limits<double>::infinity();

// "1" followed by 400 zeros, and "0." followed by 400 zeros and "1": beyond a double either way.
QString HugeDigits() {
    // This is 1e400; the largest double is about 1.8e308.
    return QStringLiteral("1") + QString(400, u'0');
}
QString TinyDigits() {
    // This is 1e-401; the smallest positive double is about 4.9e-324, so the value rounds to zero.
    return QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("1");
}

}  // namespace

// Qt Test pairs each test with the slot of the same name plus _data and runs it once per row. A
// test without such a slot runs once.
class TstConversions : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void leadingNumber_data();
    void leadingNumber();
    void telSignSlot_data();
    void telSignSlot();
    void positionNumber_data();
    void positionNumber();
    void wrapWidthNumber_data();
    void wrapWidthNumber();
    void singleText_data();
    void singleText();
    void singleTextReadsBackAsTheSameFloat();
};

// LeadingNumber reads as far as the text makes a number and ignores the rest. Text that does not
// start with a number gives 0, so the caller cannot tell "abc" from "0".
void TstConversions::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("2") << QStringLiteral("2") << 2.0;
    QTest::newRow("2.0") << QStringLiteral("2.0") << 2.0;
    QTest::newRow("0") << QStringLiteral("0") << 0.0;
    QTest::newRow("4") << QStringLiteral("4") << 4.0;
    QTest::newRow("7") << QStringLiteral("7") << 7.0;
    QTest::newRow("2.5") << QStringLiteral("2.5") << 2.5;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("abc") << QStringLiteral("abc") << 0.0;
    QTest::newRow("12abc") << QStringLiteral("12abc") << 12.0;
    QTest::newRow("1.25 and text") << QStringLiteral("1.25kg") << 1.25;
    QTest::newRow("leading space") << QStringLiteral(" 2") << 2.0;
    QTest::newRow("leading tab") << QStringLiteral("\t 3") << 3.0;
    QTest::newRow("trailing space") << QStringLiteral("2 ") << 2.0;
    // Reading stops at the blank: the result is 2, not 23.
    QTest::newRow("blank inside ends it") << QStringLiteral("2 3") << 2.0;
    // Digits outside ASCII do not count as digits, so nothing is read.
    QTest::newRow("fullwidth digit") << QStringLiteral("１") << 0.0;
    // The escape takes exactly four hex digits, so this is U+3000 followed by the digit 2. The
    // wide space is not skipped as a leading blank.
    QTest::newRow("ideographic space") << QStringLiteral("\u30002") << 0.0;
    QTest::newRow("no-break space") << QStringLiteral("\u00a02") << 0.0;
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0663") << 0.0;
    QTest::newRow("minus") << QStringLiteral("-3") << -3.0;
    QTest::newRow("plus") << QStringLiteral("+2") << 2.0;
    // Must be plain 0: Same would reject -0.0 here.
    QTest::newRow("minus zero is zero") << QStringLiteral("-0") << 0.0;
    QTest::newRow("sign alone") << QStringLiteral("-") << 0.0;
    // Blanks are skipped before the sign but not after it.
    QTest::newRow("sign then blank") << QStringLiteral("- 2") << 0.0;
    QTest::newRow("point alone") << QStringLiteral(".") << 0.0;
    QTest::newRow("fraction only") << QStringLiteral(".5") << 0.5;
    QTest::newRow("point at end") << QStringLiteral("5.") << 5.0;
    QTest::newRow("leading zeros") << QStringLiteral("007") << 7.0;
    // Exponents are not read here, while PositionNumber accepts them: its row 1.5e3 gives 1500.
    QTest::newRow("no exponent") << QStringLiteral("2e3") << 2.0;
    // The 0 is read and the x ends the number.
    QTest::newRow("no hex") << QStringLiteral("0x10") << 0.0;
    QTest::newRow("comma ends it") << QStringLiteral("1,5") << 1.0;
    QTest::newRow("second point ends it") << QStringLiteral("1.2.3") << 1.2;
    // Overflow gives infinity here, where PositionNumber gives no value for the same digits.
    QTest::newRow("too many digits") << HugeDigits() << kInfinity;
    QTest::newRow("too many digits, negative") << QStringLiteral("-") + HugeDigits() << -kInfinity;
    QTest::newRow("too small") << TinyDigits() << 0.0;
}

void TstConversions::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double actual = penmark::settings::LeadingNumber(text);
    // QCOMPARE compares doubles with a tolerance, so the exact comparison goes through Same.
    QVERIFY2(Same(actual, expected), qPrintable(QString::number(actual, 'g', 17)));
}

// Numbers equal to 1, 2 or 3 give that slot, and everything else in the table gives 0.
void TstConversions::telSignSlot_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("slot");

    QTest::newRow("1") << QStringLiteral("1") << 1;
    QTest::newRow("2") << QStringLiteral("2") << 2;
    QTest::newRow("3") << QStringLiteral("3") << 3;
    QTest::newRow("2.0") << QStringLiteral("2.0") << 2;
    QTest::newRow("3.000") << QStringLiteral("3.000") << 3;
    QTest::newRow("0") << QStringLiteral("0") << 0;
    QTest::newRow("4") << QStringLiteral("4") << 0;
    QTest::newRow("7") << QStringLiteral("7") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("abc") << QStringLiteral("abc") << 0;
    QTest::newRow("2.5") << QStringLiteral("2.5") << 0;
    // The number is neither rounded nor cut: even a tiny excess over 1 means no slot.
    QTest::newRow("1.0000001") << QStringLiteral("1.0000001") << 0;
    QTest::newRow(" 2") << QStringLiteral(" 2") << 2;
    // Text after the number is ignored, as in LeadingNumber.
    QTest::newRow("2abc") << QStringLiteral("2abc") << 2;
    QTest::newRow("02") << QStringLiteral("02") << 2;
    QTest::newRow("+3") << QStringLiteral("+3") << 3;
    QTest::newRow("-1") << QStringLiteral("-1") << 0;
    QTest::newRow("fullwidth 1") << QStringLiteral("１") << 0;
    QTest::newRow("ideographic space 2") << QStringLiteral("\u30002") << 0;
}

void TstConversions::telSignSlot() {
    QFETCH(QString, text);
    QFETCH(int, slot);
    QCOMPARE(penmark::settings::TelSignSlot(text), slot);
}

// PositionNumber wants the whole text to be a number, with spaces and tabs allowed around it.
// Anything else gives an empty optional, so a bad position can be told from position 0.
void TstConversions::positionNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");

    const std::optional<double> none;
    QTest::newRow("0") << QStringLiteral("0") << std::optional(0.0);
    QTest::newRow("1365") << QStringLiteral("1365") << std::optional(1365.0);
    QTest::newRow("1365.5") << QStringLiteral("1365.5") << std::optional(1365.5);
    QTest::newRow("-300") << QStringLiteral("-300") << std::optional(-300.0);
    QTest::newRow("+15") << QStringLiteral("+15") << std::optional(15.0);
    QTest::newRow("17200") << QStringLiteral("17200") << std::optional(17200.0);
    // The sign of zero is dropped; Same would catch a -0.0.
    QTest::newRow("-0 is 0") << QStringLiteral("-0") << std::optional(0.0);
    QTest::newRow("blanks around") << QStringLiteral(" \t1365 \t") << std::optional(1365.0);
    QTest::newRow("exponent") << QStringLiteral("1.5e3") << std::optional(1500.0);
    QTest::newRow("negative exponent") << QStringLiteral("25E-1") << std::optional(2.5);
    QTest::newRow("exponent with plus") << QStringLiteral("2e+2") << std::optional(200.0);
    QTest::newRow("fraction only") << QStringLiteral(".5") << std::optional(0.5);
    QTest::newRow("point at end") << QStringLiteral("5.") << std::optional(5.0);
    // The same digits SingleText writes for the largest float, so that this extreme can be read
    // back.
    QTest::newRow("float maximum") << QStringLiteral("340282346638528859811704183484516925440")
                                   << std::optional(3.4028234663852886e38);
    // Too small a number becomes 0, while one too large (1e999 below) is refused.
    QTest::newRow("too small is 0") << QStringLiteral("1e-999") << std::optional(0.0);
    QTest::newRow("too small digits is 0") << TinyDigits() << std::optional(0.0);

    QTest::newRow("empty") << QString() << none;
    QTest::newRow("blank") << QStringLiteral(" ") << none;
    QTest::newRow("letters") << QStringLiteral("abc") << none;
    QTest::newRow("number then letters") << QStringLiteral("12abc") << none;
    QTest::newRow("two numbers") << QStringLiteral("1 2") << none;
    // Words that common number parsers accept, such as inf and nan, are refused, so a position is
    // always finite.
    QTest::newRow("inf") << QStringLiteral("inf") << none;
    QTest::newRow("-inf") << QStringLiteral("-inf") << none;
    QTest::newRow("Infinity") << QStringLiteral("Infinity") << none;
    QTest::newRow("nan") << QStringLiteral("nan") << none;
    QTest::newRow("too large") << QStringLiteral("1e999") << none;
    QTest::newRow("too large, negative") << QStringLiteral("-1e999") << none;
    QTest::newRow("too many digits") << HugeDigits() << none;
    QTest::newRow("hex") << QStringLiteral("0x10") << none;
    QTest::newRow("decimal comma") << QStringLiteral("1,5") << none;
    QTest::newRow("fullwidth digits") << QStringLiteral("１３６５") << none;
    QTest::newRow("ideographic space before") << QStringLiteral("\u30001365") << none;
    QTest::newRow("ideographic space after") << QStringLiteral("1365\u3000") << none;
    // Spaces and tabs may follow the number, but a line break may not.
    QTest::newRow("line break after") << QStringLiteral("1365\r\n") << none;
    QTest::newRow("exponent alone") << QStringLiteral("e5") << none;
    QTest::newRow("exponent without digits") << QStringLiteral("1e") << none;
    QTest::newRow("exponent sign without digits") << QStringLiteral("1e+") << none;
    QTest::newRow("two signs") << QStringLiteral("--1") << none;
    QTest::newRow("plus minus") << QStringLiteral("+-1") << none;
    QTest::newRow("sign alone") << QStringLiteral("-") << none;
    QTest::newRow("point alone") << QStringLiteral(".") << none;
    QTest::newRow("two points") << QStringLiteral("1.2.3") << none;
    QTest::newRow("sign then blank") << QStringLiteral("- 1") << none;
}

void TstConversions::positionNumber() {
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    const std::optional<double> actual = penmark::settings::PositionNumber(text);
    // The order protects the dereferences: the values are compared only once both optionals are
    // known to agree on having one. When both are empty, !actual already makes the check true.
    QVERIFY2(actual.has_value() == expected.has_value() && (!actual || Same(*actual, *expected)),
             qPrintable(Describe(actual)));
}

// A width is a whole number from 1 to 9999 written in ASCII digits, with spaces or tabs around it
// allowed. Signs are refused, even a plus.
void TstConversions::wrapWidthNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");  // 0: not a width
    QTest::newRow("70") << QStringLiteral("70") << 70;
    QTest::newRow("1") << QStringLiteral("1") << 1;
    QTest::newRow("9999") << QStringLiteral("9999") << 9999;
    QTest::newRow("leading zeros") << QStringLiteral("072") << 72;
    QTest::newRow("blanks around") << QStringLiteral(" \t72 ") << 72;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("0") << QStringLiteral("0") << 0;
    // The first value past the upper limit; 9999 above is still accepted.
    QTest::newRow("10000") << QStringLiteral("10000") << 0;
    QTest::newRow("negative") << QStringLiteral("-70") << 0;
    QTest::newRow("plus") << QStringLiteral("+70") << 0;
    QTest::newRow("fraction") << QStringLiteral("7.5") << 0;
    QTest::newRow("unit after") << QStringLiteral("72 columns") << 0;
    QTest::newRow("fullwidth digits") << QStringLiteral("７２") << 0;
    QTest::newRow("ideographic space") << QStringLiteral("72\u3000") << 0;
}

void TstConversions::wrapWidthNumber() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    // value_or(0) turns a refusal into the table's 0. A function that returned an actual 0 would
    // therefore pass those rows too.
    QCOMPARE(penmark::settings::WrapWidthNumber(text).value_or(0), expected);
}

void TstConversions::singleText_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("1365") << 1365.0f << QStringLiteral("1365");
    QTest::newRow("2025") << 2025.0f << QStringLiteral("2025");
    QTest::newRow("1365.5") << 1365.5f << QStringLiteral("1365.5");
    QTest::newRow("-300") << -300.0f << QStringLiteral("-300");
    QTest::newRow("0") << 0.0f << QStringLiteral("0");
    // Minus zero is written without its sign.
    QTest::newRow("-0") << -0.0f << QStringLiteral("0");
    QTest::newRow("17200") << 17200.0f << QStringLiteral("17200");
    QTest::newRow("0.5") << 0.5f << QStringLiteral("0.5");
    QTest::newRow("-0.25") << -0.25f << QStringLiteral("-0.25");
    // As a double, 0.1f is about 0.10000000149; the text has just the digits needed to find the
    // same float again.
    QTest::newRow("0.1") << 0.1f << QStringLiteral("0.1");
    QTest::newRow("0.001") << 0.001f << QStringLiteral("0.001");
    // Eight digits are needed here to get back the same float.
    QTest::newRow("one third") << 1.0f / 3.0f << QStringLiteral("0.33333334");
    QTest::newRow("ten million") << 1e7f << QStringLiteral("10000000");
    // Written out in full, with all 39 digits and no exponent.
    QTest::newRow("float maximum") << std::numeric_limits<float>::max()
                                   << QStringLiteral("340282346638528859811704183484516925440");
}

void TstConversions::singleText() {
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(penmark::settings::SingleText(value), text);
}

void TstConversions::singleTextReadsBackAsTheSameFloat() {
    // Positions are written with SingleText and read with PositionNumber; the pair must give
    // back the float that was written, for whole, fractional, tiny and huge values alike.
    int checked = 0;
    // Steps from the smallest positive float towards the largest. The limit of max / 1.7 keeps the
    // multiplication from overflowing. The factor must not fall below 1.5: at the smallest float,
    // 1.4 times the value would round back to the same value and the loop would never end, whereas
    // 1.7 times rounds up to double.
    for (float value = std::numeric_limits<float>::denorm_min();
         value < std::numeric_limits<float>::max() / 1.7f; value *= 1.7f) {
        // Besides the value and its negative, this tries the next float towards zero, a value
        // moved by a half and a whole number. In the first round, the neighbour and the rounded
        // value are both 0.
        for (const float candidate :
             {value, -value, std::nextafter(value, 0.0f), value + 0.5f, std::round(value)}) {
            const QString text = penmark::settings::SingleText(candidate);
            const std::optional<double> back = penmark::settings::PositionNumber(text);
            QVERIFY2(back.has_value(), qPrintable(text));
            // The double read back may differ from the float, since "0.1" reads as the double
            // nearest 0.1. Narrowed to float it has to match exactly.
            QVERIFY2(static_cast<float>(*back) == candidate, qPrintable(text));
            // PositionNumber accepts exponents, so reading back would not reveal one in the text.
            QVERIFY2(!text.contains(u'e') && !text.contains(u'E'), qPrintable(text));
            if (candidate == std::trunc(candidate)) {
                // Likewise, a needless ".0" would read back correctly, so whole numbers are
                // checked for a point separately.
                QVERIFY2(!text.contains(u'.'), qPrintable(text));
            }
            ++checked;
        }
    }
    // The loop takes about 360 steps with five candidates each, roughly 1800 checks. The bound
    // fails the test if the loop ends far too early.
    QVERIFY(checked > 1000);
}

// The conversions need no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstConversions)
#include "tst_conversions.moc"
