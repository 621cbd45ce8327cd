#include "template_file.h"
#include "system_error.h"

#include "date_text.h"
#include "form_fields.h"
#include "page_fields.h"
#include "problem_list.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cmath>
#include <cstring>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace veltora {

namespace {

using kind = field_kind;
constexpr int unlimited = unlimited_length;

// One key of an object: what it holds in the model `T` and the limits the form
// sets on it. The writer and the reader both walk the same table.
template <typename T> struct entry {
    entry(const char* key, kind what)
        : key(key)
        , what(what) {}

    const char* key;
    kind what;
    QString T::*text = nullptr;
    int max_length = unlimited;
    bool T::*flag = nullptr;
    int T::*number = nullptr;
    int minimum = 0;
    int maximum = 0;
    std::optional<int> T::*optional_number = nullptr;
    std::vector<const char*> names; // a choice's values, by index
    int (*get)(const T&) = nullptr;
    void (*set)(T&, int) = nullptr;
    numbering T::*numbers = nullptr;
    // A key added after the first templates: left out while it holds its
    // default, and read as the default when absent, so older templates open and
    // a form that does not use it saves the same bytes as before.
    bool optional_key = false;
};

template <typename T> entry<T> text(const char* key, QString T::*member, int max_length) {
    entry<T> row(key, kind::text);
    row.text = member;
    row.max_length = max_length;
    return row;
}

template <typename T> entry<T> date(const char* key, QString T::*member) {
    entry<T> row(key, kind::date);
    row.text = member;
    return row;
}

template <typename T> entry<T> flag(const char* key, bool T::*member) {
    entry<T> row(key, kind::flag);
    row.flag = member;
    return row;
}

template <typename T> entry<T> whole(const char* key, int T::*member, int minimum, int maximum) {
    entry<T> row(key, kind::whole);
    row.number = member;
    row.minimum = minimum;
    row.maximum = maximum;
    return row;
}

template <typename T> bool holds_default(const entry<T>& row, const T& value) {
    if (row.what == kind::number_list)
        return !(value.*row.numbers).list;
    return row.what == kind::choice && row.get(value) == 0;
}

constexpr char list_numbers_key[] = "numbers";
constexpr char list_stickers_key[] = "stickers";
// A template with a broken list names this many of its problems, then counts the rest.
constexpr int list_problems_shown = 10;

using form_entries = std::vector<entry<form_model>>;

struct section {
    const char* key;
    form_entries entries;
};

// A page's key and its limits are its row's of the page table; here is only
// where the model keeps the value.
const page_field_row& page_row(means_page page, const char* key) {
    const page_field_row* const row = page_field(page, key);
    Q_ASSERT(row);
    return *row;
}

template <typename Page>
entry<Page> page_text(means_page kind_of_page, const char* key, QString Page::*member) {
    const page_field_row& row = page_row(kind_of_page, key);
    return text(row.key, member, row.maximum);
}

template <typename Page>
entry<Page> page_year(means_page kind_of_page, const char* key, int Page::*member) {
    const page_field_row& row = page_row(kind_of_page, key);
    return whole(row.key, member, row.minimum, row.maximum);
}

const std::vector<entry<reference_material>>& reference_material_entries() {
    using page = reference_material;
    constexpr means_page on = means_page::reference_material;
    static const std::vector<entry<page>> entries = {
        page_text(on, "type", &page::type),
        page_year(on, "year", &page::year),
        page_text(on, "serial_number", &page::serial_number),
        page_text(on, "characteristics", &page::metrological_characteristics),
    };
    return entries;
}

const std::vector<entry<measuring_instrument>>& measuring_instrument_entries() {
    using page = measuring_instrument;
    constexpr means_page on = means_page::measuring_instrument;
    static const std::vector<entry<page>> entries = {
        page_text(on, "type", &page::type),
        page_text(on, "serial_number", &page::serial_number),
        page_text(on, "designation", &page::inventory),
    };
    return entries;
}

const char* const reference_materials_key = page_list_key(means_page::reference_material);
const char* const measuring_instruments_key = page_list_key(means_page::measuring_instrument);

// A row of the form's table as the key of its section.
entry<form_model> form_entry(const field_row& row) {
    entry<form_model> key(row.key, row.kind);
    key.text = row.text;
    key.max_length = row.max_length;
    key.flag = row.flag;
    key.number = row.number;
    key.minimum = row.minimum;
    key.maximum = row.maximum;
    key.optional_number = row.optional_number;
    key.names = row.names;
    key.get = row.get;
    key.set = row.set;
    key.numbers = row.numbers;
    key.optional_key = row.optional_key;
    return key;
}

// The whole template after its format and version: the form's table, one object
// per section in the table's order. The means pages sit among the means
// entries: after "unit_standards" and after "standard_instruments".
const std::vector<section>& sections() {
    static const std::vector<section> all = [] {
        std::vector<section> grouped;
        for (const field_row& row : form_fields()) {
            if (grouped.empty() || std::strcmp(grouped.back().key, row.section) != 0)
                grouped.push_back({row.section, {}});
            grouped.back().entries.push_back(form_entry(row));
        }
        return grouped;
    }();
    return all;
}

// --- Writing ------------------------------------------------------------------

bool lone_surrogate(const QString& text, int index) {
    const QChar unit = text.at(index);
    if (unit.isHighSurrogate())
        return index + 1 >= text.size() || !text.at(index + 1).isLowSurrogate();
    if (unit.isLowSurrogate())
        return index == 0 || !text.at(index - 1).isHighSurrogate();
    return false;
}

// The template's text, built as UTF-8 bytes: a form at its limits gives hundreds
// of megabytes, which as UTF-16 text would take twice the memory.
class json_text final {
public:
    void open(char bracket) {
        out += bracket;
        ++depth;
        first = true;
    }
    void close(char bracket) {
        --depth;
        if (!first)
            line();
        out += bracket;
        first = false;
    }
    void key(const char* name) {
        item();
        string(QString::fromLatin1(name));
        out += ": ";
    }
    // An array element or an object member starts on its own line.
    void item() {
        if (!first)
            out += ',';
        line();
        first = false;
    }
    // An element of a long list: on its own line, but not indented, since half a
    // million indented lines would double a list's bytes.
    void list_item() {
        if (!first)
            out += ',';
        out += '\n';
        first = false;
    }
    void empty_array() { out += "[]"; }
    void raw(const QString& value) { out += value.toUtf8(); }

    void string(const QString& value) {
        out += '"';
        int run = 0; // the start of the characters not yet written
        const auto escape = [&](int index, const char* text) {
            out += QStringView(value).mid(run, index - run).toUtf8();
            out += text;
            run = index + 1;
        };
        for (int index = 0; index < value.size(); ++index) {
            const char16_t unit = value.at(index).unicode();
            switch (unit) {
            case u'"':
                escape(index, "\\\"");
                break;
            case u'\\':
                escape(index, "\\\\");
                break;
            case u'\n':
                escape(index, "\\n");
                break;
            case u'\t':
                escape(index, "\\t");
                break;
            case u'\r':
                escape(index, "\\r");
                break;
            default:
                // Control characters and lone surrogates as escapes, so the bytes stay
                // valid UTF-8 and the text comes back as it was.
                if (unit < 0x20 || lone_surrogate(value, index))
                    escape(index,
                           QByteArray("\\u")
                               .append(QByteArray::number(uint(unit), 16).rightJustified(4, '0'))
                               .constData());
            }
        }
        out += QStringView(value).mid(run).toUtf8();
        out += '"';
    }

    QByteArray out;

private:
    void line() {
        out += '\n';
        out += QByteArray(depth * 4, ' ');
    }
    int depth = 0;
    bool first = true;
};

void write_strings(json_text& json, const char* key, const QStringList& texts) {
    json.key(key);
    if (texts.isEmpty()) {
        json.empty_array();
        return;
    }
    json.open('[');
    for (const QString& text : texts) {
        json.list_item();
        json.string(text);
    }
    json.close(']');
}

template <typename T>
void write_entries(json_text& json, const T& value, const std::vector<entry<T>>& entries) {
    for (const entry<T>& row : entries) {
        if (row.optional_key && holds_default(row, value))
            continue;
        json.key(row.key);
        switch (row.what) {
        case kind::text:
        case kind::date:
            json.string(value.*row.text);
            break;
        case kind::flag:
            json.raw(value.*row.flag ? QStringLiteral("true") : QStringLiteral("false"));
            break;
        case kind::whole:
            json.raw(QString::number(value.*row.number));
            break;
        case kind::optional_year: {
            const std::optional<int>& year = value.*row.optional_number;
            json.raw(year ? QString::number(*year) : QStringLiteral("null"));
            break;
        }
        case kind::choice:
            json.string(QString::fromLatin1(row.names[std::size_t(row.get(value))]));
            break;
        case kind::number_list: {
            const number_list& list = *(value.*row.numbers).list;
            json.open('{');
            write_strings(json, list_numbers_key, list.numbers.toStringList());
            if (list.has_stickers())
                write_strings(json, list_stickers_key, list.stickers.toStringList());
            json.close('}');
            break;
        }
        }
    }
}

template <typename Page>
void write_pages(json_text& json, const char* key, const std::vector<Page>& pages,
                 const std::vector<entry<Page>>& entries) {
    json.key(key);
    if (pages.empty()) {
        json.empty_array();
        return;
    }
    json.open('[');
    for (const Page& page : pages) {
        json.item();
        json.open('{');
        write_entries(json, page, entries);
        json.close('}');
    }
    json.close(']');
}

// --- Reading ------------------------------------------------------------------

// The place as the operator reads it and as the file writes it: «label» (key).
// A key the template does not know is named after the object that holds it.
// Keys come from the file, so the path is shown as any outside value is.
QString place(const QString& path) {
    QStringView known = path;
    QString label = template_label(known);
    while (label.isEmpty() && known.contains(u'.')) {
        known = known.left(known.lastIndexOf(u'.'));
        label = template_label(known);
    }
    if (label.isEmpty())
        return QStringLiteral("«%1»").arg(shown_value(path));
    return QStringLiteral("«%1» (%2)").arg(label, shown_value(path));
}

QString problem_line(const QString& path, const QString& what) {
    return QStringLiteral("%1: %2").arg(place(path), what);
}

void add_problem(problem_list& problems, const QString& path, const QString& what) {
    problems.add(problems.full() ? QString() : problem_line(path, what));
}

// The shown form of a number read from the file: whole, as written.
QString number_text(double number) {
    return QString::number(number, 'g', 17);
}

QString joined_path(const QString& path, const QString& key) {
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString kind_name(kind what) {
    switch (what) {
    case kind::text:
    case kind::date:
    case kind::choice:
        break;
    case kind::flag:
        return QStringLiteral("ожидается true или false");
    case kind::whole:
        return QStringLiteral("ожидается целое число");
    case kind::optional_year:
        return QStringLiteral("ожидается целое число или null");
    case kind::number_list:
        return QStringLiteral("ожидается объект { \"numbers\": [ … ], \"stickers\": [ … ] }");
    }
    return QStringLiteral("ожидается текст в кавычках");
}

// A JSON number that is a whole number, of any size; anything else gives nothing.
std::optional<double> whole_value(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number)
        return std::nullopt;
    return number;
}

// A whole number of any size is judged against the field's range, so a huge
// one is called out of range rather than not a whole number.
std::optional<int> within(double number, int minimum, int maximum, const QString& path,
                          problem_list& problems) {
    if (number >= minimum && number <= maximum)
        return int(number);
    add_problem(problems, path,
                QStringLiteral("число %1 вне допустимого диапазона от %2 до %3")
                    .arg(number_text(number))
                    .arg(minimum)
                    .arg(maximum));
    return std::nullopt;
}

// A stored date as a date field would store it: empty, or a real day from the year 1.
bool is_stored_date(const QString& value) {
    if (value.isEmpty())
        return true;
    const auto day = read_stored_date(value);
    return day && day->year() >= 1 && stored_date(*day) == value;
}

// An array of texts; nothing when it is not one (the problem is listed).
std::optional<QStringList> strings_of(const QJsonValue& value, const QString& path,
                                      problem_list& problems) {
    if (!value.isArray()) {
        add_problem(problems, path, QStringLiteral("ожидается массив текстов [ … ]"));
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    QStringList texts;
    texts.reserve(array.size());
    for (int index = 0; index < array.size(); ++index) {
        if (!array.at(index).isString()) {
            add_problem(problems, path + QLatin1Char('.') + QString::number(index + 1),
                        QStringLiteral("ожидается текст в кавычках"));
            return std::nullopt;
        }
        texts.append(array.at(index).toString());
    }
    return texts;
}

// A list kept in a template is judged as the list dialog judges a file: only a
// usable list is taken, and its stickers must be one per number.
std::shared_ptr<const number_list> read_number_list(const QJsonObject& object, const QString& path,
                                                    problem_list& problems) {
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (member.key() != QLatin1String(list_numbers_key) &&
            member.key() != QLatin1String(list_stickers_key))
            add_problem(problems, joined_path(path, member.key()),
                        QStringLiteral("неизвестный ключ"));
    }
    const QString numbers_path = joined_path(path, QLatin1String(list_numbers_key));
    if (!object.contains(QLatin1String(list_numbers_key))) {
        add_problem(problems, numbers_path, QStringLiteral("ключ отсутствует"));
        return nullptr;
    }
    const auto numbers =
        strings_of(object.value(QLatin1String(list_numbers_key)), numbers_path, problems);
    std::optional<QStringList> stickers = QStringList();
    const QString stickers_path = joined_path(path, QLatin1String(list_stickers_key));
    if (object.contains(QLatin1String(list_stickers_key)))
        stickers =
            strings_of(object.value(QLatin1String(list_stickers_key)), stickers_path, problems);
    if (!numbers || !stickers)
        return nullptr;
    if (object.contains(QLatin1String(list_stickers_key)) && stickers->size() != numbers->size()) {
        add_problem(problems, stickers_path,
                    QStringLiteral("номеров наклеек %1, а номеров %2")
                        .arg(stickers->size())
                        .arg(numbers->size()));
        return nullptr;
    }
    auto list = std::make_shared<number_list>(listed_entries(*numbers, *stickers));
    if (list->usable())
        return list;
    int blocking = 0;
    for (const list_problem& problem : list->problems) {
        if (!is_blocking(problem.kind))
            continue;
        if (++blocking <= list_problems_shown)
            add_problem(problems, path, problem_text(problem));
    }
    if (blocking > list_problems_shown)
        add_problem(problems, path,
                    QStringLiteral("и ещё ошибок: %1").arg(blocking - list_problems_shown));
    return nullptr;
}

template <typename T>
void read_entry(const entry<T>& row, const QJsonValue& value, const QString& path, T& into,
                problem_list& problems) {
    switch (row.what) {
    case kind::number_list:
        if (!value.isObject())
            break;
        if (auto list = read_number_list(value.toObject(), path, problems))
            (into.*row.numbers).list = std::move(list);
        return;
    case kind::text:
    case kind::date:
    case kind::choice: {
        if (!value.isString())
            break;
        const QString text = value.toString();
        if (row.what == kind::choice) {
            for (std::size_t index = 0; index < row.names.size(); ++index) {
                if (text == QLatin1String(row.names[index])) {
                    row.set(into, int(index));
                    return;
                }
            }
            QStringList allowed;
            for (const char* name : row.names)
                allowed.append(QString::fromLatin1(name));
            add_problem(problems, path,
                        QStringLiteral("значение «%1» не допускается; допустимы: %2")
                            .arg(shown_value(text), allowed.join(QStringLiteral(", "))));
            return;
        }
        if (row.what == kind::date && !is_stored_date(text)) {
            add_problem(
                problems, path,
                QStringLiteral("«%1» не является датой вида ГГГГ-ММ-ДД").arg(shown_value(text)));
            return;
        }
        if (row.max_length != unlimited && text.size() > row.max_length) {
            add_problem(problems, path,
                        QStringLiteral("текст длиннее %1 знаков (%2)")
                            .arg(row.max_length)
                            .arg(text.size()));
            return;
        }
        into.*row.text = text;
        return;
    }
    case kind::flag:
        if (!value.isBool())
            break;
        into.*row.flag = value.toBool();
        return;
    case kind::whole:
        if (const auto number = whole_value(value)) {
            if (const auto in_range = within(*number, row.minimum, row.maximum, path, problems))
                into.*row.number = *in_range;
            return;
        }
        // A number that also has names (the method without means) takes its name.
        if (value.isString() && !row.names.empty()) {
            const QString text = value.toString();
            QStringList allowed;
            for (std::size_t index = 0; index < row.names.size(); ++index) {
                if (text == QLatin1String(row.names[index])) {
                    into.*row.number = row.minimum + int(index);
                    return;
                }
                allowed.append(QString::fromLatin1(row.names[index]));
            }
            add_problem(problems, path,
                        QStringLiteral("значение «%1» не допускается; допустимы: %2 или число "
                                       "от %3 до %4")
                            .arg(shown_value(text), allowed.join(QStringLiteral(", ")))
                            .arg(row.minimum)
                            .arg(row.maximum));
            return;
        }
        if (!row.names.empty()) {
            add_problem(problems, path, QStringLiteral("ожидается целое число или название"));
            return;
        }
        break;
    case kind::optional_year:
        if (value.isNull()) {
            into.*row.optional_number = std::nullopt;
            return;
        }
        if (const auto number = whole_value(value)) {
            if (const auto in_range = within(*number, row.minimum, row.maximum, path, problems))
                into.*row.optional_number = *in_range;
            return;
        }
        break;
    }
    add_problem(problems, path, kind_name(row.what));
}

// Reads every known key and reports every missing and every unknown one.
template <typename T>
void read_entries(const QJsonObject& object, const std::vector<entry<T>>& entries,
                  const QStringList& also_known, const QString& path, T& into,
                  problem_list& problems) {
    for (auto member = object.begin(); member != object.end(); ++member) {
        const bool known =
            also_known.contains(member.key()) ||
            std::any_of(entries.begin(), entries.end(), [&member](const entry<T>& row) {
                return member.key() == QLatin1String(row.key);
            });
        if (!known)
            add_problem(problems, joined_path(path, member.key()),
                        QStringLiteral("неизвестный ключ"));
    }
    for (const entry<T>& row : entries) {
        const QString key = QString::fromLatin1(row.key);
        const QString where = joined_path(path, key);
        if (!object.contains(key)) {
            if (!row.optional_key)
                add_problem(problems, where, QStringLiteral("ключ отсутствует"));
        } else
            read_entry(row, object.value(key), where, into, problems);
    }
}

template <typename Page>
void read_pages(const QJsonObject& object, const char* key, const std::vector<entry<Page>>& entries,
                const QString& path, std::vector<Page>& into, problem_list& problems) {
    const QString where = joined_path(path, QString::fromLatin1(key));
    if (!object.contains(QLatin1String(key))) {
        add_problem(problems, where, QStringLiteral("ключ отсутствует"));
        return;
    }
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray()) {
        add_problem(problems, where, QStringLiteral("ожидается массив страниц [ … ]"));
        return;
    }
    const QJsonArray pages = value.toArray();
    if (pages.size() > template_pages_max) {
        add_problem(problems, where,
                    QStringLiteral("страниц %1, допускается не больше %2")
                        .arg(pages.size())
                        .arg(template_pages_max));
        return;
    }
    for (int index = 0; index < pages.size(); ++index) {
        // Pages are numbered from 1, as the operator counts the tabs.
        const QString page_path = where + QLatin1Char('.') + QString::number(index + 1);
        if (!pages.at(index).isObject()) {
            add_problem(problems, page_path, QStringLiteral("ожидается объект { … }"));
            continue;
        }
        Page page;
        read_entries(pages.at(index).toObject(), entries, {}, page_path, page, problems);
        into.push_back(page);
    }
}

// Line and column (both from 1) of a byte offset, the column in characters.
QString position_of(const QByteArray& bytes, int offset) {
    offset = std::clamp(offset, 0, int(bytes.size()));
    const int line_start = bytes.lastIndexOf('\n', offset - 1) + 1;
    const int line = int(bytes.left(line_start).count('\n')) + 1;
    const int column = QString::fromUtf8(bytes.mid(line_start, offset - line_start)).size() + 1;
    return QStringLiteral("строка %1, столбец %2").arg(line).arg(column);
}

QString parse_error_text(QJsonParseError::ParseError error) {
    switch (error) {
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("объект { … } не закрыт");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("после ключа нет двоеточия");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("массив [ … ] не закрыт");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("между значениями нет запятой");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("недопустимое значение");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("текст оборван на числе");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("недопустимое число");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("недопустимая последовательность с \\");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("текст не в кодировке UTF-8");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("текст в кавычках не закрыт");
    case QJsonParseError::MissingObject:
        return QStringLiteral("ожидается объект { … }");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("слишком глубокая вложенность");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("файл слишком велик");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("лишний текст после конца");
    case QJsonParseError::NoError:
        break;
    }
    return QStringLiteral("ошибка разбора");
}

// A text editor may save a template in UTF-16 or UTF-32, which the parser would
// only call invalid. JSON text starts with an ASCII character, so without a
// byte-order mark the zero bytes among the first four tell the encoding.
std::optional<QString> other_encoding(const QByteArray& bytes) {
    const auto starts = [&bytes](const char* prefix, int size) {
        return bytes.startsWith(QByteArray(prefix, size));
    };
    if (starts("\xFF\xFE\0\0", 4))
        return QStringLiteral("UTF-32 LE");
    if (starts("\0\0\xFE\xFF", 4))
        return QStringLiteral("UTF-32 BE");
    if (starts("\xFF\xFE", 2))
        return QStringLiteral("UTF-16 LE");
    if (starts("\xFE\xFF", 2))
        return QStringLiteral("UTF-16 BE");
    const auto zero = [&bytes](int index) { return index < bytes.size() && bytes.at(index) == 0; };
    if (bytes.size() >= 4) {
        if (zero(0) && zero(1) && zero(2) && !zero(3))
            return QStringLiteral("UTF-32 BE");
        if (!zero(0) && zero(1) && zero(2) && zero(3))
            return QStringLiteral("UTF-32 LE");
    }
    if (bytes.size() >= 2) {
        if (zero(0) && !zero(1))
            return QStringLiteral("UTF-16 BE");
        if (!zero(0) && zero(1))
            return QStringLiteral("UTF-16 LE");
    }
    return std::nullopt;
}

// The text of a JSON string starting at `at` (its opening quote); `at` ends past
// the closing quote, or at the end of a text that stops inside the string.
QString string_at(const QByteArray& bytes, int& at) {
    const int size = bytes.size();
    QString text;
    int run = ++at;
    while (at < size && bytes.at(at) != '"') {
        if (bytes.at(at) != '\\') {
            ++at;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + run, at - run);
        if (at + 1 >= size) {
            run = at = size;
            break;
        }
        const char escaped = bytes.at(at + 1);
        at += 2;
        switch (escaped) {
        case 'u':
            text += QChar(char16_t(bytes.mid(at, 4).toUShort(nullptr, 16)));
            at = std::min(at + 4, size);
            break;
        case 'b':
            text += QLatin1Char('\b');
            break;
        case 'f':
            text += QLatin1Char('\f');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        default:
            text += QLatin1Char(escaped);
        }
        run = at;
    }
    text += QString::fromUtf8(bytes.constData() + run, std::min<int>(at, bytes.size()) - run);
    ++at;
    return text;
}

// The parser keeps one value of a key that an object repeats, without a word,
// and Qt 5.15's loses the memory of a replaced object or array; so the text is
// walked before it is parsed, to name every repeated key. The walk judges no
// syntax (the parser does) and stops where the parser would refuse to nest.
void find_repeated_keys(const QByteArray& bytes, problem_list& problems) {
    constexpr std::size_t deepest = 1024;
    struct level {
        bool object;
        QString path;
        QString key;   // an object's latest key
        int index = 0; // an array's current element
        QSet<QString> keys;
        QSet<QString> reported;
    };
    std::vector<level> levels;
    const auto value_path = [&levels]() -> QString {
        if (levels.empty())
            return QString();
        const level& parent = levels.back();
        return parent.object ? joined_path(parent.path, parent.key)
                             : joined_path(parent.path, QString::number(parent.index + 1));
    };
    bool expecting_key = false;
    for (int at = 0; at < bytes.size();) {
        switch (bytes.at(at)) {
        case '{':
        case '[': {
            const bool object = bytes.at(at) == '{';
            if (levels.size() >= deepest)
                return;
            levels.push_back({object, value_path(), {}, 0, {}, {}});
            expecting_key = object;
            ++at;
            break;
        }
        case '}':
        case ']':
            if (!levels.empty())
                levels.pop_back();
            expecting_key = false;
            ++at;
            break;
        case ',':
            if (!levels.empty()) {
                if (levels.back().object)
                    expecting_key = true;
                else
                    ++levels.back().index;
            }
            ++at;
            break;
        case '"': {
            const QString text = string_at(bytes, at);
            if (expecting_key && !levels.empty()) {
                level& object = levels.back();
                object.key = text;
                if (object.keys.contains(text)) {
                    if (!object.reported.contains(text)) {
                        object.reported.insert(text);
                        add_problem(problems, joined_path(object.path, text),
                                    QStringLiteral("ключ повторяется"));
                    }
                } else {
                    object.keys.insert(text);
                }
                expecting_key = false;
            }
            break;
        }
        default:
            ++at;
        }
    }
}

// Only a regular file is read: a FIFO would wait for a writer and a device
// might never end. On POSIX the file is opened without waiting and judged by
// what was opened, so it cannot be swapped between the check and the read.
std::optional<QString> open_regular_file(const QString& path, QFile& file) {
    const QString not_regular = QStringLiteral("не является обычным файлом");
#ifdef Q_OS_UNIX
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return QStringLiteral("не удалось открыть: %1").arg(system_error_text(errno));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return not_regular;
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return QStringLiteral("не удалось открыть: %1").arg(system_error_text(file.errorString()));
    }
#else
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        return not_regular;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("не удалось открыть: %1").arg(system_error_text(file.errorString()));
#endif
    return std::nullopt;
}

// The window takes a list's stickers exactly when the list has them, so a
// template that says otherwise would not open as it was saved.
void check_list_stickers(const form_model& model, problem_list& problems) {
    const bool listed = model.numbers.list && model.numbers.list->has_stickers();
    const bool from_list = model.numbers.stickers == sticker_mode::from_list;
    if (from_list && !listed)
        add_problem(problems, QStringLiteral("verification.sticker_numbers"),
                    QStringLiteral("«from_list» возможно только со списком номеров, в котором "
                                   "есть номера наклеек: %1")
                        .arg(place(QStringLiteral("instrument.number_list.stickers"))));
    else if (listed && !from_list)
        add_problem(problems, QStringLiteral("instrument.number_list.stickers"),
                    QStringLiteral("номера наклеек из списка используются только при %1: "
                                   "«from_list»")
                        .arg(place(QStringLiteral("verification.sticker_numbers"))));
}

} // namespace

QByteArray template_bytes(const form_model& model) {
    json_text json;
    json.open('{');
    json.key("format");
    json.string(QString::fromLatin1(template_format));
    json.key("version");
    json.raw(QString::number(template_version));
    for (const section& part : sections()) {
        json.key(part.key);
        json.open('{');
        if (QLatin1String(part.key) != QLatin1String("means")) {
            write_entries(json, model, part.entries);
        } else {
            // The pages stand after the list of the section before them in the form.
            const form_entries& rows = part.entries;
            write_entries(json, model, form_entries(rows.begin(), rows.begin() + 3));
            write_pages(json, reference_materials_key, model.reference_materials,
                        reference_material_entries());
            write_entries(json, model, form_entries(rows.begin() + 3, rows.begin() + 4));
            write_pages(json, measuring_instruments_key, model.measuring_instruments,
                        measuring_instrument_entries());
            write_entries(json, model, form_entries(rows.begin() + 4, rows.end()));
        }
        json.close('}');
    }
    json.close('}');
    json.out += '\n';
    return json.out;
}

std::variant<form_model, QStringList> read_template(const QByteArray& bytes) {
    if (const auto encoding = other_encoding(bytes))
        return QStringList{
            QStringLiteral("текст в кодировке %1; шаблон читается только в кодировке UTF-8")
                .arg(*encoding)};
    problem_list problems;
    find_repeated_keys(bytes, problems);
    if (!problems.empty())
        return problems.lines();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringList{
            QStringLiteral("не является JSON: %1 (%2)")
                .arg(parse_error_text(error.error), position_of(bytes, error.offset))};
    if (!document.isObject())
        return QStringList{QStringLiteral("ожидается объект JSON { … } на верхнем уровне")};
    const QJsonObject root = document.object();

    // Another format or a newer version: nothing else is worth reporting.
    const QJsonValue format = root.value(QLatin1String("format"));
    if (format.toString() != QLatin1String(template_format))
        return QStringList{
            QStringLiteral("не шаблон программы: %1 должен быть «%2»")
                .arg(place(QStringLiteral("format")), QLatin1String(template_format))};
    const auto version = whole_value(root.value(QLatin1String("version")));
    if (!version || *version < 1)
        return QStringList{
            problem_line(QStringLiteral("version"), QStringLiteral("ожидается целое число от 1"))};
    if (*version > template_version)
        return QStringList{QStringLiteral("шаблон версии %1 создан более новой программой; "
                                          "эта читает версии до %2")
                               .arg(number_text(*version))
                               .arg(template_version)};

    form_model model;
    QStringList top_keys = {QStringLiteral("format"), QStringLiteral("version")};
    for (const section& part : sections())
        top_keys.append(QString::fromLatin1(part.key));
    for (auto member = root.begin(); member != root.end(); ++member) {
        if (!top_keys.contains(member.key()))
            add_problem(problems, member.key(), QStringLiteral("неизвестный ключ"));
    }
    for (const section& part : sections()) {
        const QString key = QString::fromLatin1(part.key);
        if (!root.contains(key)) {
            add_problem(problems, key, QStringLiteral("ключ отсутствует"));
            continue;
        }
        if (!root.value(key).isObject()) {
            add_problem(problems, key, QStringLiteral("ожидается объект { … }"));
            continue;
        }
        const QJsonObject object = root.value(key).toObject();
        const bool means = key == QLatin1String("means");
        const QStringList pages = means
                                      ? QStringList{QString::fromLatin1(reference_materials_key),
                                                    QString::fromLatin1(measuring_instruments_key)}
                                      : QStringList{};
        read_entries(object, part.entries, pages, key, model, problems);
        if (means) {
            read_pages(object, reference_materials_key, reference_material_entries(), key,
                       model.reference_materials, problems);
            read_pages(object, measuring_instruments_key, measuring_instrument_entries(), key,
                       model.measuring_instruments, problems);
        }
    }
    if (problems.empty())
        check_list_stickers(model, problems);
    if (!problems.empty())
        return problems.lines();
    return model;
}

std::optional<template_failure> save_template(const QString& path, const form_model& model) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return template_failure{path, system_error_text(file.errorString())};
    const QByteArray bytes = template_bytes(model);
    if (bytes.size() > template_size_max)
        return template_failure{
            path, QStringLiteral("шаблон был бы больше %1 байт (%2) и не открылся бы; сократите "
                                 "самые длинные тексты формы")
                      .arg(template_size_max)
                      .arg(bytes.size())};
    if (file.write(bytes) != bytes.size() || !file.commit())
        return template_failure{path, system_error_text(file.errorString())};
    return std::nullopt;
}

std::variant<form_model, QStringList> open_template(const QString& path, QByteArray* bytes_read) {
    QFile file;
    if (const auto problem = open_regular_file(path, file))
        return QStringList{*problem};
    const QString too_big = QStringLiteral("файл больше %1 байт; шаблон не может быть так велик")
                                .arg(template_size_max);
    if (file.size() > template_size_max)
        return QStringList{too_big};
    // Read up to one byte past the file's size, so a file that grows is caught
    // too, and a small template takes no buffer of the limit's size.
    const QByteArray bytes = file.read(file.size() + 1);
    if (bytes.size() > template_size_max)
        return QStringList{too_big};
    if (bytes_read)
        *bytes_read = bytes;
    return read_template(bytes);
}

} // namespace veltora
