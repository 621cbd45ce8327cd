#pragma once

// A throwaway PostgreSQL cluster for one test program: initdb into a temporary
// folder, the server listening on a Unix socket in that folder only (no TCP),
// stopped at the end and the folder removed. The server refuses to run as root,
// so under root the cluster belongs to `nobody` and its programs run as it.
//
//   postgres_server server;
//   if (server.programs_missing()) QSKIP(...);
//   QVERIFY2(server.start().isEmpty(), ...);
//   const QString location = server.new_database(); // a libpq connection string

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

class postgres_server final {
public:
    postgres_server() { bin_dir = find_bin_dir(); }
    ~postgres_server() { stop(); }
    postgres_server(const postgres_server&) = delete;
    postgres_server& operator=(const postgres_server&) = delete;

    bool programs_missing() const { return bin_dir.isEmpty(); }
    static QString missing_text() {
        return QStringLiteral("PostgreSQL's programs (initdb, pg_ctl) are not installed: "
                              "install the postgresql package (scripts/install_dependencies.sh)");
    }

    // Why the server could not be started; empty once it runs. `settings` are
    // extra "-c name=value" words for the server.
    QString start(const QStringList& settings = {}) {
        if (running)
            return {};
        if (programs_missing())
            return missing_text();
        if (!folder.isValid())
            return QStringLiteral("no temporary folder");
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr)
                return QStringLiteral("running as root, and there is no user nobody to run the "
                                      "server as");
            if (::chown(QFile::encodeName(folder.path()).constData(), nobody->pw_uid,
                        nobody->pw_gid) != 0)
                return QStringLiteral("cannot give %1 to nobody").arg(folder.path());
        }
        if (const QString failed = run(QStringLiteral("initdb"),
                                       {QStringLiteral("-D"), data_dir(), QStringLiteral("-U"),
                                        user(), QStringLiteral("-A"), QStringLiteral("trust"),
                                        QStringLiteral("-E"), QStringLiteral("UTF8"),
                                        QStringLiteral("--locale=C"), QStringLiteral("--no-sync")});
            !failed.isEmpty())
            return failed;
        QString options = QStringLiteral("-k %1 -c listen_addresses=''").arg(folder.path());
        for (const QString& setting : settings)
            options += QStringLiteral(" -c ") + setting;
        if (const QString failed = run(
                QStringLiteral("pg_ctl"),
                {QStringLiteral("start"), QStringLiteral("-D"), data_dir(), QStringLiteral("-w"),
                 QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-l"),
                 folder.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options});
            !failed.isEmpty())
            return failed + QStringLiteral("\nserver log:\n") + log();
        running = true;
        return {};
    }

    void stop() {
        if (!running)
            return;
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("stop"), QStringLiteral("-D"), data_dir(), QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("-w")});
        running = false;
    }

    // A new empty database on the server, as a libpq connection string; empty
    // with `failure` set when it cannot be made.
    QString new_database(QString* failure = nullptr) {
        const QString name = QStringLiteral("journal_%1").arg(++databases);
        const QString connection = QStringLiteral("postgres_server_admin");
        QString error;
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            admin.setHostName(folder.path());
            admin.setDatabaseName(QStringLiteral("postgres"));
            admin.setUserName(user());
            if (!admin.open()) {
                error = admin.lastError().text();
            } else {
                QSqlQuery create(admin);
                if (!create.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
                    error = create.lastError().text();
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(connection);
        if (!error.isEmpty()) {
            if (failure != nullptr)
                *failure = error;
            return {};
        }
        return QStringLiteral("host=%1 dbname=%2 user=%3").arg(folder.path(), name, user());
    }

    QString log() const {
        QFile file(folder.filePath(QStringLiteral("server.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    static QString user() { return QStringLiteral("veltora"); }
    QString data_dir() const { return folder.filePath(QStringLiteral("data")); }

    // Debian keeps the server's programs under /usr/lib/postgresql/<version>/bin,
    // off the path; the newest version wins.
    static QString find_bin_dir() {
        const QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(found.begin(), found.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& version : found) {
            const QString bin = versions.filePath(version + QStringLiteral("/bin"));
            if (QFile::exists(bin + QStringLiteral("/initdb")) &&
                QFile::exists(bin + QStringLiteral("/pg_ctl")))
                return bin;
        }
        const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
        return initdb.isEmpty() ? QString() : QFileInfo(initdb).absolutePath();
    }

    // Runs one of the server's programs (as nobody under root); why it failed.
    QString run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        const QString path = bin_dir + QLatin1Char('/') + program;
        if (::geteuid() == 0)
            process.start(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                      QStringLiteral("--"), path} +
                              arguments);
        else
            process.start(path, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return QStringLiteral("%1 failed: %2\n%3%4")
                .arg(program, process.errorString(),
                     QString::fromLocal8Bit(process.readAllStandardOutput()),
                     QString::fromLocal8Bit(process.readAllStandardError()));
        return {};
    }

    QString bin_dir;
    QTemporaryDir folder;
    bool running = false;
    int databases = 0;
};
