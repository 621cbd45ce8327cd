/*
 * Turns the text an operator gives for a journal into a SQLite path or the separate pieces of a
 * PostgreSQL connection, and keeps that text in the settings. parse() tries three readings in
 * order: a URL scheme, a leading libpq keyword before "=", and otherwise a file path. Both
 * PostgreSQL readers hand keyword and value pairs to take(), which checks them and sorts them into
 * setter fields or quoted options. The first problem ends the parse with a location holding only a
 * failure text, so failure has to be looked at before the other fields. connect_options() and
 * described() then work from the parsed fields alone.
 */
#include "journal_location.h"

#include <algorithm>

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

namespace veltora {

namespace {

// The keywords libpq 15 knows; anything else is refused here with its name
// rather than by the server's client library with a less clear message.
const QSet<QString>& libpq_keywords() {
    // Built once, on the first call. Lookups are case-sensitive, so "Host=db" is not taken for a
    // connection string and parse() reads it as a file path.
    static const QSet<QString> keywords = {
        QStringLiteral("host"),
        QStringLiteral("hostaddr"),
        QStringLiteral("port"),
        QStringLiteral("dbname"),
        QStringLiteral("user"),
        QStringLiteral("password"),
        QStringLiteral("passfile"),
        QStringLiteral("channel_binding"),
        QStringLiteral("connect_timeout"),
        QStringLiteral("client_encoding"),
        QStringLiteral("options"),
        QStringLiteral("application_name"),
        QStringLiteral("fallback_application_name"),
        QStringLiteral("keepalives"),
        QStringLiteral("keepalives_idle"),
        QStringLiteral("keepalives_interval"),
        QStringLiteral("keepalives_count"),
        QStringLiteral("tcp_user_timeout"),
        QStringLiteral("replication"),
        QStringLiteral("gssencmode"),
        QStringLiteral("sslmode"),
        QStringLiteral("requiressl"),
        QStringLiteral("sslcompression"),
        QStringLiteral("sslcert"),
        QStringLiteral("sslkey"),
        QStringLiteral("sslpassword"),
        QStringLiteral("sslrootcert"),
        QStringLiteral("sslcrl"),
        QStringLiteral("sslcrldir"),
        QStringLiteral("sslsni"),
        QStringLiteral("requirepeer"),
        QStringLiteral("ssl_min_protocol_version"),
        QStringLiteral("ssl_max_protocol_version"),
        QStringLiteral("krbsrvname"),
        QStringLiteral("gsslib"),
        QStringLiteral("service"),
        QStringLiteral("target_session_attrs"),
    };
    return keywords;
}

QString quoted_for_libpq(QString value) {
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Starts from a fresh location, so nothing parsed before the error, a password included, travels
// with the failure.
journal_location refused(const QString& why) {
    journal_location location;
    location.kind = journal_location::backend::postgresql;
    location.failure = why;
    return location;
}

// One keyword and its value, sorted into the setters or the options. Returns
// why it cannot be used, or an empty text.
QString take(journal_location& location, const QString& key, const QString& value) {
    if (!libpq_keywords().contains(key))
        return QStringLiteral("неизвестный параметр подключения «%1»").arg(key);
    if (key == QLatin1String("port")) {
        if (value.contains(QLatin1Char(','))) { // one port per host: libpq reads the list
            // A single port given earlier is forgotten, and the list goes to libpq as an option:
            // "5432,5433" becomes port='5432,5433'.
            location.port = -1;
            location.options.append(QStringLiteral("port=") + quoted_for_libpq(value));
            return {};
        }
        bool number = false;
        const int port = value.toInt(&number);
        // An empty value fails because toInt() finds no number in it. The comparison with the
        // trimmed text refuses blanks around the digits, which a quoted value can contain.
        if (!number || port < 1 || port > 65535 || value.trimmed() != value)
            return QStringLiteral("порт «%1» — не число от 1 до 65535").arg(value);
        location.port = port;
    } else if (key == QLatin1String("host")) {
        // Host, database, user and password are kept as raw text, without the quoting that options
        // get. A repeated keyword replaces the earlier value.
        location.host = value;
    } else if (key == QLatin1String("dbname")) {
        location.database = value;
    } else if (key == QLatin1String("user")) {
        location.user = value;
    } else if (key == QLatin1String("password")) {
        location.password = value;
    } else {
        // QPSQL turns every ';' of its options into a space, even inside quotes.
        if (value.contains(QLatin1Char(';')))
            return QStringLiteral("значение параметра «%1» содержит «;», которую драйвер Qt "
                                  "передать не может")
                .arg(key);
        // Quoting is applied to every value, so blanks survive: application_name with the value
        // lab 2 is stored as application_name='lab 2'.
        location.options.append(key + QLatin1Char('=') + quoted_for_libpq(value));
    }
    return {};
}

// key = value pairs, separated by white space; a value may be quoted with
// single quotes, and a backslash escapes the next character (as libpq reads it).
journal_location parse_keywords(const QString& text) {
    journal_location location;
    location.kind = journal_location::backend::postgresql;
    int at = 0;
    const int end = text.size();
    // Moves the shared position, so it can be called between any two tokens and does nothing at
    // the end of the text.
    const auto skip_space = [&] {
        while (at < end && text.at(at).isSpace())
            ++at;
    };
    // Blanks are skipped before the end is tested, so trailing white space ends the loop instead
    // of starting an empty key.
    for (skip_space(); at < end; skip_space()) {
        const int key_start = at;
        while (at < end && text.at(at) != QLatin1Char('=') && !text.at(at).isSpace())
            ++at;
        const QString key = text.mid(key_start, at - key_start);
        skip_space();
        // This is also where an unquoted value with a blank ends up: in "user=lab two" the value
        // is "lab", and "two" is then refused as a key without "=".
        if (at >= end || text.at(at) != QLatin1Char('='))
            return refused(QStringLiteral("после «%1» нет «=»").arg(key));
        ++at;
        // Blanks after "=" do not make the value empty: "password= user=x" gives the password
        // "user=x". An empty value followed by more pairs has to be written as ''.
        skip_space();
        QString value;
        if (at < end && text.at(at) == QLatin1Char('\'')) {
            ++at;
            bool closed = false;
            while (at < end) {
                const QChar c = text.at(at++);
                // Tested before the closing quote, so \' adds a quote to the value instead of
                // ending it: 'a\'b' gives a'b.
                if (c == QLatin1Char('\\') && at < end) {
                    value.append(text.at(at++));
                } else if (c == QLatin1Char('\'')) {
                    closed = true;
                    break;
                } else {
                    value.append(c);
                }
            }
            if (!closed)
                return refused(QStringLiteral("значение «%1» не закрыто кавычкой").arg(key));
        } else {
            while (at < end && !text.at(at).isSpace()) {
                const QChar c = text.at(at++);
                if (c == QLatin1Char('\\') && at < end)
                    value.append(text.at(at++));
                else if (c != QLatin1Char('\\'))
                    value.append(c);
            }
        }
        const QString why = take(location, key, value);
        if (!why.isEmpty())
            return refused(why);
    }
    return location;
}

// %XX escapes only, '+' stays a plus (libpq's reading of URLs).
bool percent_decoded(const QString& text, QString& decoded) {
    // Checked beforehand because fromPercentEncoding() reports no error. The lookahead finds a "%"
    // without two hex digits after it, as in "50%" or "%4g".
    static const QRegularExpression bad_escape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (text.contains(bad_escape))
        return false;
    // The escapes stand for UTF-8 bytes, so they are joined before being read as text: %D0%91
    // becomes the one letter "Б".
    decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
    return true;
}

// postgresql://[user[:password]@][host][:port][,host[:port]…][/dbname][?key=value&…]
journal_location parse_url(const QString& text, int scheme_length) {
    journal_location location;
    location.kind = journal_location::backend::postgresql;
    // The text is cut at its separators before anything is decoded, so an escaped separator such
    // as %40 or %2F stays part of its value. The query is cut off first, which keeps a "/" or "@"
    // inside it from being taken for the path or the user.
    QString rest = text.mid(scheme_length);
    QString query;
    if (const int question = rest.indexOf(QLatin1Char('?')); question >= 0) {
        query = rest.mid(question + 1);
        rest.truncate(question);
    }
    QString authority = rest;
    if (const int slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        authority = rest.left(slash);
        QString database;
        if (!percent_decoded(rest.mid(slash + 1), database))
            return refused(QStringLiteral("в имени базы неверная %-последовательность"));
        location.database = database;
    }
    if (const int at_sign = authority.lastIndexOf(QLatin1Char('@')); at_sign >= 0) {
        const QString user_info = authority.left(at_sign);
        authority = authority.mid(at_sign + 1);
        const int colon = user_info.indexOf(QLatin1Char(':'));
        QString user;
        QString password;
        if (!percent_decoded(colon >= 0 ? user_info.left(colon) : user_info, user) ||
            (colon >= 0 && !percent_decoded(user_info.mid(colon + 1), password)))
            return refused(QStringLiteral("в имени пользователя или пароле неверная "
                                          "%-последовательность"));
        location.user = user;
        location.password = password;
    }
    // The two lists grow together, one entry per address, with an empty text for a missing part.
    // Position is what pairs a port with its host: "a:5432,b" gives the hosts "a,b" and the ports
    // "5432,".
    QStringList hosts;
    QStringList ports;
    if (!authority.isEmpty()) {
        for (const QString& address : authority.split(QLatin1Char(','))) {
            QString host = address;
            QString port;
            if (address.startsWith(QLatin1Char('['))) { // [IPv6]:port
                // The colons inside the brackets belong to the address, so the port is looked for
                // only after "]": "[::1]:5433" gives host "::1" and port "5433".
                const int close = address.indexOf(QLatin1Char(']'));
                if (close < 0)
                    return refused(QStringLiteral("адрес «%1» не закрыт «]»").arg(address));
                host = address.mid(1, close - 1);
                const QString after = address.mid(close + 1);
                if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
                    return refused(QStringLiteral("после адреса «%1» лишнее").arg(address));
                port = after.mid(1);
            } else if (const int colon = address.lastIndexOf(QLatin1Char(':')); colon >= 0) {
                host = address.left(colon);
                port = address.mid(colon + 1);
            }
            QString decoded_host;
            if (!percent_decoded(host, decoded_host))
                return refused(QStringLiteral("в имени сервера неверная %-последовательность"));
            hosts.append(decoded_host);
            ports.append(port);
        }
    }
    const bool any_host = std::any_of(hosts.cbegin(), hosts.cend(),
                                      [](const QString& host) { return !host.isEmpty(); });
    if (any_host) {
        const QString why = take(location, QStringLiteral("host"), hosts.join(QLatin1Char(',')));
        if (!why.isEmpty())
            return refused(why);
    }
    const bool any_port = std::any_of(ports.cbegin(), ports.cend(),
                                      [](const QString& port) { return !port.isEmpty(); });
    if (any_port) {
        const QString why = take(location, QStringLiteral("port"), ports.join(QLatin1Char(',')));
        if (!why.isEmpty())
            return refused(why);
    }
    if (!query.isEmpty()) {
        for (const QString& pair : query.split(QLatin1Char('&'))) {
            const int equals = pair.indexOf(QLatin1Char('='));
            if (equals < 0)
                return refused(QStringLiteral("после «%1» нет «=»").arg(pair));
            QString key;
            QString value;
            if (!percent_decoded(pair.left(equals), key) ||
                !percent_decoded(pair.mid(equals + 1), value))
                return refused(QStringLiteral("в параметре «%1» неверная %-последовательность")
                                   .arg(pair.left(equals)));
            const QString why = take(location, key, value);
            if (!why.isEmpty())
                return refused(why);
        }
    }
    return location;
}

} // namespace

journal_location journal_location::parse(const QString& given) {
    const QString text = given.trimmed();
    for (const QLatin1String scheme :
         {QLatin1String("postgresql://"), QLatin1String("postgres://")})
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            return parse_url(text, scheme.size());
    // The word before "=" must also be a known keyword, so a file named "data=1.sqlite" is still
    // read as a path.
    static const QRegularExpression first_keyword(QStringLiteral("^([A-Za-z_]+)\\s*="));
    if (const auto match = first_keyword.match(text);
        match.hasMatch() && libpq_keywords().contains(match.captured(1)))
        return parse_keywords(text);
    journal_location location;
    // The path is taken from the untrimmed text, so blanks at its ends stay part of the file name,
    // while text made only of blanks selects the default file.
    location.path = text.isEmpty() ? default_journal_path() : given;
    return location;
}

// libpq waits for a server that does not answer without end unless told, and
// the window opens the journal while the operator waits: a silent server must
// end in a message, not a frozen window.
QString journal_location::connect_options() const {
    QStringList given = options;
    // Matching the prefix is enough, because take() stores each option as its key, "=" and the
    // quoted value. Any timeout the operator gives, even 0, keeps the default out.
    const bool timeout_given = std::any_of(given.cbegin(), given.cend(), [](const QString& option) {
        return option.startsWith(QLatin1String("connect_timeout="));
    });
    if (!timeout_given)
        given << QStringLiteral("connect_timeout=%1").arg(connect_timeout_default);
    // For example, application_name='lab' without a timeout gives
    // application_name='lab';connect_timeout=10.
    return given.join(QLatin1Char(';'));
}

QString journal_location::described() const {
    if (kind == backend::sqlite)
        return QDir::toNativeSeparators(path);
    QString server = host.isEmpty() ? QStringLiteral("localhost") : host;
    // The port is also -1 when a list of ports was given, so such a list does not appear in the
    // message.
    if (port != -1)
        server += QLatin1Char(':') + QString::number(port);
    return QStringLiteral("PostgreSQL %1, база «%2»").arg(server, database);
}

QString default_journal_path() {
    // The window's data folder (AppDataLocation of the organisation and program
    // it names), spelt out so that the batch tool, named otherwise, finds the same
    // file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/%1/%2/journal.sqlite").arg(settings_organisation, settings_program);
}

// A key that was never written reads as an empty text, which parse() turns into the default file.
QString configured_journal() {
    const QSettings settings(settings_organisation, settings_program);
    return settings.value(QStringLiteral("journal/location")).toString();
}

// Stores the text unparsed, so a mistake in it surfaces only when parse() reads it back.
void configure_journal(const QString& location) {
    QSettings settings(settings_organisation, settings_program);
    settings.setValue(QStringLiteral("journal/location"), location);
}

} // namespace veltora
