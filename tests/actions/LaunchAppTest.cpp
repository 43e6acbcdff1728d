// Launch App with the real launcher: desktop entries through GIO and programs through QProcess,
// on real files in a temporary folder. Every launched program is one script that writes how
// many arguments it got and where it ran into a marker file.
#include "actions/DesktopActionRunner.h"
#include "core/Clock.h"
#include "platform/DesktopLauncher.h"
#include "platform/ModalTracker.h"
#include "tests/FileBytes.h"
#include "tests/doubles/RecordingServices.h"
#include "tests/doubles/ScriptedDialogs.h"
#include "tests/doubles/TestEvents.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return clockReading(1756735387); }
};

/// An event path that would do harm if any of it reached a command line.
const QString EventPath = QStringLiteral("/tmp/x.desktop; touch pwned --help");

/// How long a launched program may take to leave its marker; only waited for, never asserted.
constexpr int LaunchWaitMs = 20000;

/// The runner with the real launcher and recording doubles for the rest.
struct Fixture {
    Fixture()
        : runner(QString(), clock, dialogs, sounds, flash, launcher, events, notices)
    {
    }
    FixedClock clock;
    ModalTracker tracker;
    ScriptedDialogs dialogs{tracker};
    RecordingSounds sounds;
    RecordingFlash flash;
    SystemDesktopLauncher launcher;
    RecordingEventList events;
    RecordingNotices notices;
    DesktopActionRunner runner;

    void launch(const QString& application)
    {
        const Rule rule{
            QStringLiteral("/tmp/*"), QStringLiteral("Created"), {}, {}, {}, QStringLiteral("Launch App"), application};
        runner.runAction(firstRule(rule), testEvent(EventPath, EventKind::Created));
    }
};

bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.setPermissions(permissions);
}

constexpr QFileDevice::Permissions Readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions Executable = Readable | QFileDevice::ExeOwner;

} // namespace

class LaunchAppTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void launchesWithNothingOfTheEvent_data();
    void launchesWithNothingOfTheEvent();
    void refusesWithTheErrorBox_data();
    void refusesWithTheErrorBox();
    void failedStartIsLoggedNotShown_data();
    void failedStartIsLoggedNotShown();

private:
    QString path(const QString& name) const { return m_folder->filePath(name); }
    /// Writes `text` into the folder's file `name`, with "@" standing for the folder.
    bool writeInFolder(const QString& name, QString text, QFileDevice::Permissions permissions) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_marker;
    QString m_recorder;
};

void LaunchAppTest::initTestCase()
{
    // No session bus, so that GIO starts every entry itself, as it does where there is none.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
}

void LaunchAppTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // The Exec lines below quote the folder; the Desktop Entry rules would need these escaped.
    QVERIFY(!m_folder->path().contains(QRegularExpression(QStringLiteral("[\"`$\\\\%\\s]"))));
    m_marker = path(QStringLiteral("marker"));
    m_recorder = path(QStringLiteral("record-launch"));
    // Written whole and then renamed, so the test never reads half a marker.
    const QByteArray script = "#!/bin/sh\n"
                              "{ echo \"$#\"; pwd -P; } > '" +
                              QFile::encodeName(m_marker) + ".part' && mv '" + QFile::encodeName(m_marker) +
                              ".part' '" + QFile::encodeName(m_marker) + "'\n";
    QVERIFY(writeFile(m_recorder, script, Executable));
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("work")));
}

bool LaunchAppTest::writeInFolder(const QString& name, QString text, QFileDevice::Permissions permissions) const
{
    text.replace(u'@', m_folder->path());
    return writeFile(path(name), text.toUtf8(), permissions);
}

void LaunchAppTest::launchesWithNothingOfTheEvent_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("workingFolder");
    const QString tool = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tool\n");
    QTest::newRow("desktop entry with every file and URI field code")
        << "tool.desktop" << tool + "Exec=\"@/record-launch\" %f %F %u %U"
        << "";
    QTest::newRow("upper-case .DESKTOP") << "TOOL.DESKTOP" << tool + "Exec=\"@/record-launch\" %U"
                                         << "";
    QTest::newRow("entry with TryExec and Path")
        << "tool.desktop" << tool + "TryExec=@/record-launch\nPath=@/work\nExec=\"@/record-launch\""
        << "work";
    QTest::newRow("executable script") << "record-launch"
                                       << ""
                                       << "";
}

void LaunchAppTest::launchesWithNothingOfTheEvent()
{
    QFETCH(QString, application);
    QFETCH(QString, entry);
    QFETCH(QString, workingFolder);
    if (!entry.isEmpty()) {
        QVERIFY(writeInFolder(application, entry, Readable));
    }
    Fixture fixture;

    fixture.launch(path(application));

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marker), LaunchWaitMs);
    const QString ranIn =
        workingFolder.isEmpty() ? QDir::current().canonicalPath() : QDir(path(workingFolder)).canonicalPath();
    QCOMPARE(fileBytes(m_marker), "0\n" + QFile::encodeName(ranIn) + '\n');
    QVERIFY(fixture.dialogs.shown().empty());
}

void LaunchAppTest::refusesWithTheErrorBox_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("entry");
    const QString tool = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tool\n");
    QTest::newRow("missing program") << "missing"
                                     << "";
    QTest::newRow("missing desktop entry") << "missing.desktop"
                                           << "";
    QTest::newRow("plain file") << "notes.txt"
                                << "just text";
    QTest::newRow("not a key file") << "garbage.desktop"
                                    << "\x01\x02 not = [an entry";
    QTest::newRow("no Exec") << "tool.desktop" << tool;
    QTest::newRow("Exec program missing") << "tool.desktop" << tool + "Exec=@/nowhere/tool";
    QTest::newRow("TryExec not found") << "tool.desktop" << tool + "TryExec=@/nowhere/tool\nExec=@/record-launch";
    QTest::newRow("Hidden") << "tool.desktop" << tool + "Hidden=true\nExec=@/record-launch";
    QTest::newRow("a link, not an application")
        << "tool.desktop"
        << "[Desktop Entry]\nType=Link\nName=Tool\nURL=file:///\nExec=@/record-launch";
}

void LaunchAppTest::refusesWithTheErrorBox()
{
    QFETCH(QString, application);
    QFETCH(QString, entry);
    if (!entry.isEmpty()) {
        QVERIFY(writeInFolder(application, entry, Readable));
    }
    Fixture fixture;

    fixture.launch(path(application));

    const std::vector<ShownDialog>& shown = fixture.dialogs.shown();
    QCOMPARE(shown.size(), 1u);
    QCOMPARE(shown[0].kind, ShownDialog::Kind::MessageBox);
    QCOMPARE(shown[0].cause, DialogCause::OnItsOwn);
    QCOMPARE(shown[0].title, QStringLiteral("Error!"));
    QCOMPARE(shown[0].text, QStringLiteral("The specified program was not found: ") + path(application) + u'\n');
    QCOMPARE(shown[0].icon, DialogIcon::Stop);
}

void LaunchAppTest::failedStartIsLoggedNotShown_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("logged");
    QTest::newRow("entry for a terminal where there is none")
        << "tool.desktop"
        << "[Desktop Entry]\nType=Application\nName=Tool\nTerminal=true\nExec=@/record-launch"
        << "cannot launch";
    QTest::newRow("entry started over D-Bus where there is no bus")
        << "tool.desktop"
        << "[Desktop Entry]\nType=Application\nName=Tool\nDBusActivatable=true"
        << "cannot launch";
    QTest::newRow("executable that is no program") << "notes"
                                                   << "no program"
                                                   << "cannot start";
}

/// A program that fails to start shows no box: the opening is not watched, but the log says why.
void LaunchAppTest::failedStartIsLoggedNotShown()
{
    QFETCH(QString, application);
    QFETCH(QString, entry);
    QFETCH(QString, logged);
    QVERIFY(writeInFolder(application, entry, Executable));
    // GIO looks for a terminal along PATH: an empty folder has none.
    const QByteArray searchPath = qgetenv("PATH");
    const auto restorePath = qScopeGuard([&searchPath] { qputenv("PATH", searchPath); });
    qputenv("PATH", QFile::encodeName(path(QStringLiteral("work"))));
    Fixture fixture;
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^%1 \".*/%2\" - .+").arg(logged, QRegularExpression::escape(application))));

    fixture.launch(path(application));

    QVERIFY(fixture.dialogs.shown().empty());
}

QTEST_MAIN(LaunchAppTest)
#include "LaunchAppTest.moc"
