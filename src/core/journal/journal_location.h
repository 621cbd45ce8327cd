#pragma once

#include <QString>
#include <QStringList>

namespace veltora {

// Where a journal lives, read from the text the operator gives (--journal, the
// settings):
//
//   ""                                  the default SQLite file in the user's data folder
//   "/srv/lab/journal.sqlite"           a SQLite file (any text that is neither of below)
//   "host=db.lab dbname=veltora"        a libpq connection string (first word a libpq keyword)
//   "postgresql://user@db.lab/veltora"  a libpq URL (postgres:// too)
//
// A relative path whose first word looks like "host=" must be written "./host=…".
struct journal_location {
    enum class backend { sqlite, postgresql };
    backend kind = backend::sqlite;

    QString path; // SQLite: the file

    // PostgreSQL: what QPSQL takes by its setters (empty or -1 when not given)...
    QString host; // a name, an address, a socket folder, or a comma list of them
    int port = -1;
    QString database;
    QString user;
    QString password;
    // ...and every other keyword, as libpq reads it: key='value', escaped.
    QStringList options;

    // Why the text names no usable location; empty when it does.
    QString failure;

    static journal_location parse(const QString& text);

    // The options as QPSQL's connect options take them (joined by ';'), with
    // a connect_timeout of connect_timeout_default seconds unless one is given.
    QString connect_options() const;
    static constexpr int connect_timeout_default = 10;
    // For messages: the file, or the server and database (never the password).
    QString described() const;
};

// Whose settings and data folder the window uses; the batch tool reads the same.
inline const QString settings_organisation = QStringLiteral("Veltora");
inline const QString settings_program = QStringLiteral("veltora");

// The journal's file when none is given: journal.sqlite in the window's
// AppDataLocation.
QString default_journal_path();

// The journal the settings name (the window's and the tool's default), as
// journal_location::parse reads it; empty: the default file.
QString configured_journal();
void configure_journal(const QString& location);

} // namespace veltora
