#include "app/ListEditHistory.h"

#include <QTest>

// Lets an edit be stored as a column of the test data and fetched again with QFETCH.
Q_DECLARE_METATYPE(ListEdit)

class ListEditHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void undoTakesBackNewestFirst();
    void redoMakesAgainWhatUndoTookBack();
    void inverse_data();
    void inverse();
    void moveTarget_data();
    void moveTarget();
};

namespace {
using Kind = ListEdit::Kind;
}

void ListEditHistoryTest::undoTakesBackNewestFirst()
{
    ListEditHistory history;
    QVERIFY(!history.canUndo());
    QVERIFY(!history.takeUndo());

    const ListEdit add{Kind::Insert, 2, 0, 0, QStringLiteral("(总钟>=10)\\总钟\\5")};
    const ListEdit remove{Kind::Remove, 0, 1, 0, QStringLiteral("足疗")};
    const ListEdit move{Kind::Move, 3, 2, 1, QStringLiteral("(售卡业绩>=1000)\\提成比例\\0.05")};
    history.record(add);
    history.record(remove);
    history.record(move);
    QVERIFY(history.canUndo());
    QCOMPARE(history.takeUndo(), move.inverse());
    QCOMPARE(history.takeUndo(), remove.inverse());
    // Recorded after two undos, when only the add is left: the history then holds add and move,
    // and the removal already taken back doesn't come up again.
    history.record(move);
    QCOMPARE(history.takeUndo(), move.inverse());
    QCOMPARE(history.takeUndo(), add.inverse());
    QVERIFY(!history.canUndo());
    QVERIFY(!history.takeUndo());

    history.record(add);
    history.clear();
    QVERIFY(!history.takeUndo());
}

void ListEditHistoryTest::redoMakesAgainWhatUndoTookBack()
{
    ListEditHistory history;
    QVERIFY(!history.canRedo());
    QVERIFY(!history.takeRedo());

    const ListEdit add{Kind::Insert, 2, 0, 0, QStringLiteral("(总钟>=10)\\总钟\\5")};
    const ListEdit move{Kind::Move, 2, 1, 0, QStringLiteral("(总钟>=20)\\总钟\\8")};
    history.record(add);
    history.record(move);
    history.takeUndo();
    history.takeUndo();
    QVERIFY(history.canRedo());
    QCOMPARE(history.takeRedo(), add); // the edit itself, the last taken back first
    QCOMPARE(history.takeRedo(), move);
    QVERIFY(!history.takeRedo());
    // Made again, it is taken back again.
    QCOMPARE(history.takeUndo(), move.inverse());

    // A new edit ends what can be made again.
    history.record(add);
    QVERIFY(!history.canRedo());
    history.takeUndo();
    history.clear();
    QVERIFY(!history.canRedo() && !history.canUndo());
}

void ListEditHistoryTest::inverse_data()
{
    QTest::addColumn<ListEdit>("edit");
    QTest::addColumn<ListEdit>("inverse");
    const QString t = QStringLiteral("推拿");
    QTest::newRow("an add is taken back by removing the same row")
        << ListEdit{Kind::Insert, 1, 4, 0, t} << ListEdit{Kind::Remove, 1, 4, 0, t};
    QTest::newRow("a delete puts the entry back in its row")
        << ListEdit{Kind::Remove, 0, 2, 0, t} << ListEdit{Kind::Insert, 0, 2, 0, t};
    // The two row numbers change places: a move from 3 to 2 is taken back by one from 2 to 3.
    QTest::newRow("a move goes back") << ListEdit{Kind::Move, 2, 3, 2, t} << ListEdit{Kind::Move, 2, 2, 3, t};
    QTest::newRow("a replace puts the earlier text back in the same row")
        << ListEdit{Kind::Replace,
                    2,
                    1,
                    0,
                    QStringLiteral("(总钟>=20)\\总钟\\9"),
                    QStringLiteral("(总钟>=20)\\总钟\\8")}
        << ListEdit{Kind::Replace,
                    2,
                    1,
                    0,
                    QStringLiteral("(总钟>=20)\\总钟\\8"),
                    QStringLiteral("(总钟>=20)\\总钟\\9")};
}

void ListEditHistoryTest::inverse()
{
    QFETCH(ListEdit, edit);
    QFETCH(ListEdit, inverse);
    QCOMPARE(edit.inverse(), inverse);
    // The inverse of an inverse is the first edit again, so each data row also checks the opposite
    // direction.
    QCOMPARE(inverse.inverse(), edit);
}

void ListEditHistoryTest::moveTarget_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("target"); // -1: can't move

    QTest::newRow("up") << 2 << 3 << -1 << 1;
    QTest::newRow("down") << 0 << 3 << 1 << 1;
    QTest::newRow("not above the first") << 0 << 3 << -1 << -1;
    QTest::newRow("not below the last") << 2 << 3 << 1 << -1;
    QTest::newRow("a single line stays") << 0 << 1 << 1 << -1;
    QTest::newRow("nothing selected") << -1 << 3 << 1 << -1;
    // One step up from row 3 would give 2, a valid row, but a list of three has no row 3 to move.
    QTest::newRow("row outside the list") << 3 << 3 << -1 << -1;
}

void ListEditHistoryTest::moveTarget()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(int, step);
    QFETCH(int, target);
    // Row numbers start at 0, so -1 can stand for the empty result without being taken for a
    // target.
    QCOMPARE(ListEditHistory::moveTarget(row, count, step).value_or(-1), target);
}

QTEST_GUILESS_MAIN(ListEditHistoryTest)
#include "ListEditHistoryTest.moc"
