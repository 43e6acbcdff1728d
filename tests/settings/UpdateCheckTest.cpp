// The update check and Start at Login driven through the program's dispatch, with the check going
// over real HTTPS to servers on 127.0.0.1 that trust a certificate authority made by the test.
#include "Version.h"
#include "shell/UpdateController.h"
#include "tests/doubles/ProgramHarness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Every request the check sends must carry exactly this User-Agent header line.
const QByteArray UserAgent = "Mozilla/5.0 Gecko/41.0 Firefox/41.0";

/// The program's own version, as the alerts show it.
QString ownVersion()
{
    // ProgramVersion is a C string; it is converted as Latin-1 so it can be compared with alert
    // texts.
    return QString::fromLatin1(ProgramVersion);
}

/// A certificate authority and a server certificate for 127.0.0.1, made with the openssl command.
class TestAuthority {
public:
    // Returns false when openssl is not on the PATH, when the temporary folder could not be made,
    // or when any step fails. On success the folder holds ca.pem, ca.key, server.pem and
    // server.key.
    bool create()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty() || !m_folder.isValid()) {
            return false;
        }
        QFile extensions(path("server.ext"));
        if (!extensions.open(QIODevice::WriteOnly)) {
            return false;
        }
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                         "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        extensions.close();
        // Every key is a P-256 elliptic-curve key written unencrypted (-nodes), so no passphrase
        // is needed to load it; the TLS server later reads it as QSsl::Ec.
        const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        // Three openssl runs happen in order, each needing files from the one before: first a
        // self-signed CA valid for two days, then a server key with its signing request, then that
        // request signed by the CA using the extensions file.
        const QList<QStringList> steps = {
            QStringList{"req", "-x509"} + ec +
                QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Pathwarden Test CA",
                            "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                            "keyUsage=critical,keyCertSign,cRLSign"},
            QStringList{"req", "-new"} + ec +
                QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
            QStringList{"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", "2",
                        "-days", "2", "-out", "server.pem", "-extfile", "server.ext"},
        };
        for (const QStringList& arguments : steps) {
            QProcess process;
            // Relative file names in the arguments resolve inside the temporary folder.
            process.setWorkingDirectory(m_folder.path());
            // Merged channels let the warning for a failed step include both its output and its
            // errors.
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(openssl, arguments);
            // Each step may take up to 30 s; a timeout or a non-zero exit stops the chain.
            if (!process.waitForFinished(30000) || process.exitCode() != 0) {
                qWarning().noquote() << "openssl" << arguments.join(u' ') << process.readAll();
                return false;
            }
        }
        return true;
    }

    // The files last as long as this object, and the test object's member keeps them for the whole
    // run.
    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir m_folder;
};

/// An HTTP server on 127.0.0.1, over TLS or plain, that answers every request with one fixed
/// response, or never answers.
class LocalServer {
public:
    /// Over TLS with the authority's server certificate.
    explicit LocalServer(const TestAuthority& authority)
        : m_server(std::make_unique<QSslServer>())
    {
        QFile certificate(authority.path("server.pem"));
        QFile key(authority.path("server.key"));
        // On failure, QVERIFY returns from the constructor, leaving the server not listening.
        QVERIFY(certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certificate.readAll()));
        configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        // A key that does not parse as EC is null, so the test fails here rather than later at the
        // handshake.
        QVERIFY(!configuration.privateKey().isNull());
        // The server does not ask the client for a certificate.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        // In this constructor m_server holds a QSslServer, so the downcast is valid.
        static_cast<QSslServer&>(*m_server).setSslConfiguration(configuration);
        listen();
    }
    /// Plain text, without TLS.
    LocalServer()
        : m_server(std::make_unique<QTcpServer>())
    {
        listen();
    }

    /// Answers with this status line and body; a null response never answers.
    void setResponse(const QByteArray& status, const QByteArray& body, const QByteArray& headers = {})
    {
        // Builds a complete response; for a body "abc" the header reads Content-Length: 3. Extra
        // headers must each end in CRLF themselves. Until this is called m_response is null, and
        // the server reads requests without ever replying.
        m_response = "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }
    QString url(const char* path = "/resources/Pathwarden.udt") const
    {
        // The scheme follows the kind of server, so a plain server yields an http URL, as the
        // redirect test needs.
        const char* scheme = qobject_cast<QSslServer*>(m_server.get()) ? "https" : "http";
        // serverPort is the port the system picked when the server listened on port 0.
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_server->serverPort()).arg(path);
    }
    const QList<QByteArray>& requests() const { return m_requests; }
    /// Answers with a long body sent two bytes at a time, every `interval`: never a stall.
    void trickle(std::chrono::milliseconds interval) { m_trickleInterval = interval; }

private:
    void listen()
    {
        // Port 0 lets the system choose a free port, so several servers in one test never collide.
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] {
            // Drains every pending connection; each read handler is tied to its socket and ends
            // with it.
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadyRead(socket); });
            }
        });
    }

    void onReadyRead(QTcpSocket* socket)
    {
        // Bytes are collected per socket because a request can arrive across several reads.
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        // Only a complete header block, ended by an empty line, counts as a request; request
        // bodies are not awaited.
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        m_requests.append(request);
        if (m_trickleInterval.count() > 0) {
            // Promises a million-byte body and then sends two bytes per tick. At 300 ms a tick
            // that would take about 150000 s, so the body never completes while bytes keep
            // arriving.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            // The timer is a child of the socket, so it stops and is deleted with the connection.
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("xx"); });
            timer->start(m_trickleInterval);
            return;
        }
        if (!m_response.isNull()) {
            socket->write(m_response);
            // Closes once the queued response is written, matching the Connection: close header.
            socket->disconnectFromHost();
        }
    }

    std::unique_ptr<QTcpServer> m_server;
    QByteArray m_response;
    // Holds partial request bytes, keyed by connection.
    QHash<QTcpSocket*, QByteArray> m_pending;
    // Holds each complete header block in order of arrival; tests count these to learn how many
    // requests reached the server.
    QList<QByteArray> m_requests;
    std::chrono::milliseconds m_trickleInterval{0};
};

/// The shared harness, started at once, with the update check's helpers.
class UpdateProgram : public Program {
public:
    UpdateProgram()
    {
        start();
        // Dialogs shown during start-up are counted here, so shown() reports only those the test
        // itself caused.
        m_shownAtStart = dialogs.shown().size();
    }

    /// The dialogs and activations since start-up.
    std::vector<ShownDialog> shown() const
    {
        // Returns the harness's list of shown dialogs from the start-up count to the end.
        return {dialogs.shown().begin() + static_cast<std::ptrdiff_t>(m_shownAtStart), dialogs.shown().end()};
    }

    UpdateController& updates() { return controller->updates(); }
    void useServer(const QString& url, const QString& caFile, std::chrono::milliseconds connectTimeout = 10s,
                   std::chrono::seconds stallTimeout = 30s, std::chrono::milliseconds totalTimeout = 60s)
    {
        // Every later check reads its server from here. The three limits bound the connection, a
        // pause in incoming data, and the whole check.
        updates().setServer(UpdateServer{.url = url,
                                         .caFile = caFile,
                                         .connectTimeout = connectTimeout,
                                         .stallTimeout = stallTimeout,
                                         .totalTimeout = totalTimeout});
    }

    /// Chooses "Check for Updates", waits until the check has ended and dispatches what it
    /// posted. Answers the custom event's number, or 0 when the check ended without one.
    int checkForUpdates()
    {
        // The menu choice starts the check without blocking; the wait below runs the event loop
        // until the check ends.
        menu(MenuId::CheckForUpdates);
        if (!QTest::qWaitFor([this] { return !updates().isChecking(); }, 20000)) {
            // A result of -1 means the check was still running after 20 s.
            return -1;
        }
        // The check has already ended, so any event it posted can be taken without waiting.
        const std::optional<ProgramEvent> event = state.events.waitForEvent(0ms);
        if (!event) {
            return 0;
        }
        // Dispatching the event shows the alert and acts on the answer queued in the harness.
        controller->dispatch(*event);
        // A result of -2 marks an event that is not a custom one, so it can never equal an
        // expected id.
        return event->kind == ProgramEventKind::Custom ? event->id : -2;
    }

private:
    size_t m_shownAtStart = 0;
};

QByteArray padded(const QByteArray& start, qsizetype size)
{
    // Fills with 'x' so the result is exactly size bytes long. For example, padded(newer, 1048576)
    // is a body of exactly 1 MiB with the announcement on its first line. size must not be smaller
    // than start.size().
    return start + QByteArray(size - start.size(), 'x');
}

} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The authority is made once for the whole run; without it every check would fail on
        // certificates, so the run stops here.
        if (!m_authority.create()) {
            QFAIL("the tests need the openssl command (Debian package openssl) to make their "
                  "certificates");
        }
    }

    void startAtLoginFromTheMenu()
    {
        UpdateProgram program;
        // The harness's home holds its settings, so the entry lands under that home's
        // .config/autostart.
        const QString entry = program.home.path() + QStringLiteral("/.config/autostart/com.qelvo.Pathwarden.desktop");
        program.menu(MenuId::StartAtLogin);
        QVERIFY(program.controller->window().menuItem(MenuId::StartAtLogin)->isChecked());
        QVERIFY(QFile::exists(entry));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The entry's Exec line must name the running test binary, quoted.
        QVERIFY(file.readAll().contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
        program.menu(MenuId::StartAtLogin);
        QVERIFY(!program.controller->window().menuItem(MenuId::StartAtLogin)->isChecked());
        QVERIFY(!QFile::exists(entry));
        // Turning the option off through the menu stores Login 0 in the harness's settings file.
        QCOMPARE(QSettings(program.locations.settingsFile, QSettings::IniFormat).value("Login").toInt(), 0);
    }

    void checkResults_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("result");
        // Announces 1.02 with one line of notes; 1.02 differs from the program's own version text.
        const QByteArray newer = "Pathwarden 1.02\nFaster start-up.\n";
        const QByteArray own = ProgramVersion;
        QTest::newRow("new version") << QByteArray("200 OK") << newer << true << idNumber(CustomEvent::UpdateAvailable);
        QTest::newRow("same version") << QByteArray("200 OK") << QByteArray("Pathwarden " + own + "\n") << true
                                      << idNumber(CustomEvent::UpToDate);
        // The CR stays at the end of the version field, so the text no longer equals the own
        // version and counts as new.
        QTest::newRow("CR LF") << QByteArray("200 OK") << QByteArray("Pathwarden " + own + "\r\n") << true
                               << idNumber(CustomEvent::UpdateAvailable);
        // The status line is not examined; only the body decides the result.
        QTest::newRow("status not examined")
            << QByteArray("500 Internal Server Error") << newer << true << idNumber(CustomEvent::UpdateAvailable);
        // 1 MiB is the largest body accepted; one more byte, as in the "over 1 MiB" row, gives no
        // result.
        QTest::newRow("exactly 1 MiB") << QByteArray("200 OK") << padded(newer, 1024 * 1024) << true
                                       << idNumber(CustomEvent::UpdateAvailable);
        QTest::newRow("empty body") << QByteArray("200 OK") << QByteArray() << true << 0;
        QTest::newRow("404 page") << QByteArray("404 Not Found")
                                  << QByteArray("<!DOCTYPE html>\n<html><body><h1>Not Found</h1></body></html>\n")
                                  << true << 0;
        QTest::newRow("over 1 MiB") << QByteArray("200 OK") << padded(newer, 1024 * 1024 + 1) << true << 0;
        // No CA file is passed for this row, so the test authority is not trusted and the TLS
        // handshake cannot succeed.
        QTest::newRow("untrusted certificate") << QByteArray("200 OK") << newer << false << 0;
    }

    void checkResults()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, trusted);
        QFETCH(int, result);
        LocalServer server(m_authority);
        server.setResponse(status, body);
        UpdateProgram program;
        program.useServer(server.url(), trusted ? m_authority.path("ca.pem") : QString());
        QCOMPARE(program.checkForUpdates(), result);
        if (trusted) {
            // With a trusted certificate, exactly one request reaches the server, using the
            // default path and the fixed User-Agent.
            QCOMPARE(server.requests().size(), 1);
            const QByteArray& request = server.requests().first();
            QVERIFY(request.startsWith("GET /resources/Pathwarden.udt HTTP/1.1\r\n"));
            QVERIFY(request.contains("\r\nUser-Agent: " + UserAgent + "\r\n"));
        }
        if (result == 0) {
            // Every failing case ends silently, with no dialog at all.
            QVERIFY(program.shown().empty());
        }
    }

    void downloadNowThenTheSameFileIsUpToDate()
    {
        LocalServer server(m_authority);
        server.setResponse("200 OK", "Pathwarden 1.02\nFaster start-up.\n\nFixes the log file on external disks.\n");
        UpdateProgram program;
        program.useServer(server.url(), m_authority.path("ca.pem"));
        // The first queued answer picks "Download Now", whose result is 1.
        program.dialogs.queueAnswer(AlertButton::First);
        QCOMPARE(program.checkForUpdates(), idNumber(CustomEvent::UpdateAvailable));
        std::vector<ShownDialog> shown = program.shown();
        // The answer appears on its own, on top, leaving the keyboard where the user types.
        QCOMPARE(shown.size(), 1u);
        QCOMPARE(shown[0].cause, DialogCause::OnItsOwn);
        QCOMPARE(shown[0].title, QStringLiteral("A new version is available!"));
        // The notes follow a "\n\r" after the version line, and the empty line from the file is
        // dropped.
        QCOMPARE(shown[0].text, QStringLiteral("The latest Pathwarden is 1.02\nYou have version ") + ownVersion() +
                                    QStringLiteral("\n\rFaster start-up.\nFixes the log file on external disks.\n\n"));
        // Buttons are listed right to left, so "Download Now" (result 1) is the left button and
        // also the default.
        QCOMPARE(shown[0].buttonsRightToLeft,
                 (std::vector<DialogButton>{{QStringLiteral("No Thanks!"), 2}, {QStringLiteral("Download Now"), 1}}));
        QCOMPARE(shown[0].defaultResult, 1);
        QCOMPARE(program.sounds.calls, QStringList{QStringLiteral("message sound")});
        QCOMPARE(program.launcher.opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://pathwarden.example.org/download/"))});

        // "Download Now" keeps 1.02 as the version seen, so the same file now reports up to date.
        QCOMPARE(program.checkForUpdates(), idNumber(CustomEvent::UpToDate));
        shown = program.shown();
        QCOMPARE(shown.size(), 2u);
        QCOMPARE(shown[1].cause, DialogCause::OnItsOwn);
        QCOMPARE(shown[1].title, QStringLiteral("Pathwarden"));
        QCOMPARE(shown[1].text, QStringLiteral("You have the latest version ") + ownVersion() + QStringLiteral("!\n"));
        QCOMPARE(shown[1].buttonsRightToLeft, (std::vector<DialogButton>{{QStringLiteral("Ok"), 1}}));
        // The up-to-date alert opens nothing, so there is still only one opened URL.
        QCOMPARE(program.launcher.opened.size(), 1);
    }

    void noThanksOffersTheSameVersionAgain()
    {
        LocalServer server(m_authority);
        server.setResponse("200 OK", "Pathwarden 1.02\n");
        UpdateProgram program;
        program.useServer(server.url(), m_authority.path("ca.pem"));
        // The second queued answer picks "No Thanks!".
        program.dialogs.queueAnswer(AlertButton::Second);
        QCOMPARE(program.checkForUpdates(), idNumber(CustomEvent::UpdateAvailable));
        QVERIFY(program.launcher.opened.isEmpty());
        // After "No Thanks!" the same file announces 1.02 again.
        QCOMPARE(program.checkForUpdates(), idNumber(CustomEvent::UpdateAvailable));
        // With no release notes, the text ends right after the "\n\r".
        QCOMPARE(program.shown().back().text, QStringLiteral("The latest Pathwarden is 1.02\nYou have version ") +
                                                  ownVersion() + QStringLiteral("\n\r\n"));
    }

    void redirectsStayOnHttps()
    {
        LocalServer plain;
        plain.setResponse("200 OK", "Pathwarden 1.02\n");
        LocalServer server(m_authority);
        // The first redirect points at plain http on the other server, and the check must refuse
        // it.
        server.setResponse("302 Found", {}, "Location: " + plain.url().toUtf8() + "\r\n");
        UpdateProgram program;
        program.useServer(server.url(), m_authority.path("ca.pem"));
        QCOMPARE(program.checkForUpdates(), 0);
        // The plain server never receives a request, which shows the redirect was not followed.
        QVERIFY(plain.requests().isEmpty());

        LocalServer target(m_authority);
        target.setResponse("200 OK", "Pathwarden 1.03\n");
        // The same server now redirects to another HTTPS server signed by the test authority, and
        // that redirect is followed.
        server.setResponse("302 Found", {}, "Location: " + target.url().toUtf8() + "\r\n");
        QCOMPARE(program.checkForUpdates(), idNumber(CustomEvent::UpdateAvailable));
        QVERIFY(program.shown().back().text.startsWith(QStringLiteral("The latest Pathwarden is 1.03\n")));
    }

    void aServerThatNeverAnswersEndsWithoutADialog()
    {
        QTcpServer silent; // accepts connections but never says a word of TLS
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        UpdateProgram program;
        // The connect limit is 300 ms. The TCP connection succeeds but the handshake never
        // finishes, so this limit is what ends the check.
        program.useServer(QStringLiteral("https://127.0.0.1:%1/resources/Pathwarden.udt").arg(silent.serverPort()),
                          m_authority.path("ca.pem"), 300ms);
        program.menu(MenuId::CheckForUpdates);
        // The check runs asynchronously: the menu call returns while the check is still going.
        QVERIFY(program.updates().isChecking());
        // The interface goes on while the check waits: another menu choice is handled at once,
        // and a second check is not started beside the first.
        program.menu(MenuId::WatchAtStart);
        QVERIFY(program.controller->window().menuItem(MenuId::WatchAtStart)->isChecked());
        program.menu(MenuId::CheckForUpdates);
        QVERIFY(QTest::qWaitFor([&] { return !program.updates().isChecking(); }, 20000));
        // After the check ends, no event arrives within 200 ms, so the timeout posted nothing.
        QVERIFY(!program.state.events.waitForEvent(200ms));
        QVERIFY(program.shown().empty());
    }

    void aStalledServerEndsTheCheckAndTheNextOneRuns()
    {
        // The default is asserted so the shorter stall limit used below is known to differ from
        // it.
        QVERIFY(UpdateServer{}.stallTimeout == 30s);
        LocalServer server(m_authority); // completes TLS, reads the request, never replies
        UpdateProgram program;
        // With a 1 s stall limit and a server that never replies, the check ends well before the
        // 20 s wait runs out.
        program.useServer(server.url(), m_authority.path("ca.pem"), 10s, 1s);
        QCOMPARE(program.checkForUpdates(), 0);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(program.shown().empty());
        // The stalled check no longer holds the checker: the next one is made and answered.
        server.setResponse("200 OK", "Pathwarden 1.02\n");
        QCOMPARE(program.checkForUpdates(), idNumber(CustomEvent::UpdateAvailable));
        // The second check makes its own request rather than reusing the stalled exchange.
        QCOMPARE(server.requests().size(), 2);
    }

    void aTricklingServerEndsTheCheckInTimeAndTheNextOneRuns()
    {
        QVERIFY(UpdateServer{}.totalTimeout == 60s);
        LocalServer server(m_authority);
        server.trickle(300ms); // 2 bytes every 0.3 s: never a stall of a whole second
        UpdateProgram program;
        // The stall limit is 1 s and the total limit is 2 s; since two bytes arrive every 0.3 s,
        // only the total limit can end this check.
        program.useServer(server.url(), m_authority.path("ca.pem"), 10s, 1s, 2s);
        // Without the overall limit the check would still run when checkForUpdates gives up (-1).
        QCOMPARE(program.checkForUpdates(), 0);
        QVERIFY(program.shown().empty());
        // The trickle no longer holds the checker: the next check is made and answered.
        LocalServer answering(m_authority);
        answering.setResponse("200 OK", "Pathwarden 1.02\n");
        // A new server replaces the trickling one for the next check.
        program.useServer(answering.url(), m_authority.path("ca.pem"));
        QCOMPARE(program.checkForUpdates(), idNumber(CustomEvent::UpdateAvailable));
    }

    void quitWhileACheckHangs()
    {
        UpdateProgram program;
        LocalServer hanging(m_authority); // completes TLS, reads the request, never replies
        program.useServer(hanging.url(), m_authority.path("ca.pem"));
        program.menu(MenuId::CheckForUpdates);
        // Waiting for the request ensures the check is in the middle of a hanging exchange when
        // the quit starts.
        QVERIFY(QTest::qWaitFor([&] { return hanging.requests().size() == 1; }, 20000));
        QElapsedTimer quitting;
        quitting.start();
        program.controller->shutDown();
        // How long the quit took is only logged, not asserted.
        qInfo() << "quit with a hanging check took" << quitting.elapsed() << "ms";
        // After shutDown returns, the check has ended, and nothing is posted or shown afterwards.
        QVERIFY(!program.updates().isChecking());
        QVERIFY(!program.state.events.waitForEvent(200ms));
        QVERIFY(program.shown().empty());
    }

private:
    // Shared by every test and created once in initTestCase.
    TestAuthority m_authority;
};

// QTEST_MAIN builds the application and runs every private slot, feeding checkResults one row at a
// time from checkResults_data.
QTEST_MAIN(UpdateCheckTest)
#include "UpdateCheckTest.moc"
