#include "SoundFixtures.h"
#include "actions/AudioDuration.h"
#include "actions/AudioSinkSoundPlayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class SoundTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void durationWholeSeconds_data();
    void durationWholeSeconds();
    void durationOfWhatIsNoSound_data();
    void durationOfWhatIsNoSound();
    void systemSoundsNeverBlock();

private:
    QTemporaryDir m_folder;
};

void SoundTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

void SoundTest::durationWholeSeconds_data()
{
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<qint64>("wholeSeconds");
    // 4.9 s is accepted by the editor's limit, exactly 5.0 s is not.
    QTest::newRow("4.9 s") << qint64(216090) << qint64(4);
    QTest::newRow("5.0 s") << qint64(220500) << qint64(5);
}

void SoundTest::durationWholeSeconds()
{
    QFETCH(qint64, frames);
    QFETCH(qint64, wholeSeconds);
    const QString path = m_folder.filePath(QString::number(frames) + QStringLiteral(".aiff"));
    QVERIFY(writeToneAiff(path, frames));

    QCOMPARE(audioDurationWholeSeconds(path), wholeSeconds);
    QCOMPARE(qint64(audioDurationSeconds(path)), wholeSeconds);
}

void SoundTest::durationOfWhatIsNoSound_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing.aiff";
    QTest::newRow("empty") << "empty.aiff";
    QTest::newRow("folder") << "folder.aiff";
    QTest::newRow("not a sound") << "text.aiff";
    QTest::newRow("pipe") << "pipe.aiff";
}

void SoundTest::durationOfWhatIsNoSound()
{
    QFETCH(QString, name);
    const QString path = m_folder.filePath(name);
    if (name == QLatin1String("empty.aiff")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (name == QLatin1String("folder.aiff")) {
        QVERIFY(QDir().mkpath(path));
    } else if (name == QLatin1String("text.aiff")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("FORM but not really a sound file\n");
    } else if (name == QLatin1String("pipe.aiff")) {
        // A pipe with no writer must not block.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    QCOMPARE(audioDurationSeconds(path), 0.0);
    QCOMPARE(audioDurationWholeSeconds(path), qint64(0));
}

void SoundTest::systemSoundsNeverBlock()
{
    const QString alert = systemSoundFile(SystemSound::Alert);
    if (!alert.isEmpty()) {
        // The theme's Ogg files decode through the same library as the sound files.
        QVERIFY(audioDurationSeconds(alert) > 0.0);
    }
    // With or without an audio device (the tests run with none), playing returns at once.
    AudioSinkSoundPlayer player;
    player.playSystemSound(SystemSound::Alert);
    player.playSystemSound(SystemSound::Message);
    QCoreApplication::processEvents();
}

QTEST_MAIN(SoundTest)
#include "SoundTest.moc"
