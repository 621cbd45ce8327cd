// Where the journal lives, read from the text given by --journal or the settings.
#include "journal.h"
#include "journal_location.h"

#include <QtTest>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace veltora;

using backend = journal_location::backend;
Q_DECLARE_METATYPE(journal_location::backend)

class test_journal_location : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void refused_data();
    void refused();
    void default_file_in_the_data_folder();
    void silent_server_ends_in_time_data();
    void silent_server_ends_in_time();
};

void test_journal_location::read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<backend>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("options");

    const QStringList none;
    QTest::newRow("an absolute path is a SQLite file")
        << "/srv/lab/journal.sqlite" << backend::sqlite << "/srv/lab/journal.sqlite"
        << "" << -1 << ""
        << ""
        << "" << none;
    QTest::newRow("a path whose first word is no libpq keyword")
        << "journal=1.sqlite" << backend::sqlite << "journal=1.sqlite"
        << "" << -1 << ""
        << ""
        << "" << none;
    QTest::newRow("a keyword-looking path written with ./")
        << "./host=a.sqlite" << backend::sqlite << "./host=a.sqlite"
        << "" << -1 << ""
        << ""
        << "" << none;
    QTest::newRow("keywords to the setters")
        << "host=/tmp/pg port=5433 dbname=veltora user=lab password=secret" << backend::postgresql
        << ""
        << "/tmp/pg" << 5433 << "veltora"
        << "lab"
        << "secret" << none;
    QTest::newRow("spaces around =, quotes and escapes")
        << "  host = db.lab   dbname='my base' password='it\\'s \\\\ x' user=a\\ b"
        << backend::postgresql << ""
        << "db.lab" << -1 << "my base"
        << "a b"
        << "it's \\ x" << none;
    QTest::newRow("an empty quoted value")
        << "host=db password='' dbname=j" << backend::postgresql << ""
        << "db" << -1 << "j"
        << ""
        << "" << none;
    QTest::newRow("other keywords become quoted options")
        << "dbname=j sslmode=require application_name='Велтора 2'" << backend::postgresql << ""
        << "" << -1 << "j"
        << ""
        << "" << QStringList{"sslmode='require'", "application_name='Велтора 2'"};
    QTest::newRow("an option's quote and backslash escaped again for libpq")
        << "dbname=j options='-c search_path=a\\'b'" << backend::postgresql << ""
        << "" << -1 << "j"
        << ""
        << "" << QStringList{"options='-c search_path=a\\'b'"};
    QTest::newRow("a URL with everything")
        << "postgresql://lab:p%40ss%3Aw@db.lab:5433/veltora?sslmode=require&connect_timeout=5"
        << backend::postgresql << ""
        << "db.lab" << 5433 << "veltora"
        << "lab"
        << "p@ss:w" << QStringList{"sslmode='require'", "connect_timeout='5'"};
    QTest::newRow("postgres:// and a socket folder as host")
        << "postgres://%2Fvar%2Frun%2Fpostgresql/veltora" << backend::postgresql << ""
        << "/var/run/postgresql" << -1 << "veltora"
        << ""
        << "" << none;
    QTest::newRow("the scheme in capitals") << "POSTGRESQL://db/j" << backend::postgresql << ""
                                            << "db" << -1 << "j"
                                            << ""
                                            << "" << none;
    QTest::newRow("an IPv6 address with a port")
        << "postgresql://[::1]:6000/j" << backend::postgresql << ""
        << "::1" << 6000 << "j"
        << ""
        << "" << none;
    QTest::newRow("several hosts, a port each, as libpq lists them")
        << "postgresql://h1:5432,h2:5433/j" << backend::postgresql << ""
        << "h1,h2" << -1 << "j"
        << ""
        << "" << QStringList{"port='5432,5433'"};
    QTest::newRow("no host: the host from the query")
        << "postgresql:///j?host=/tmp&user=u" << backend::postgresql << ""
        << "/tmp" << -1 << "j"
        << "u"
        << "" << none;
    QTest::newRow("a user without a password, a plus kept")
        << "postgresql://a+b@db" << backend::postgresql << ""
        << "db" << -1 << ""
        << "a+b"
        << "" << none;
}

void test_journal_location::read() {
    QFETCH(QString, text);
    const journal_location location = journal_location::parse(text);
    QCOMPARE(location.failure, QString());
    QTEST(location.kind, "kind");
    QTEST(location.path, "path");
    QTEST(location.host, "host");
    QTEST(location.port, "port");
    QTEST(location.database, "database");
    QTEST(location.user, "user");
    QTEST(location.password, "password");
    QTEST(location.options, "options");
}

void test_journal_location::refused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named"); // the failure names this

    QTest::newRow("a port that is no number") << "host=a port=abc"
                                              << "abc";
    QTest::newRow("a port out of range") << "host=a port=70000"
                                         << "70000";
    QTest::newRow("a quote not closed") << "host=a dbname='open"
                                        << "dbname";
    QTest::newRow("a keyword without =") << "host=a dbname"
                                         << "dbname";
    QTest::newRow("an unknown keyword") << "host=a bogus=1"
                                        << "bogus";
    QTest::newRow("a ; that Qt's driver would turn into a space") << "host=a options='-c a=1;b'"
                                                                  << "options";
    QTest::newRow("a URL with a bad port") << "postgresql://db:x/j"
                                           << "x";
    QTest::newRow("a URL with a bad %-escape") << "postgresql://db/%zz"
                                               << "%";
    QTest::newRow("a URL with an unknown parameter") << "postgresql://db/j?colour=red"
                                                     << "colour";
    QTest::newRow("a URL parameter without =") << "postgresql://db/j?sslmode"
                                               << "sslmode";
    QTest::newRow("an IPv6 address not closed") << "postgresql://[::1/j"
                                                << "::1";
}

void test_journal_location::refused() {
    QFETCH(QString, text);
    QFETCH(QString, named);
    const journal_location location = journal_location::parse(text);
    QVERIFY(!location.failure.isEmpty());
    QVERIFY2(location.failure.contains(named), qPrintable(location.failure));
}

void test_journal_location::default_file_in_the_data_folder() {
    QStandardPaths::setTestModeEnabled(true);
    const journal_location location = journal_location::parse(QStringLiteral("  "));
    QCOMPARE(location.kind, backend::sqlite);
    // The window's data folder, whichever program asks: the batch tool, named
    // otherwise, must keep the same journal.
    const QString program = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(settings_organisation);
    QCoreApplication::setApplicationName(settings_program);
    const QString window_folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(program);
    QCOMPARE(location.path, window_folder + QStringLiteral("/journal.sqlite"));
    QCOMPARE(location.described(), QDir::toNativeSeparators(location.path));
}

namespace {

// A server that takes connections and never answers: the kernel completes each
// connection in the listening socket's backlog, nobody reads. Port 0 when none
// could be made.
struct silent_server {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    quint16 port = 0;
    silent_server() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(socket, 8) == 0 &&
            ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
    }
    ~silent_server() {
        if (socket >= 0)
            ::close(socket);
    }
};

} // namespace

// Opening a journal on a server that never answers ends with the server named
// in a message: libpq is given the operator's connect_timeout, or ours when
// none was given. The wait is bounded far above either, so that a hang fails.
void test_journal_location::silent_server_ends_in_time_data() {
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<QString>("given");
    QTest::newRow("the operator's timeout") << "connect_timeout=2"
                                            << "connect_timeout='2'";
    QTest::newRow("none given")
        << ""
        << QStringLiteral("connect_timeout=%1").arg(journal_location::connect_timeout_default);
}

void test_journal_location::silent_server_ends_in_time() {
    QFETCH(QString, timeout);
    QFETCH(QString, given);
    const silent_server server;
    QVERIFY(server.port != 0);
    const QString text = QStringLiteral("host=127.0.0.1 port=%1 dbname=veltora user=lab %2")
                             .arg(server.port)
                             .arg(timeout);
    const QStringList options =
        journal_location::parse(text).connect_options().split(QLatin1Char(';'));
    QCOMPARE(options.filter(QStringLiteral("connect_timeout=")), QStringList{given});

    // Shared, so that a thread left waiting outlives nothing it uses.
    const auto failure = std::make_shared<std::promise<QString>>();
    std::future<QString> ended = failure->get_future();
    std::thread opening([failure, text] {
        const journal::opened opened = journal::open(text);
        failure->set_value(opened.handle ? QString() : opened.failure);
    });
    if (ended.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        opening.detach(); // still waiting on the server: the failure says enough
        QFAIL("the journal was still waiting for the silent server after 60 s");
    }
    opening.join();
    const QString said = ended.get();
    QVERIFY2(said.contains(QLatin1String("127.0.0.1")), qPrintable(said));
}

QTEST_GUILESS_MAIN(test_journal_location)
#include "test_journal_location.moc"
