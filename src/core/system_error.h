#pragma once

#include <QString>

namespace veltora {

// A system call's failure in Russian words, followed by the system's own text
// in brackets when that is not Russian already: the programs speak Russian
// whatever the system's language and installed locales, and the system's text
// stays for whoever searches for it. An error without words of ours is the
// system's text alone.
QString system_error_text(int error);

// The same for a text Qt made from an error number (QFile::errorString() after
// a failed open, read or write), recognised by the texts of the numbers that
// have words of ours; any other text comes back as it is.
QString system_error_text(const QString& system_text);

} // namespace veltora
