/*
 * Checks Currency, a signed 64-bit count of ten-thousandths, together with the Extended arithmetic
 * used on it. Text goes in through fromText and comes back through toString, while operations turn
 * counts into Extended, calculate there and return through fromScaled. Both ways into Currency
 * yield an optional that is empty when the value has no valid count. Each table therefore pins
 * down either an exact count or a refusal.
 */
#include "script/Currency.h"

#include <QTest>

// The host's Currency arithmetic. Expected counts come from the same operations compiled by Free Pascal
// (fpc -Mdelphi, x86_64), where they differ from exact rounding: the x87 unit rounds the product or
// quotient to 64 bits before it rounds to a count.
class CurrencyTest : public QObject {
    Q_OBJECT
private slots:
    void fromText_data();
    void fromText();
    void toText_data();
    void toText();
    void operations_data();
    void operations();
    void singlePrecision();
};

void CurrencyTest::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("count");

    QTest::newRow("whole") << "175" << true << qint64(1750000);
    QTest::newRow("rate") << "0.05" << true << qint64(500);
    // Halves go to the even count: 0.00005 is 0.5 of a count and gives 0, 0.00015 is 1.5 and gives
    // 2, 0.00025 is 2.5 and gives 2.
    QTest::newRow("tie below to even") << "0.00005" << true << qint64(0);
    QTest::newRow("tie up to even") << "0.00015" << true << qint64(2);
    QTest::newRow("tie down to even") << "0.00025" << true << qint64(2);
    QTest::newRow("beyond the tie") << "0.0000500000001" << true << qint64(1);
    // On paper 1.41615 is 14161.5 counts and would go to the even 14162. The nearest extended
    // value lies just below the tie, so 14161 is expected. In the next row 987653194.5 lands just
    // above and gives 987653195.
    QTest::newRow("decimal tie read as extended, below") << "1.41615" << true << qint64(14161);
    QTest::newRow("decimal tie read as extended, above") << "98765.31945" << true << qint64(987653195);
    QTest::newRow("point without fraction") << "5." << true << qint64(50000);
    QTest::newRow("exponent") << "1e3" << true << qint64(10000000);
    QTest::newRow("negative") << "-2.5" << true << qint64(-25000);
    QTest::newRow("largest") << "922337203685477.5807" << true << qint64(9223372036854775807);
    // One count past the largest qint64. The negative side reaches one count further, so the same
    // digits with a minus sign are accepted in the next row.
    QTest::newRow("beyond the largest") << "922337203685477.5808" << false << qint64(0);
    QTest::newRow("smallest") << "-922337203685477.5808" << true << std::numeric_limits<qint64>::min();
    // Twenty digits exceed even a plain 64-bit integer, so the text has to be refused rather than
    // wrapped.
    QTest::newRow("digits-only field of any length") << "99999999999999999999" << false << qint64(0);
    // A digit is required before the point, although none is required after it.
    QTest::newRow("leading point") << ".5" << false << qint64(0);
    QTest::newRow("comma") << "0,05" << false << qint64(0);
    QTest::newRow("percent") << "5%" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
}

void CurrencyTest::fromText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, count);
    const auto c = Currency::fromText(text);
    QCOMPARE(c.has_value(), ok);
    // Refused rows carry 0 in the count column only to fill it, so it is not compared.
    if (ok)
        QCOMPARE(c->raw(), count);
}

void CurrencyTest::toText_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    // Trailing zeros of the fraction are dropped, and the point with them when nothing follows:
    // 1750000 gives "175" and 500 gives "0.05".
    QTest::newRow("whole") << qint64(1750000) << "175";
    QTest::newRow("fraction") << qint64(500) << "0.05";
    QTest::newRow("negative") << qint64(-12345) << "-1.2345";
    QTest::newRow("zero") << qint64(0) << "0";
    // This count has no positive counterpart in qint64, so a conversion that simply negates it
    // first would overflow.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-922337203685477.5808";
}

void CurrencyTest::toText()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(Currency::fromRaw(count).toString(), text);
}

void CurrencyTest::operations_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("count");

    // Currency * Currency: (a * b) / 10000, each step rounded to 64 bits, then to the nearest count.
    QTest::newRow("worked example tier") << "*" << qint64(150000) << qint64(50000) << true << qint64(750000);
    // 2000 × 0.05 in counts: 20000000 × 500 / 10000 = 1000000, which is 100.
    QTest::newRow("rate on turnover") << "*" << qint64(20000000) << qint64(500) << true << qint64(1000000);
    // 150 × 150 / 10000 = 2.25, which rounds down to 2.
    QTest::newRow("below the half") << "*" << qint64(150) << qint64(150) << true << qint64(2);
    QTest::newRow("tie to even, up") << "*" << qint64(3) << qint64(5000) << true << qint64(2);
    QTest::newRow("tie to even, down") << "*" << qint64(5) << qint64(5000) << true << qint64(2);
    // The exact quotient is 1558328327277492145.4725 and would round to a count ending in 145. The
    // product needs more than 64 bits, and rounding the intermediate steps first moves the result
    // to 146.
    QTest::newRow("product beyond 64 bits rounds first")
        << "*" << qint64(23193532739) << qint64(671880538775) << true << qint64(1558328327277492146);
    QTest::newRow("negative product beyond 64 bits")
        << "*" << qint64(-165237045258) << qint64(-360555382900) << true << qint64(5957710612226281928);
    // 10^23 / 10000 = 10^19, above the largest count of about 9.22 × 10^18.
    QTest::newRow("product beyond the range")
        << "*" << qint64(1000000000000) << qint64(100000000000) << false << qint64(0);
    // Currency / Currency: (a / b) * 10000.
    QTest::newRow("quotient") << "/" << qint64(30000) << qint64(70000) << true << qint64(4286);
    // Exactly, this is 4335332343333333333.33, ending in 333. Rounding the quotient to 64 bits
    // before scaling makes it end in 334.
    QTest::newRow("quotient rounded to 64 bits first")
        << "/" << qint64(3901799109000000) << qint64(9) << true << qint64(4335332343333333334);
    // The division itself must not stop the program; the lack of a value shows only when
    // fromScaled is asked for a count.
    QTest::newRow("division by zero") << "/" << qint64(10000) << qint64(0) << false << qint64(0);
    QTest::newRow("zero by zero") << "/" << qint64(0) << qint64(0) << false << qint64(0);
    // Sums never wrap.
    QTest::newRow("sum") << "+" << qint64(30000) << qint64(70000) << true << qint64(100000);
    QTest::newRow("sum beyond the range")
        << "+" << qint64(-8301412111003957043) << qint64(-2023404085952074549) << false << qint64(0);
    QTest::newRow("difference at the edge")
        << "-" << qint64(-9223372036854775807) << qint64(1) << true << std::numeric_limits<qint64>::min();
}

void CurrencyTest::operations()
{
    QFETCH(QString, op);
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(bool, ok);
    QFETCH(qint64, count);
    const Extended x = Currency::fromRaw(a).scaled(), y = Currency::fromRaw(b).scaled();
    // A product of two counts carries the scale twice, so it is divided once. A quotient loses the
    // scale and is multiplied by it afterwards. Sums and differences need neither. The order of
    // steps decides the rounding and has to stay as the host has it.
    const Extended scale = Extended::fromInt64(Currency::kScale);
    Extended r;
    if (op == "*")
        r = x * y / scale;
    else if (op == "/")
        r = x / y * scale;
    else if (op == "+")
        r = x + y;
    else
        r = x - y;
    const auto c = Currency::fromScaled(r);
    QCOMPARE(c.has_value(), ok);
    if (ok)
        QCOMPARE(c->raw(), count);
}

void CurrencyTest::singlePrecision()
{
    // 1000.0 / 3 folds in single precision and scales there: 3333334, not 3333333.
    const Extended third = (Extended::fromInt64(1000) / Extended::fromInt64(3)).toSinglePrecision();
    // The single nearest to 1000 / 3 is about 333.33334. Times 10000 that is about 3333333.435,
    // which a single can hold only as 3333333.5, and the tie goes to the even 3333334.
    const Extended scaled = (third * Extended::fromInt64(Currency::kScale)).toSinglePrecision();
    QCOMPARE(scaled.toInt64().value_or(0), qint64(3333334));
    // 12345 fits in the 24 significant bits of a single and stays unchanged. 0.05 has no finite
    // binary form, so shortening it must alter it.
    QCOMPARE(compare(Extended::fromInt64(12345).toSinglePrecision(), Extended::fromInt64(12345)), 0);
    QVERIFY(compare(Extended::fromDecimal(u"0.05")->toSinglePrecision(), *Extended::fromDecimal(u"0.05")) !=
            0);
}

QTEST_APPLESS_MAIN(CurrencyTest)
#include "CurrencyTest.moc"
