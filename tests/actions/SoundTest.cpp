#include "SoundFixtures.h"
#include "actions/AudioDuration.h"
#include "actions/AudioSinkSoundPlayer.h"
#include "actions/SoundFile.h"
#include "platform/UniqueFd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

class SoundTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void durationWholeSeconds_data();
    void durationWholeSeconds();
    void durationOfWhatIsNoSound_data();
    void durationOfWhatIsNoSound();
    void systemSoundThemeDecodes();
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
    QCOMPARE(audioDurationWholeSeconds(path), qint64(0));
}

void SoundTest::systemSoundThemeDecodes()
{
    const QString alert = systemSoundFile(SystemSound::Alert);
    if (alert.isEmpty()) {
        QSKIP("The freedesktop sound theme is not installed");
    }
    // The theme's Ogg files decode through the same library as the sound files.
    const std::unique_ptr<SoundFile> decoded = SoundFile::open(alert);
    QVERIFY(decoded);
    QVERIFY(decoded->frames() > 0);
    // With no audio device (the tests run with none), playing is silent and returns.
    AudioSinkSoundPlayer player;
    player.playSystemSound(SystemSound::Alert);
    player.playSystemSound(SystemSound::Message);
    QCoreApplication::processEvents();
}

void SoundTest::systemSoundsNeverBlock()
{
    // The user's own data folder comes first in the theme lookup. There the alert sound is a pipe
    // that nobody writes to: opening it the ordinary way would wait for a writer for ever.
    const QString dataHome = m_folder.filePath(QStringLiteral("data-home"));
    const QString themeFolder = dataHome + QStringLiteral("/sounds/freedesktop/stereo");
    QVERIFY(QDir().mkpath(themeFolder));
    const QString pipe = themeFolder + QStringLiteral("/dialog-warning.oga");
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    const bool dataHomeWasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const auto restoreDataHome = qScopeGuard([dataHomeWasSet, &savedDataHome] {
        if (dataHomeWasSet) {
            qputenv("XDG_DATA_HOME", savedDataHome);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    });

    // Whether the lookup passes over the pipe (it takes regular files only) or the sound file
    // refuses it, playing returns: a blocking open would hang here until the test's timeout.
    AudioSinkSoundPlayer player;
    player.playSystemSound(SystemSound::Alert);
    // And no reader is left holding the pipe open.
    const UniqueFd writer(::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    const int openError = errno;
    QVERIFY(!writer.isValid());
    QCOMPARE(openError, ENXIO);
}

QTEST_MAIN(SoundTest)
#include "SoundTest.moc"
