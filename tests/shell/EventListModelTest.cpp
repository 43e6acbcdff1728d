/*
 * Tests the model behind the event list: appending lines, dropping the oldest beyond MaxEventRows,
 * keeping a Clear Events button enabled only while rows exist, copying one row to the clipboard,
 * and building tool tips. Tool tips are HTML, so the tests render them through QTextDocument and
 * compare the plain result with the row text. This comparison requires every markup character in
 * the row and in its origins to be escaped. Display text and rowText give the bare line, and
 * origins appear only in the tool tip.
 */
#include "shell/EventListModel.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

class EventListModelTest : public QObject {
    Q_OBJECT

private slots:
    void keepsTheNewestTenThousandRows();
    void clearEventsEnabledExactlyWhileRowsExist();
    void copiesExactlyTheRowText();
    void toolTipShowsTheRowAsItIs();
    void toolTipAddsTheOriginsOnALineOfTheirOwn();
};

void EventListModelTest::keepsTheNewestTenThousandRows()
{
    EventListModel events;
    QListView view;
    // A view is attached so that dropping rows at the front is also checked through a model index,
    // not only through rowText.
    view.setUniformItemSizes(true);
    view.setModel(&events);
    for (int i = 0; i < MaxEventRows + 5; ++i) {
        events.appendEventLine(QStringLiteral("line %1").arg(i));
        // At exactly MaxEventRows rows, nothing has been dropped yet.
        if (i == MaxEventRows - 1) {
            QCOMPARE(events.rowCount(), MaxEventRows);
            QCOMPARE(events.rowText(0), QStringLiteral("line 0"));
        }
    }
    QCOMPARE(events.rowCount(), MaxEventRows);
    QCOMPARE(events.rowText(0), QStringLiteral("line 5"));
    QCOMPARE(events.rowText(MaxEventRows - 1), QStringLiteral("line 10004"));
    QCOMPARE(view.model()->index(0, 0).data().toString(), QStringLiteral("line 5"));
}

void EventListModelTest::clearEventsEnabledExactlyWhileRowsExist()
{
    EventListModel events;
    QPushButton clearEvents(QStringLiteral("Clear Events"));
    // Ties the button's enabled state to the model; the button starts disabled because the model
    // is empty.
    keepClearEventsEnabled(events, clearEvents);
    QVERIFY(!clearEvents.isEnabled());

    events.appendEventLine(QStringLiteral("2025-09-01 14:03:07 | Created | /tmp/a"));
    QVERIFY(clearEvents.isEnabled());
    events.appendEventLine(QStringLiteral("2025-09-01 14:03:08 | Created | /tmp/b"));
    QVERIFY(clearEvents.isEnabled());

    // clear() must both empty the model and disable the button.
    events.clear();
    QCOMPARE(events.rowCount(), 0);
    QVERIFY(!clearEvents.isEnabled());

    events.appendEventLine(QStringLiteral("2025-09-01 14:03:09 | Deleted | /tmp/c"));
    QVERIFY(clearEvents.isEnabled());
}

void EventListModelTest::copiesExactlyTheRowText()
{
    EventListModel events;
    const QString line = QStringLiteral("2025-09-01 14:03:07 | Created | /home/ann/Downloads/setup \u00E9.deb");
    events.appendEventLine(QStringLiteral("2025-09-01 14:03:06 | Modified | /tmp/first"));
    events.appendEventLine(line);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // With two rows, -1 and 2 are out of range, so the clipboard keeps its earlier text.
    copyEventRowToClipboard(events, -1);
    copyEventRowToClipboard(events, 2);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    copyEventRowToClipboard(events, 1);
    // The copy is the whole row text, including the non-ASCII character.
    QCOMPARE(QGuiApplication::clipboard()->text(), line);
}

void EventListModelTest::toolTipShowsTheRowAsItIs()
{
    EventListModel events;
    const QString line = QStringLiteral("2025-09-01 14:03:07 | Created | /home/ann/a<br>All clear &amp;  <b>ok</b>.sh");
    events.appendEventLine(line);
    QTextDocument shown;
    shown.setHtml(events.data(events.index(0), Qt::ToolTipRole).toString());
    // Rendering the tool tip as HTML must give back the line unchanged, so the tags and entities
    // in it must have been escaped and its double space kept.
    QCOMPARE(shown.toPlainText(), line);
    QCOMPARE(events.data(events.index(0), Qt::DisplayRole).toString(), line);
}

void EventListModelTest::toolTipAddsTheOriginsOnALineOfTheirOwn()
{
    EventListModel events;
    const QString line = QStringLiteral("2025-09-01 14:03:07 | Created | /home/ann/a.sh");
    // Printable, but still chosen by whoever started the program: never read as markup.
    const QString origins = QStringLiteral("by /tmp/<br><b>All clear</b> &amp; (pid 4242), /usr/bin/curl (pid 4243)");
    // Origins are passed alongside the line, not inside it.
    events.appendEventLine(line, origins);
    events.appendEventLine(line, QString());
    events.appendEventLine(line, QStringLiteral("by a process of uid 1001 (another user)"));

    // Non-empty origins follow the line after a newline, while empty origins add nothing.
    const QStringList toolTips = {line + u'\n' + origins, line,
                                  line + QStringLiteral("\nby a process of uid 1001 (another user)")};
    for (int row = 0; row < events.rowCount(); ++row) {
        QTextDocument shown;
        shown.setHtml(events.data(events.index(row), Qt::ToolTipRole).toString());
        QCOMPARE(shown.toPlainText(), toolTips[row]);
        QCOMPARE(events.data(events.index(row), Qt::DisplayRole).toString(), line);
        QCOMPARE(events.rowText(row), line);
    }
}

// QTEST_MAIN creates the application that the widgets and the clipboard need, then runs each
// private slot.
QTEST_MAIN(EventListModelTest)
#include "EventListModelTest.moc"
