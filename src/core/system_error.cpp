/*
 * Puts Russian words to the error numbers of one table and leaves other errors in the system's
 * text. One lookup matches the number, the other compares Qt's text for each number in turn; both
 * join the two wordings by the same rule.
 */
#include "system_error.h"

#include <QRegularExpression>

#include <cerrno>

namespace veltora {

namespace {

struct error_words {
    int error;
    const char* words;
};

// The failures an operator meets with files and folders.
constexpr error_words known_errors[] = {
    {ENOENT, "нет такого файла или каталога"},
    {EACCES, "нет прав доступа"},
    {EPERM, "операция не разрешена"},
    {EEXIST, "файл уже существует"},
    {ENOTDIR, "часть пути не является каталогом"},
    {EISDIR, "это каталог"},
    {ENOTEMPTY, "каталог не пуст"},
    {ENOSPC, "на диске нет места"},
    {EDQUOT, "превышена дисковая квота"},
    {EROFS, "файловая система только для чтения"},
    {EIO, "ошибка ввода-вывода"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {ELOOP, "слишком много символических ссылок"},
    {EMFILE, "открыто слишком много файлов"},
    {ENFILE, "открыто слишком много файлов в системе"},
    {EFBIG, "файл слишком велик"},
    {EBUSY, "устройство или ресурс заняты"},
    {ETXTBSY, "файл занят"},
    {EXDEV, "перенос между файловыми системами невозможен"},
    {EINVAL, "недопустимый аргумент"},
    {ENOMEM, "недостаточно памяти"},
};

bool is_russian(const QString& text) {
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return text.contains(cyrillic);
}

QString with_system_text(const char* words, const QString& system_text) {
    const QString ours = QString::fromUtf8(words);
    // One Cyrillic letter is enough to count as Russian, and a second Russian wording would only
    // repeat ours; an empty text would leave bare brackets.
    if (system_text.isEmpty() || is_russian(system_text))
        return ours;
    // Both places are filled in one pass, so a "%1" inside either text stays as it is.
    return QStringLiteral("%1 (%2)").arg(ours, system_text);
}

} // namespace

QString system_error_text(int error) {
    const QString system_text = qt_error_string(error);
    for (const error_words& known : known_errors)
        if (known.error == error)
            return with_system_text(known.words, system_text);
    return system_text;
}

QString system_error_text(const QString& system_text) {
    // The whole text must be equal: one with a file name added matches no entry and comes back
    // unchanged.
    for (const error_words& known : known_errors)
        if (qt_error_string(known.error) == system_text)
            return with_system_text(known.words, system_text);
    return system_text;
}

} // namespace veltora
