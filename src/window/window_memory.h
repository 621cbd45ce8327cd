#pragma once

#include <QString>
#include <QStringList>

// What the window remembers between runs: the folder of the last batch, the
// folder of the last template and the templates opened or saved last, newest
// first. It is kept in QSettings under the application's organisation and name,
// and only when the application has set them (the program does at start-up),
// so that a window made without them, as in a test, keeps everything in memory.
class window_memory final {
public:
    static constexpr int recent_count = 5;

    window_memory();

    QString output_folder() const { return output; }
    void remember_output_folder(const QString& folder);

    QString template_folder() const { return templates; }
    // A template opened or saved: it goes first in the recent list, and its folder
    // is the next chooser's.
    void remember_template(const QString& path);

    // The recent templates that still exist, newest first; the ones gone are
    // dropped for good.
    QStringList recent_templates();

private:
    void store() const;
    bool persistent = false;
    QString output;
    QString templates;
    QStringList recent;
};

// `recent` with `path` put first, once, and at most `limit` entries.
QStringList with_recent(QStringList recent, const QString& path, int limit);
