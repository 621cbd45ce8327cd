#include "record_text.h"

#include "form_fields.h"
#include "form_model.h"
#include "text_rules.h"

#include <QByteArray>
#include <QList>

#include <algorithm>

namespace veltora {

namespace {

// Lines of one record: every element on its own line, no indentation, each line
// ending in a line feed that file_bytes() later turns into CR LF.
class record_lines final {
public:
    void start(QLatin1String name) {
        open_tag(name);
        text += QLatin1Char('\n');
    }
    void end(QLatin1String name) { close_tag(name); }

    // Never self-closing: an empty value still gives a start tag and an end tag.
    void leaf(QLatin1String name, QStringView content) {
        open_tag(name);
        text += xml_escaped(content);
        close_tag(name);
    }
    // A value of the form: the text the checks judged, and nothing else.
    void value_leaf(QLatin1String name, const QString& value) { leaf(name, written_text(value)); }
    void number_leaf(QLatin1String name, int value) { leaf(name, QString::number(value)); }
    void flag_leaf(QLatin1String name, bool value) { leaf(name, value ? u"true" : u"false"); }

    // The registry refuses a container without a number, so a list of only
    // separators or spaces writes nothing; the items are the pieces as written.
    void list(QLatin1String name, const QString& value) {
        const QStringList items = list_items(value);
        if (items.isEmpty())
            return;
        start(name);
        for (const QString& item : items)
            leaf(QLatin1String("kvel:number"), item);
        end(name);
    }

    QString text;

private:
    void open_tag(QLatin1String name) {
        text += QLatin1Char('<');
        text += name;
        text += QLatin1Char('>');
    }
    void close_tag(QLatin1String name) {
        text += QLatin1String("</");
        text += name;
        text += QLatin1String(">\n");
    }
};

void write_reference_materials(record_lines& lines,
                               const std::vector<reference_material>& materials) {
    if (materials.empty())
        return;
    lines.start(QLatin1String("kvel:ses"));
    for (const reference_material& material : materials) {
        lines.start(QLatin1String("kvel:se"));
        lines.value_leaf(QLatin1String("kvel:typeNum"), material.type);
        lines.number_leaf(QLatin1String("kvel:manufactureYear"), material.year);
        if (!blank_as_written(material.serial_number))
            lines.value_leaf(QLatin1String("kvel:manufactureNum"), material.serial_number);
        if (!blank_as_written(material.metrological_characteristics))
            lines.value_leaf(QLatin1String("kvel:metroChars"),
                             material.metrological_characteristics);
        lines.end(QLatin1String("kvel:se"));
    }
    lines.end(QLatin1String("kvel:ses"));
}

void write_measuring_instruments(record_lines& lines,
                                 const std::vector<measuring_instrument>& instruments) {
    if (instruments.empty())
        return;
    lines.start(QLatin1String("kvel:mis"));
    for (const measuring_instrument& instrument : instruments) {
        lines.start(QLatin1String("kvel:mi"));
        lines.value_leaf(QLatin1String("kvel:typeNum"), instrument.type);
        // A number that writes only white space counts as absent: the registry
        // refuses an empty one.
        switch (chosen_number(instrument)) {
        case instrument_number::serial_number:
            lines.value_leaf(QLatin1String("kvel:manufactureNum"), instrument.serial_number);
            break;
        case instrument_number::designation:
            lines.value_leaf(QLatin1String("kvel:inventoryNum"), instrument.inventory);
            break;
        case instrument_number::none:
            break;
        }
        lines.end(QLatin1String("kvel:mi"));
    }
    lines.end(QLatin1String("kvel:mis"));
}

bool writes_nothing(const field_row& row, const form_model& form) {
    switch (row.omitted) {
    case omission::never:
        return false;
    case omission::empty:
        return (form.*row.text).isEmpty();
    case omission::blank:
        break;
    }
    switch (row.kind) {
    case field_kind::optional_year:
        return !(form.*row.optional_number).has_value();
    case field_kind::whole:
        return form.*row.number == 0;
    default:
        break;
    }
    return blank_as_written(form.*row.text);
}

void write_value(record_lines& lines, const field_row& row, const form_model& form) {
    const QLatin1String name(row.element);
    if (row.separated_list) {
        lines.list(name, form.*row.text);
        return;
    }
    switch (row.kind) {
    case field_kind::text:
        lines.value_leaf(name, recorded_value(row, form));
        break;
    case field_kind::date:
        lines.leaf(name, form.*row.text);
        break;
    case field_kind::flag:
        lines.flag_leaf(name, form.*row.flag);
        break;
    case field_kind::whole:
        lines.number_leaf(name, form.*row.number);
        break;
    case field_kind::optional_year:
        lines.number_leaf(name, *(form.*row.optional_number));
        break;
    case field_kind::choice:
        lines.leaf(name, QString::fromLatin1(row.written_as[std::size_t(row.get(form))]));
        break;
    case field_kind::number_list:
        break;
    }
}

// The rows written to the record, in the record's order.
std::vector<const field_row*> record_rows() {
    std::vector<const field_row*> rows;
    for (const field_row& row : form_fields())
        if (row.element)
            rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const field_row* a, const field_row* b) { return a->place < b->place; });
    return rows;
}

// The containers open at each step: those a row sits in, opened as it comes and
// closed when a row outside them follows.
class open_containers final {
public:
    explicit open_containers(record_lines& lines)
        : lines(lines) {}
    void enter(const char* path) {
        const QList<QByteArray> wanted = path ? QByteArray(path).split('/') : QList<QByteArray>();
        int common = 0;
        while (common < open.size() && common < wanted.size() && open[common] == wanted[common])
            ++common;
        while (open.size() > common)
            lines.end(QLatin1String(open.takeLast()));
        for (int index = common; index < wanted.size(); ++index) {
            open.append(wanted[index]);
            lines.start(QLatin1String(open.last()));
        }
    }

private:
    record_lines& lines;
    QList<QByteArray> open;
};

} // namespace

record_text collecting_data(const form_model& form) {
    static const std::vector<const field_row*> rows = record_rows();
    record_text text;
    record_lines lines;
    open_containers containers(lines);
    lines.start(QLatin1String("kvel:result"));
    for (const field_row* const row : rows) {
        if (!is_recorded(form, *row))
            continue;
        containers.enter(row->container);
        if (row->record_number) {
            // The number differs per record: what comes before it is the first part.
            text.body_part_1 = lines.text;
            text.number_element = QString::fromLatin1(row->element);
            lines.text.clear();
            continue;
        }
        // A batch whose instruments each carry their own sticker puts it here.
        const bool sticker = row->judged == form_field::stickerNum;
        if (sticker)
            text.sticker_at = int(lines.text.size());
        if (!writes_nothing(*row, form))
            write_value(lines, *row, form);
        if (sticker)
            text.sticker_length = int(lines.text.size()) - text.sticker_at;
        if (row->followed_by == pages_after::reference_materials)
            write_reference_materials(lines, form.reference_materials);
        if (row->followed_by == pages_after::measuring_instruments)
            write_measuring_instruments(lines, form.measuring_instruments);
    }
    containers.enter(nullptr);
    lines.end(QLatin1String("kvel:result"));
    text.body_part_3 = lines.text;
    return text;
}
QString body_part_2(const record_text& text, const QString& serial_number) {
    return QLatin1Char('<') + text.number_element + QLatin1Char('>') + xml_escaped(serial_number) +
           QLatin1String("</") + text.number_element + QLatin1String(">\n");
}

} // namespace veltora
