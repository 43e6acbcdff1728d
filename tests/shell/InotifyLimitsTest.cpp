// The main window when the kernel refuses inotify. The test runs in a user namespace of its own,
// where the per-user inotify limits can be lowered without touching the machine.
#include "shell/MainController.h"
#include "shell/MainWindow.h"
#include "shell/StatusItem.h"
#include "tests/doubles/ProgramHarness.h"
#include "watch/Watcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

/// Writes `text` to a file of /proc; false, with the reason in `failure`, when it cannot.
bool writeProcFile(const QString& path, const QByteArray& text, QString& failure)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text.constData(), text.size()) == text.size();
    if (!written) {
        failure = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return written;
}

/// Enters a new user namespace in which this process is root, as `unshare -U -r` does. Only a
/// process without threads may. Empty on success, else why not.
QString enterUserNamespace()
{
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray gid = QByteArray::number(::getgid());
    if (::unshare(CLONE_NEWUSER) != 0) {
        return QStringLiteral("unshare: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    QString failure;
    if (!writeProcFile(QStringLiteral("/proc/self/setgroups"), "deny", failure) ||
        !writeProcFile(QStringLiteral("/proc/self/uid_map"), "0 " + uid + " 1", failure) ||
        !writeProcFile(QStringLiteral("/proc/self/gid_map"), "0 " + gid + " 1", failure)) {
        return failure;
    }
    // Whether the limits can be changed here at all.
    QString limit;
    writeProcFile(QStringLiteral("/proc/sys/user/max_inotify_instances"), "128", limit);
    return limit;
}

/// Sets one of the per-user inotify limits of this namespace ("instances" or "watches").
void setInotifyLimit(const char* name, int value)
{
    QString failure;
    QVERIFY2(writeProcFile(QStringLiteral("/proc/sys/user/max_inotify_") + QLatin1String(name),
                           QByteArray::number(value), failure),
             qPrintable(failure));
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// The shared harness, watching three folders of its home.
class LimitedProgram : public Program {
public:
    LimitedProgram()
        : Program(QStringLiteral(PATHWARDEN_TEST_RESOURCES_DIR "/"))
    {
        const QString root = home.path() + QStringLiteral("/watched/");
        for (const char* folder : {"a/1", "b/2", "c/3"}) {
            QDir().mkpath(root + QLatin1String(folder));
        }
        writeBytes(locations.watchPathsFile(), root.toUtf8() + '\n');
    }

    bool watching() { return controller->watcher().isWatching(); }
    bool enabled(MainControl id) { return window().control(id)->isEnabled(); }
    bool shown(MainControl id) { return !window().control(id)->isHidden(); }
    QString statusText() { return window().control(MainControl::StatusLabel)->property("text").toString(); }
    QString toolTip() { return window().control(MainControl::StatusLabel)->toolTip(); }
};

} // namespace

class InotifyLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { setInotifyLimit("instances", 128); }

    void watchAtStartWithoutInotifyShowsStoppedAndWhy()
    {
        setInotifyLimit("instances", 0);
        LimitedProgram program;
        writeBytes(program.locations.settingsFile, "[General]\nMonitorAtStart=1\nLogin=0\n");
        program.start();
        for (const char* attempt : {"Watch at Start", "Start clicked"}) {
            QVERIFY2(!program.watching(), attempt);
            QCOMPARE(program.statusText(), QStringLiteral("Status: Stopped"));
            QVERIFY2(program.enabled(MainControl::Start), attempt);
            QVERIFY2(!program.enabled(MainControl::Stop), attempt);
            QVERIFY2(!program.shown(MainControl::Spinner), attempt);
            QVERIFY2(!program.enabled(MainControl::Events), attempt);
            QCOMPARE(program.controller->statusItem().icon(), StatusIcon::Dimmed);
            QVERIFY2(program.toolTip().contains(QStringLiteral("fs.inotify.max_user_instances")),
                     qPrintable(program.toolTip()));
            program.click(MainControl::Start);
        }
    }

    void theToolTipShowsTheLatestWarningUntilAStartSucceeds()
    {
        LimitedProgram program;
        program.start();
        setInotifyLimit("instances", 0);
        program.click(MainControl::Start);
        QVERIFY(program.toolTip().contains(QStringLiteral("fs.inotify.max_user_instances")));

        // Room for one instance but only one watch: the start succeeds and clears the reason,
        // and the warning about the watch limit takes its place.
        setInotifyLimit("instances", 128);
        setInotifyLimit("watches", 1);
        program.click(MainControl::Start);
        QVERIFY(program.watching());
        QVERIFY(program.shown(MainControl::Spinner));
        QCOMPARE(program.toolTip(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(program.toolTip().contains(QStringLiteral("fs.inotify.max_user_watches")), 10000);

        // Stopping keeps the latest warning; a start with room enough clears it for good.
        program.click(MainControl::Stop);
        QVERIFY(program.toolTip().contains(QStringLiteral("fs.inotify.max_user_watches")));
        setInotifyLimit("watches", 1000);
        QSignalSpy established(&program.controller->watcher(), &Watcher::watchesEstablished);
        program.click(MainControl::Start);
        QVERIFY(established.wait(10000));
        QCoreApplication::processEvents();
        QCOMPARE(program.toolTip(), QString());
    }
};

int main(int argc, char* argv[])
{
    // Before the application object, which may start threads.
    const QString problem = enterUserNamespace();
    if (!problem.isEmpty()) {
        std::printf("SKIP: no user namespace in which to lower the inotify limits (%s)\n", qPrintable(problem));
        return 77;
    }
    QApplication application(argc, argv);
    InotifyLimitsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "InotifyLimitsTest.moc"
