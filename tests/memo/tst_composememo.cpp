// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QLocale>

#include "memo/ComposeMemo.h"
#include "memo/ExpectedMemos.h"

using namespace penmark;
using memo::MemoFields;
using memo::MemoSelections;

namespace {

// A memo whose fields are all empty: lines 1 to 10 of the all-empty memo, then the given lines.
QString EmptyWith(const char16_t* fromLine11) {
    // Two calls, because fromLine11 is a pointer and cannot be joined to the literals at compile
    // time as the L_ macros are. Without a length fromUtf16 reads up to the terminating zero, so
    // the argument has to be a zero-terminated text with no U+0000 inside.
    return QString::fromUtf16(L_HEADING L_EMPTY L_EMPTY L_EMPTY_FIELDS) +
           QString::fromUtf16(fromLine11);
}

// These values have to agree with L_TYPICAL_HEAD and L_TYPICAL_MESSAGE, which spell the same memo
// out; a change to one side alone fails the three typical rows.
MemoFields Typical() {
    MemoFields f;
    f.TxtTO = QStringLiteral("Sato");
    f.TxtDay = QStringLiteral("11-08-1998");
    f.TxtTime = QStringLiteral("15:18");
    f.TxtSec = QStringLiteral("Acme");
    f.TxtName = QStringLiteral("Suzuki");
    f.TxtTel = QStringLiteral("012-345-678");
    // No line end after Yamada: the one that closes the expected memo has to come from
    // ComposeMemo.
    f.TxtMes = QStringLiteral("Urgent\r\n\r\nYamada");
    return f;
}

// Turns option names into flags. Only presence counts, so the order of names never reaches
// ComposeMemo, and a misspelt name selects nothing instead of reporting an error.
MemoSelections Selected(const QStringList& names) {
    MemoSelections s;
    s.OptTel = names.contains(QStringLiteral("OptTel"));
    s.OptVist = names.contains(QStringLiteral("OptVist"));
    s.OptCallBack = names.contains(QStringLiteral("OptCallBack"));
    s.OptReTel = names.contains(QStringLiteral("OptReTel"));
    s.OptReVist = names.contains(QStringLiteral("OptReVist"));
    s.OptMes = names.contains(QStringLiteral("OptMes"));
    return s;
}

}  // namespace

// Lets a test data column hold a MemoFields. The macro specializes a Qt template, so it has to
// stand outside every namespace.
Q_DECLARE_METATYPE(MemoFields)

class TstComposeMemo : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test runs examples() once for each row made here. The column names and types have to
    // match the QFETCH lines there, and each row streams its values in column order.
    void examples_data() {
        QTest::addColumn<MemoFields>("fields");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<int>("lines");

        QTest::newRow("all empty, nothing selected")
            << MemoFields{} << QStringList{} << expected::AllEmpty() << 20;
        const QStringList both{QStringLiteral("OptTel"), QStringLiteral("OptCallBack")};
        QTest::newRow("typical") << Typical() << both << expected::Typical() << 18;
        QTest::newRow("typical, nothing in Frame1")
            << Typical() << QStringList{QStringLiteral("OptCallBack")}
            << expected::TypicalNoFrame1() << 20;
        QTest::newRow("typical, nothing in Frame2")
            << Typical() << QStringList{QStringLiteral("OptTel")} << expected::TypicalNoFrame2()
            << 20;

        MemoFields fresh;
        fresh.TxtDay = QStringLiteral("11-08-1998");
        fresh.TxtTime = QStringLiteral("15:18");
        fresh.TxtMes = QStringLiteral("\r\n\r\nPlease Type Your Penmark (Type 1)");
        QTest::newRow("window copied as it opens")
            << fresh << QStringList{} << expected::FreshWindow() << 22;
    }
    void examples() {
        QFETCH(MemoFields, fields);
        QFETCH(QStringList, options);
        // This local shares its name with the namespace memo. The call below still compiles, since
        // a name before :: is looked up only among namespaces, types and templates.
        QFETCH(QString, memo);
        QFETCH(int, lines);
        const QString composed = memo::ComposeMemo(fields, Selected(options));
        QCOMPARE(composed, memo);
        // A failed QCOMPARE leaves the function, so this is reached only when the texts are equal.
        // It therefore checks the expected memo's line count against a number written by hand.
        QCOMPARE(composed.count(QStringLiteral("\r\n")), lines);
    }

    void allEmptyMemoHasSixtySevenCharacters() {
        const QString composed = memo::ComposeMemo(MemoFields{}, MemoSelections{});
        // The 67 are 27 visible or blank characters (7 in the heading, then 3, 5, 2, 3 and 7 in
        // the field lines) and 20 line ends of two characters each. Comparing with a literal
        // number also guards the macros behind AllEmpty().
        QCOMPARE(composed.size(), 67);
        QCOMPARE(composed, expected::AllEmpty());
    }

    // Each option's phrase, and which one counts when several of a group are selected.
    void phrases_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("memo");
        // Frame1 answered: empty line, phrase, empty line, then Frame2's three empty lines.
        QTest::newRow("OptTel")
            << QStringList{QStringLiteral("OptTel")}
            << EmptyWith(L_EMPTY L_TEL L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY);
        QTest::newRow("OptVist")
            << QStringList{QStringLiteral("OptVist")}
            << EmptyWith(L_EMPTY L_VIST L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY);
        // Frame2 answered: Frame1's five empty lines, then the phrase.
        QTest::newRow("OptCallBack")
            << QStringList{QStringLiteral("OptCallBack")}
            << EmptyWith(L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_CALLBACK L_EMPTY L_EMPTY);
        QTest::newRow("OptReTel")
            << QStringList{QStringLiteral("OptReTel")}
            << EmptyWith(L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_RETEL L_EMPTY L_EMPTY);
        QTest::newRow("OptReVist")
            << QStringList{QStringLiteral("OptReVist")}
            << EmptyWith(L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_REVIST L_EMPTY L_EMPTY);
        QTest::newRow("OptMes")
            << QStringList{QStringLiteral("OptMes")}
            << EmptyWith(L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_MES L_EMPTY L_EMPTY);
        // With both groups answered, Frame1 takes 3 lines and Frame2 takes 1, and two more close
        // the memo: 6 after the first ten, 16 in all. One group answered gives 18 lines, none
        // gives 20.
        QTest::newRow("OptVist and OptMes")
            << QStringList{QStringLiteral("OptVist"), QStringLiteral("OptMes")}
            << EmptyWith(L_EMPTY L_VIST L_EMPTY L_MES L_EMPTY L_EMPTY);
        // Within a group the first selected option in the group's order counts.
        QTest::newRow("OptTel before OptVist")
            << QStringList{QStringLiteral("OptVist"), QStringLiteral("OptTel")}
            << EmptyWith(L_EMPTY L_TEL L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY);
        // The names are listed in reverse of the order that counts, though Selected() drops the
        // order anyway; what is tested is the choice among several flags set at once.
        QTest::newRow("OptCallBack before the rest of Frame2")
            << QStringList{QStringLiteral("OptMes"), QStringLiteral("OptReVist"),
                           QStringLiteral("OptReTel"), QStringLiteral("OptCallBack")}
            << EmptyWith(L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_CALLBACK L_EMPTY L_EMPTY);
        QTest::newRow("OptReTel before OptReVist and OptMes")
            << QStringList{QStringLiteral("OptMes"), QStringLiteral("OptReVist"),
                           QStringLiteral("OptReTel")}
            << EmptyWith(L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_RETEL L_EMPTY L_EMPTY);
        QTest::newRow("OptReVist before OptMes")
            << QStringList{QStringLiteral("OptMes"), QStringLiteral("OptReVist")}
            << EmptyWith(L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_REVIST L_EMPTY L_EMPTY);
    }
    void phrases() {
        QFETCH(QStringList, options);
        QFETCH(QString, memo);
        // Every field is empty here, so a difference can only come from the fixed text or from the
        // lines the options decide.
        QCOMPARE(memo::ComposeMemo(MemoFields{}, Selected(options)), memo);
    }

    // Fields go in exactly as they stand: blanks of both kinds, line breaks and all.
    void fieldsTakenAsTheyStand() {
        MemoFields f;
        f.TxtTO = QStringLiteral("\u3000 ");
        f.TxtDay = QStringLiteral(" ");
        f.TxtTime = QStringLiteral("\u3000");
        f.TxtSec = QStringLiteral("\u682A\u5F0F\u4F1A\u793E\u3000");  // 株式会社 IS
        f.TxtName = QStringLiteral("\u00A0");
        f.TxtTel = QStringLiteral("\uFF10\uFF13");  // fullwidth 0 3
        f.TxtMes = QStringLiteral("\r\n\u7F72\u540D\r\n");
        const QString memoText = QString::fromUtf16(
            L_HEADING L_EMPTY L_EMPTY u"\u3000   \u6BBF\r\n" L_EMPTY
            u" \u65E5\u306E\u3000\u3000 \u9803\r\n" L_EMPTY
            u"\u682A\u5F0F\u4F1A\u793E\u3000\u3000\u306E\r\n"
            u"\u00A0\u3000\u69D8\u304C\r\n"
            u"\u9023\u7D61\u5148\uFF08 \uFF10\uFF13 \uFF09\r\n"
            L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY  // 11-19
            u"\r\n\u7F72\u540D\r\n\r\n");                                         // 20-22
        QCOMPARE(memo::ComposeMemo(f, MemoSelections{}), memoText);
    }

    void dateAndTime_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // The date is month, day, year, and the hour runs to 24. Rounding to the nearest minute
        // would turn 15:18:42 into 15:19.
        QTest::newRow("afternoon") << QDateTime(QDate(1998, 11, 8), QTime(15, 18, 42))
                                   << QStringLiteral("11-08-1998") << QStringLiteral("15:18");
        QTest::newRow("leading zeros") << QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5))
                                       << QStringLiteral("01-02-2001") << QStringLiteral("03:04");
        QTest::newRow("midnight") << QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0))
                                  << QStringLiteral("12-31-2024") << QStringLiteral("00:00");
        // One millisecond before midnight: rounding up would give 00:00 and could carry the date
        // on to 06-16-2030.
        QTest::newRow("seconds are cut, not rounded")
            << QDateTime(QDate(2030, 6, 15), QTime(23, 59, 59, 999)) << QStringLiteral("06-15-2030")
            << QStringLiteral("23:59");
    }
    void dateAndTime() {
        QFETCH(QDateTime, moment);
        QFETCH(QString, date);
        QFETCH(QString, time);
        // The user's locale changes neither the digits nor the separators.
        for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Japanese, QLocale::Japan),
                                      QLocale(QLocale::Arabic, QLocale::Egypt),
                                      QLocale(QLocale::German, QLocale::Germany)}) {
            // setDefault changes the locale that a default-constructed QLocale takes, for the
            // whole process. A formatter relying on it could give other digits under the Arabic
            // locale, and the comparisons would fail.
            QLocale::setDefault(locale);
            QCOMPARE(memo::MemoDate(moment), date);
            QCOMPARE(memo::MemoTime(moment), time);
        }
        // Later tests in this process would otherwise run under the German locale, the last in the
        // list.
        QLocale::setDefault(QLocale::c());
    }
};

// Makes a main() that creates no application object; the tests here handle only strings, dates and
// locales, which need none.
QTEST_APPLESS_MAIN(TstComposeMemo)
#include "tst_composememo.moc"
