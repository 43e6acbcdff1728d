// The tray program's alert with pathwarden-origin beside it, as root: the program as it is
// assembled (private home, real watching, scripted dialogs, offscreen) asks the real helper, and
// the alert of a Display Alert rule names the process that made the file. Waits are bounded and
// settled by what is awaited; skipped where fanotify is refused.

#include "ChildProcess.h"
#include "shell/MainController.h"
#include "tests/doubles/ProgramHarness.h"
#include "watch/Watcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// Generous: a bound for a stuck helper or program, not a measure of speed.
constexpr int patienceMs = 30000;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::string firstLineOf(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

/// True once the program has journaled that the helper accepted it.
bool helperAccepted(const RecordingJournal& journal)
{
    for (const RecordingJournal::Entry& entry : journal.entries) {
        if (entry.field("MESSAGE").startsWith("Connected to pathwarden-origin")) {
            return true;
        }
    }
    return false;
}

/// The texts of the event alerts the scripted dialogs were asked to show.
QStringList alertTexts(const ScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const ShownDialog& dialog : dialogs.shown()) {
        if (dialog.kind == ShownDialog::Kind::MessageBox && dialog.title == QStringLiteral("Pathwarden Alert!")) {
            texts << dialog.text;
        }
    }
    return texts;
}

class TrayAlertOrigin : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root (pathwarden-origin's fanotify filesystem marks)";
        }
        ASSERT_TRUE(m_helperFolder.isValid());
        const std::string socket = socketPath().toStdString();
        m_helper = std::make_unique<ChildProcess>(
            std::vector<std::string>{PATHWARDEN_ORIGIN_BINARY, "--socket", socket}, logPath());
        const bool listening =
            QTest::qWaitFor([&] { return QFile::exists(socketPath()) || m_helper->hasEnded(); }, patienceMs);
        if (m_helper->hasEnded()) {
            GTEST_SKIP() << "pathwarden-origin did not start (fanotify refused?): " << firstLineOf(logPath());
        }
        ASSERT_TRUE(listening) << "pathwarden-origin made no socket";
        // Read when the program's places are made, before it watches.
        qputenv("PATHWARDEN_ORIGIN_SOCKET", QFile::encodeName(socketPath()));
    }

    void TearDown() override { qunsetenv("PATHWARDEN_ORIGIN_SOCKET"); }

    QString socketPath() const { return m_helperFolder.filePath(QStringLiteral("origin.socket")); }
    std::string logPath() const { return m_helperFolder.filePath(QStringLiteral("helper.log")).toStdString(); }

    QTemporaryDir m_helperFolder;
    std::unique_ptr<ChildProcess> m_helper;
};

} // namespace

TEST_F(TrayAlertOrigin, TheAlertNamesTheProcessThatMadeTheFileAfterThePath)
{
    Program program;
    const QString watched = program.home.filePath(QStringLiteral("Watched"));
    ASSERT_TRUE(QDir().mkpath(watched));
    ASSERT_TRUE(writeFile(program.locations.rulesFile(),
                          (watched + QStringLiteral("/*|Created||||Display Alert|A file was made:\n")).toUtf8()));
    ASSERT_TRUE(writeFile(program.locations.watchPathsFile(), (watched + QStringLiteral("/\n")).toUtf8()));
    program.start();
    QSignalSpy established(&program.controller->watcher(), &Watcher::watchesEstablished);
    program.click(MainControl::Start);
    ASSERT_TRUE(program.controller->watcher().isWatching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !established.isEmpty(); }, patienceMs)) << "the watches were not set";
    ASSERT_TRUE(QTest::qWaitFor([&] { return helperAccepted(program.journal); }, patienceMs))
        << "the program did not connect to pathwarden-origin";

    const QString made = watched + QStringLiteral("/made");
    // Reaped only after the alert: the helper's answer does not depend on how fast it read the event.
    ChildProcess writer({"touch", made.toStdString()});
    ASSERT_TRUE(writer.started());
    const bool alerted = QTest::qWaitFor([&] { return !alertTexts(program.dialogs).isEmpty(); }, patienceMs);
    const pid_t pid = writer.pid();
    writer.wait();
    ASSERT_TRUE(alerted) << "no alert for " << made.toStdString();

    const QString touch = QString::fromStdString(std::filesystem::canonical("/usr/bin/touch").string());
    const QString expected = QStringLiteral("A file was made:\n\r%1\nby %2 (pid %3)\n").arg(made, touch).arg(pid);
    const QStringList alerts = alertTexts(program.dialogs);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front().toStdString(), expected.toStdString());
}

int main(int argc, char* argv[])
{
    // The program's windows need a widget application; offscreen, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
