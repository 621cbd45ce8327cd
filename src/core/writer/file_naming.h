#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace veltora {

// yyyyMMddHHmm_<type>_part_<part>_notes_<records>_cifer_<cipher>.xml, with the
// type designation and cipher trimmed of U+0020.
QString application_file_name(const QDateTime& started, const QString& mitypeNumber, int part,
                              int records, const QString& signCipher);

// Typed text becomes part of a file name, so it must not hold a path separator,
// a control character (NUL among them) or a line or paragraph separator.
// Returns a message saying which value holds which character, or nothing.
std::optional<QString> file_name_problem(const QString& mitypeNumber, const QString& signCipher);

// The chosen directory and a name in it, joined by "/" (which Qt accepts on every
// system); an empty directory is the current one.
QString joined_path(const QString& directory, const QString& name);

} // namespace veltora
