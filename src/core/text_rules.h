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

// Empty, or made only of white space of any kind.
bool is_blank(QStringView text);

// Element content: "&", "<" and ">" replaced by their entities. Characters that
// XML 1.0 cannot carry at all (control characters other than tab, line feed and
// carriage return, lone surrogates, U+FFFE and U+FFFF) are dropped, so that any
// typed or pasted value still gives a well-formed file.
QString xml_escaped(QStringView text);

// The items of a ";"-separated list: each non-blank piece, trimmed, in order.
QStringList list_items(const QString& text);

// UTF-8 without byte-order mark; CR LF and a lone CR count as one line break, and
// every line break is stored as CR LF.
QByteArray file_bytes(const QString& text);

} // namespace veltora
