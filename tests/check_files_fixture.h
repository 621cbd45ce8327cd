/*
 * Builds XML as plain strings and puts bytes on disk; no function here keeps state between calls.
 * A record text from checked_record_text can pass through with_element, and one or more such texts
 * joined together go into application_text, whose result, encoded as UTF-8, suits write_bytes.
 * Change a record before joining it to others, because with_element edits the first match it
 * finds. Values are inserted as they are, so a caller must pass text already escaped for XML.
 */
#pragma once

// Application files for the checker's tests: a complete record whose number,
// sticker and date are given, any element's value replaced, and the records
// wrapped in the registry's application element.

#include "registry_rules.h"

#include <QFile>
#include <QString>
#include <QStringList>

// The validity date stays 2025-03-14 whatever `date` is, so a test that moves the verification
// date may have to replace validDate too.
inline QString checked_record_text(const QString& number, const QString& sticker,
                                   const QString& date = QStringLiteral("2024-03-15")) {
    // The three values go in by number, not position: %3 stands before %2 in the text. One arg
    // call with all three fills them in a single pass, so a %2 inside `number` is left alone, as
    // are the bare percent signs of "0,5 %" and "55 %".
    return QStringLiteral("<kvel:result>\n"
                          "<kvel:miInfo>\n"
                          "<kvel:singleMI>\n"
                          "<kvel:mitypeNumber>12345-67</kvel:mitypeNumber>\n"
                          "<kvel:manufactureNum>%1</kvel:manufactureNum>\n"
                          "<kvel:manufactureYear>2021</kvel:manufactureYear>\n"
                          "<kvel:modification>ИМ-2</kvel:modification>\n"
                          "</kvel:singleMI>\n"
                          "</kvel:miInfo>\n"
                          "<kvel:signCipher>ГСЧ</kvel:signCipher>\n"
                          "<kvel:miOwner>ООО «Ромашка» &amp; К</kvel:miOwner>\n"
                          "<kvel:vrfDate>%3</kvel:vrfDate>\n"
                          "<kvel:validDate>2025-03-14</kvel:validDate>\n"
                          "<kvel:type>1</kvel:type>\n"
                          "<kvel:calibration>false</kvel:calibration>\n"
                          "<kvel:applicable>\n"
                          "<kvel:stickerNum>%2</kvel:stickerNum>\n"
                          "<kvel:signPass>true</kvel:signPass>\n"
                          "<kvel:signMi>false</kvel:signMi>\n"
                          "</kvel:applicable>\n"
                          "<kvel:docTitle>МП 207-001-2020</kvel:docTitle>\n"
                          "<kvel:metrologist>Иванов И. И.</kvel:metrologist>\n"
                          "<kvel:means>\n"
                          "<kvel:npe>\n<kvel:number>ГЭТ 4-91</kvel:number>\n</kvel:npe>\n"
                          "<kvel:uve>\n<kvel:number>3.1.ZZT.0001.2019</kvel:number>\n</kvel:uve>\n"
                          "<kvel:ses>\n<kvel:se>\n"
                          "<kvel:typeNum>ГСО 1234-90</kvel:typeNum>\n"
                          "<kvel:manufactureYear>2019</kvel:manufactureYear>\n"
                          "<kvel:manufactureNum>П-15</kvel:manufactureNum>\n"
                          "<kvel:metroChars>0,5 %</kvel:metroChars>\n"
                          "</kvel:se>\n</kvel:ses>\n"
                          "<kvel:mieta>\n<kvel:number>1234.56.ОР.00012345</kvel:number>\n"
                          "</kvel:mieta>\n"
                          "<kvel:mis>\n<kvel:mi>\n"
                          "<kvel:typeNum>54321-13</kvel:typeNum>\n"
                          "<kvel:manufactureNum>0042</kvel:manufactureNum>\n"
                          "</kvel:mi>\n</kvel:mis>\n"
                          "<kvel:reagent>\n<kvel:number>ГСО 10234-2013</kvel:number>\n"
                          "</kvel:reagent>\n"
                          "</kvel:means>\n"
                          "<kvel:conditions>\n"
                          "<kvel:temperature>20,5 °C</kvel:temperature>\n"
                          "<kvel:pressure>101,2 кПа</kvel:pressure>\n"
                          "<kvel:hymidity>55 %</kvel:hymidity>\n"
                          "<kvel:other>нет</kvel:other>\n"
                          "</kvel:conditions>\n"
                          "<kvel:structure>Основной блок</kvel:structure>\n"
                          "<kvel:brief_procedure>\n"
                          "<kvel:characteristics>0–10 В</kvel:characteristics>\n"
                          "</kvel:brief_procedure>\n"
                          "<kvel:additional_info>Примечание</kvel:additional_info>\n"
                          "</kvel:result>\n")
        .arg(number, sticker, date);
}

// The sticker of record `n`: eleven digits, different for every n.
inline QString sticker_of(int n) {
    // Pads with zeros on the left: 42 gives 00000000042. The largest int has ten digits, so the
    // width is never exceeded; `n` must not be negative, as the minus sign would take one of the
    // eleven places.
    return QStringLiteral("%1").arg(n, 11, 10, QLatin1Char('0'));
}

inline QString application_text(const QString& records) {
    // The root element declares the kvel prefix that the records use without declaring it
    // themselves.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                          "<kvel:application xmlns:kvel=\"%1\">\n%2</kvel:application>\n")
        .arg(QLatin1String(veltora::registry_namespace), records);
}

// The record with the element that the rules table names (`name` or
// `parent/name`) holding `value`; an element the record does not hold is put in
// the place of the one it stands for (a title for the type number, the reasons
// for the sticker of an unfit instrument).
inline QString with_element(QString record, const QString& element, const QString& value) {
    const QStringList parts = element.split(QLatin1Char('/'));
    const QString name = parts.last();
    // The bare name is replaced, without brackets, so the opening and closing tags change together
    // and the old value stays between them until the replacement below.
    if (name == QLatin1String("crtmitypeTitle") || name == QLatin1String("milmitypeTitle"))
        record.replace(QLatin1String("mitypeNumber"), name);
    if (name == QLatin1String("reasons")) {
        const int from = record.indexOf(QLatin1String("<kvel:applicable>"));
        // 19 is the length of the closing tag with its line feed, so the cut takes the whole
        // block, stickerNum, signPass and signMi included. The record must still hold that block.
        const int to = record.indexOf(QLatin1String("</kvel:applicable>\n")) + 19;
        record.replace(from, to - from,
                       QStringLiteral("<kvel:inapplicable>\n<kvel:reasons>x</kvel:reasons>\n"
                                      "</kvel:inapplicable>\n"));
    }
    // The parent sets where the search starts, not where it ends: "mieta/number" skips the numbers
    // of npe and uve, but a child the parent lacks would be found in a later element. A bare name
    // takes the first match in the record.
    const int parent =
        parts.size() > 1 ? record.indexOf(QStringLiteral("<kvel:%1>").arg(parts.first())) : 0;
    // The closing bracket is part of the pattern, so a search for mi does not stop at miInfo,
    // mieta or mis.
    const QString open = QStringLiteral("<kvel:%1>").arg(name);
    const int start = record.indexOf(open, parent) + open.size();
    const int end = record.indexOf(QStringLiteral("</kvel:%1>").arg(name), start);
    // A failed search returns -1, which leaves `start` one short of the tag's length; a tag at
    // position 0 gives exactly that length and passes. An unknown element thus yields a null
    // string, not an unchanged record.
    if (parent < 0 || start < open.size() || end < 0)
        return {};
    record.replace(start, end - start, value);
    return record;
}

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
    // Opening for writing empties an existing file, and without the Text flag line ends are
    // written unchanged. Empty `bytes` succeed and leave an empty file.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
