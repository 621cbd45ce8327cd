/*
 * Builds the XML text of one record in three pieces: the part before the instrument's number, the
 * number's own element, and the part after it. `collecting_data` makes the two outer parts from
 * the record and the choices, and `body_part_2` makes the element that goes between them. Neither
 * outer part is well formed alone, since containers opened in the first are closed in the third.
 * Each piece is gathered line by line in a `record_lines`, with LF line ends and still in UTF-16.
 * The third part also notes where its sticker line lies.
 */
#include "record_text.h"

#include "form_model.h"
#include "text_rules.h"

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
    // Nothing checks the nesting: each `end` must name the container opened last and not yet
    // closed.
    void end(QLatin1String name) { close_tag(name); }

    // Never self-closing: an empty value still gives a start tag and an end tag.
    void leaf(QLatin1String name, QStringView content) {
        // No line feed follows the start tag here, unlike in `start`, because it would become part
        // of the value.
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
        // For "12; ;7" the items are "12" and "7", giving two `kvel:number` lines. `list_items`
        // has already passed each through `written_text`, so plain `leaf` is enough.
        const QStringList items = list_items(value);
        if (items.isEmpty())
            return;
        start(name);
        for (const QString& item : items)
            leaf(QLatin1String("kvel:number"), item);
        end(name);
    }

    // Holds whole lines between calls, so its size can be read midway as the offset of the next
    // line; `third_part` relies on this.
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

// With no default label, a compiler can warn when a new variant is not handled; the registry
// number shares the final return.
QLatin1String type_element(type_variant type) {
    switch (type) {
    case type_variant::registry_number:
        break;
    case type_variant::type_title:
        return QLatin1String("kvel:crtmitypeTitle");
    case type_variant::legacy_title:
        return QLatin1String("kvel:milmitypeTitle");
    }
    return QLatin1String("kvel:mitypeNumber");
}

void write_reference_materials(record_lines& lines,
                               const std::vector<reference_material>& materials) {
    if (materials.empty())
        return;
    lines.start(QLatin1String("kvel:ses"));
    for (const reference_material& material : materials) {
        lines.start(QLatin1String("kvel:se"));
        lines.value_leaf(QLatin1String("kvel:typeNum"), material.type);
        lines.number_leaf(QLatin1String("kvel:manufactureYear"), material.year);
        // Judged as written, so a number made only of control characters or no-break spaces leaves
        // the element out.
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

void write_means(record_lines& lines, const verification_record& record,
                 const record_choices& choices) {
    // The container is written in every case, even when all the lists below turn out empty.
    lines.start(QLatin1String("kvel:means"));
    if (record.oMethod != 0) {
        // A method without means: the lists and tabs are not consulted at all.
        lines.number_leaf(QLatin1String("kvel:oMethod"), record.oMethod);
    } else {
        // Each of these calls leaves its own element out when it has nothing to write, so no
        // checks are needed here.
        lines.list(QLatin1String("kvel:npe"), record.npe_number);
        lines.list(QLatin1String("kvel:uve"), record.uve_number);
        write_reference_materials(lines, choices.reference_materials);
        lines.list(QLatin1String("kvel:mieta"), record.mieta_number);
        write_measuring_instruments(lines, choices.measuring_instruments);
        lines.list(QLatin1String("kvel:reagent"), record.reagent_number);
    }
    lines.end(QLatin1String("kvel:means"));
}

// Leaves `kvel:result`, `kvel:miInfo` and `kvel:singleMI` open and stops right after the type,
// where the number element belongs.
QString first_part(const verification_record& record, const record_choices& choices) {
    record_lines lines;
    lines.start(QLatin1String("kvel:result"));
    lines.start(QLatin1String("kvel:miInfo"));
    lines.start(QLatin1String("kvel:singleMI"));
    lines.value_leaf(type_element(choices.type), record.mitypeNumber);
    return lines.text;
}

// Continues inside the `kvel:singleMI` that `first_part` left open. Besides returning its text it
// sets the sticker position in `text`, counted from the start of the returned string, so nothing
// may be put in front of that string without shifting the position.
QString third_part(const verification_record& record, const record_choices& choices,
                   record_text& text) {
    record_lines lines;
    if (record.manufactureYear)
        lines.number_leaf(QLatin1String("kvel:manufactureYear"), *record.manufactureYear);
    lines.value_leaf(QLatin1String("kvel:modification"), record.modification);
    lines.end(QLatin1String("kvel:singleMI"));
    lines.end(QLatin1String("kvel:miInfo"));

    lines.value_leaf(QLatin1String("kvel:signCipher"), record.signCipher);
    lines.value_leaf(QLatin1String("kvel:miOwner"), record.miOwner);
    // Dates go through `leaf`, so they are escaped but not trimmed.
    lines.leaf(QLatin1String("kvel:vrfDate"), record.vrfDate);
    if (!record.validDate.isEmpty())
        lines.leaf(QLatin1String("kvel:validDate"), record.validDate);
    lines.leaf(QLatin1String("kvel:type"), choices.primary ? u"1" : u"2");
    lines.flag_leaf(QLatin1String("kvel:calibration"), record.calibration);

    if (choices.fit) {
        lines.start(QLatin1String("kvel:applicable"));
        // Taken even when there is no sticker: the length is then 0 and the position marks where a
        // sticker line would go. The unfit branch leaves both fields untouched.
        text.sticker_at = int(lines.text.size());
        if (!record.stickerNum.isEmpty())
            lines.value_leaf(QLatin1String("kvel:stickerNum"), record.stickerNum);
        // The length covers the whole line, tags and line feed included: an 11-digit sticker gives
        // 17 + 11 + 19 = 47. Both values count UTF-16 units of this text and no longer match once
        // `file_bytes` has turned it into UTF-8 with CR LF.
        text.sticker_length = int(lines.text.size()) - text.sticker_at;
        lines.flag_leaf(QLatin1String("kvel:signPass"), record.signPass);
        lines.flag_leaf(QLatin1String("kvel:signMi"), record.signMi);
        lines.end(QLatin1String("kvel:applicable"));
    } else {
        lines.start(QLatin1String("kvel:inapplicable"));
        lines.value_leaf(QLatin1String("kvel:reasons"), record.reasons);
        lines.end(QLatin1String("kvel:inapplicable"));
    }

    lines.value_leaf(QLatin1String("kvel:docTitle"), record.method);
    // An optional text that writes only white space (or nothing, its characters
    // dropped) writes no element: the registry refuses an empty one.
    if (!blank_as_written(record.metrologist))
        lines.value_leaf(QLatin1String("kvel:metrologist"), record.metrologist);

    write_means(lines, record, choices);

    lines.start(QLatin1String("kvel:conditions"));
    lines.value_leaf(QLatin1String("kvel:temperature"), record.temperature);
    lines.value_leaf(QLatin1String("kvel:pressure"), record.pressure);
    lines.value_leaf(QLatin1String("kvel:hymidity"), record.hymidity);
    if (!blank_as_written(record.other))
        lines.value_leaf(QLatin1String("kvel:other"), record.other);
    lines.end(QLatin1String("kvel:conditions"));

    if (!blank_as_written(record.structure))
        lines.value_leaf(QLatin1String("kvel:structure"), record.structure);
    // The choice alone decides here: with a reduced scope the element is written even if the
    // characteristics are blank.
    if (choices.reduced_scope) {
        lines.start(QLatin1String("kvel:brief_procedure"));
        lines.value_leaf(QLatin1String("kvel:characteristics"), record.characteristics);
        lines.end(QLatin1String("kvel:brief_procedure"));
    }
    if (!blank_as_written(record.additional_info))
        lines.value_leaf(QLatin1String("kvel:additional_info"), record.additional_info);
    // Closes the element opened first in `first_part`, which completes the record.
    lines.end(QLatin1String("kvel:result"));
    return lines.text;
}

} // namespace

record_text collecting_data(const verification_record& record, const record_choices& choices) {
    record_text text;
    text.body_part_1 = first_part(record, choices);
    // The name is settled once here, so `body_part_2` needs only the number itself.
    text.number_element = choices.serial_numbers ? QStringLiteral("kvel:manufactureNum")
                                                 : QStringLiteral("kvel:inventoryNum");
    text.body_part_3 = third_part(record, choices, text);
    return text;
}

// The number is escaped but not trimmed, so its spaces stay: "A&B 7" is written as "A&amp;B 7".
// The closing line feed lets `body_part_3` start on a new line.
QString body_part_2(const record_text& text, const QString& serial_number) {
    return QLatin1Char('<') + text.number_element + QLatin1Char('>') + xml_escaped(serial_number) +
           QLatin1String("</") + text.number_element + QLatin1String(">\n");
}

} // namespace veltora
