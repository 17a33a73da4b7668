#include "common/euro.h"

#include <QtTest>

using namespace kelm;

class TestEuro : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void amountsToTheCentHalfUp();
    void tariffsAndPricesToSixDecimals();
};

// Divide by 1,95583 and round to the cent on the third decimal: 5 and above up.
void TestEuro::amountsToTheCentHalfUp()
{
    // The examples published with the law.
    QCOMPARE(euroCents(10.00), qint64(511));
    QCOMPARE(euroCents(100.00), qint64(5113));
    QCOMPARE(euroCents(1000.00), qint64(51129));
    // 0,01 лв. is 0,00511… €: its third decimal 5 goes up to a cent; 0,02 лв. is
    // 0,01022… € and stays one cent.
    QCOMPARE(euroCents(0.01), qint64(1));
    QCOMPARE(euroCents(0.02), qint64(1));
    QCOMPARE(euroCents(0.03), qint64(2));
    QCOMPARE(euroCents(1234.56), qint64(63122));
    QCOMPARE(euroCents(9999999.99), qint64(511291881));
    QCOMPARE(euroCents(0), qint64(0));
    QCOMPARE(euroAmount(12.5), 6.39);
    // The rate never shortened: 1,9558 would make 10 000,00 лв. 5113,00 €.
    QCOMPARE(euroCents(10000.00), qint64(511292));
}

// Tariffs and unit prices keep six decimals, a half going up.
void TestEuro::tariffsAndPricesToSixDecimals()
{
    QCOMPARE(euroUnits(0.125, 6), qint64(63911));
    QCOMPARE(euroUnits(0.1, 6), qint64(51129));
    QCOMPARE(euroUnits(0.0875, 6), qint64(44738));
    QCOMPARE(euroUnits(0.1255, 6), qint64(64167));
    QCOMPARE(euroUnits(1.95583, 6), qint64(1000000));
    QCOMPARE(euroUnits(0.000001, 6), qint64(1)); // 0,00000051… goes up
    QCOMPARE(euroPerUnit(10), 5.112919);
}

QTEST_GUILESS_MAIN(TestEuro)
#include "test_euro.moc"
