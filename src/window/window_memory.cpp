/*
 * Holds two folders and a recent-template list in memory; the constructor loads them from
 * QSettings, and changes go back through store(), which writes all three together.
 */
#include "window_memory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString output_key = QStringLiteral("folders/output");
const QString templates_key = QStringLiteral("folders/templates");
const QString recent_key = QStringLiteral("templates/recent");

} // namespace

// Removing the path first moves a repeat to the front: a, b, c plus c gives c, a, b.
QStringList with_recent(QStringList recent, const QString& path, int limit) {
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > limit)
        recent.removeLast();
    return recent;
}

// The organization name must be set before construction, since persistence is decided only here.
window_memory::window_memory()
    : persistent(!QCoreApplication::organizationName().isEmpty()) {
    if (!persistent)
        return;
    const QSettings settings;
    output = settings.value(output_key).toString();
    templates = settings.value(templates_key).toString();
    recent = settings.value(recent_key).toStringList().mid(0, recent_count);
}

void window_memory::remember_output_folder(const QString& folder) {
    output = folder;
    store();
}

void window_memory::remember_template(const QString& path) {
    const QFileInfo file(path);
    templates = file.absolutePath();
    // Absolute paths let the same file match however it was given.
    recent = with_recent(recent, file.absoluteFilePath(), recent_count);
    store();
}

QStringList window_memory::recent_templates() {
    QStringList existing;
    for (const QString& path : recent)
        if (QFileInfo(path).isFile())
            existing << path;
    // Missing files are forgotten for good, and settings are written only if one was dropped.
    if (existing != recent) {
        recent = existing;
        store();
    }
    return recent;
}

void window_memory::store() const {
    if (!persistent)
        return;
    QSettings settings;
    settings.setValue(output_key, output);
    settings.setValue(templates_key, templates);
    settings.setValue(recent_key, recent);
}
