#pragma once

#include "batch_summary.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStatusBar;

// The end of a batch in the status bar: how many files and records went to
// which folder and the last number used, a button that opens the folder and one
// that carries the counter on to the next free number. It stays until the
// operator next edits the form; carrying the counter on is that edit, yet keeps
// the report so that the folder can still be opened.
class batch_report final : public QWidget {
    Q_OBJECT
public:
    explicit batch_report(QStatusBar* bar);

    // Opens a folder in the desktop's file manager. Replaceable, so that tests
    // open nothing.
    std::function<bool(const QUrl&)> open_url;

    void show_batch(const veltora::batch_summary& summary, const QString& directory);
    // A round of edits of the form has ended.
    void form_edited();

    QString text() const;
    QLabel* summary_label;
    QPushButton* open_folder;
    QPushButton* carry_on;

signals:
    // The operator asked to number the next batch from `counter`.
    void carry_on_asked(const QString& counter);

private:
    QString folder;
    QString next_counter;
    bool own_edit = false;
};

// "1 файл создан", "2 файла созданы", "5 файлов создано".
QString files_created_text(int files);
