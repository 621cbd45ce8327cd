#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// The text rules every value of the form is judged and written by.
namespace veltora {

// Leading and trailing U+0020 removed; tabs, no-break spaces and line breaks stay.
QString trimmed_spaces(const QString& text);

// Leading U+0020 removed (a number's prefix keeps its trailing space).
QString without_leading_spaces(const QString& text);

// Trailing U+0020 removed (a number's tail keeps its leading space).
QString without_trailing_spaces(const QString& text);

// Empty, or made only of white space of any kind. A value of the form is judged
// by `blank_as_written`, as the file will hold it.
bool is_blank(QStringView text);

// The line breaks a value may hold: LF, CR LF, a lone CR, and the Unicode line
// separator (Shift+Enter in a multi-line field) and paragraph separator. Each
// is one line break, whoever wrote the value: the window or a template.
constexpr char16_t line_separator = 0x2028;
constexpr char16_t paragraph_separator = 0x2029;

// The text as a reader of the file gets it back: the characters XML cannot carry
// dropped (as `xml_escaped` drops them) and every line break one LF.
QString kept_characters(QStringView text);

// A value of the form as the file holds it: its kept characters, with leading
// and trailing U+0020 trimmed after the drop (so a space hidden behind a control
// character goes too). Blankness, lengths and the registry's patterns are all
// judged on this text, so that what the checks pass is exactly what is written.
QString written_text(QStringView value);

// A value that writes nothing but white space: a required field not filled, an
// optional element left out.
bool blank_as_written(QStringView value);

// Characters counted as a reader counts them: a surrogate pair is one.
int code_point_count(QStringView text);

// The text with its first letter in capitals, for words that may open a sentence.
QString capitalized(QString text);

// The Latin letters of a value where other letters are asked for, each by its
// place counted in characters from 1: "латинская буква C на месте 2". A Latin C,
// O or P looks exactly like the Russian one on screen, so only the place tells
// the operator which to retype. Empty when the value has no Latin letter.
QString latin_letters_text(QStringView value);

// Element content: "&", "<" and ">" replaced by their entities. Characters that
// XML 1.0 cannot carry at all (control characters other than tab, line feed and
// carriage return, lone surrogates, U+FFFE and U+FFFF) are dropped, so that any
// typed or pasted value still gives a well-formed file.
QString xml_escaped(QStringView text);

// The items of a ";"-separated list: each piece that is not blank as written,
// as written, in order.
QStringList list_items(const QString& text);

// UTF-8 without byte-order mark, every line break above stored as CR LF.
QByteArray file_bytes(const QString& text);

// Element content as the file holds it, file_bytes(xml_escaped(text)), made in
// one pass without temporaries: half a million list entries are encoded this
// way. `written_size` tells the bytes first, so that a block is sized once;
// `write_element_bytes` fills exactly that many at `out` and returns the end.
qsizetype written_size(QStringView text);
char* write_element_bytes(QStringView text, char* out);

// A multi-line field's value from its document's raw text: paragraph ends (and
// the frame marks that pasted rich text brings) become LF; every other
// character stays as typed, no-break spaces and line separators included.
QString typed_document_text(QString raw);

// Russian counts: "1 файл", "2 файла", "5 файлов"; 11 to 14 take the third
// form whatever their last digit.
enum class plural_form { one, few, many };
plural_form plural_of(qint64 count);
// The form of the three that goes with `count`.
const char* plural(qint64 count, const char* one, const char* few, const char* many);

} // namespace veltora
