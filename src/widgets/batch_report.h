#pragma once

#include "batch_summary.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;

// The end of a batch in the status bar: how many files and records went to
// which folder and the last number used, a button that opens the folder, one
// that checks the files just written and one that carries the counter on to
// the next free number. The report stands until
// the operator next edits the form or another batch is written; when replacing
// removed earlier files the new batch did not write over, it says how many. Carrying the
// counter on is an edit, yet keeps the report so that the folder can still be
// opened. A message in the status bar (the completion message, a saved
// template) is shown in its place for as long as it lasts.
class batch_report final : public QWidget {
    Q_OBJECT
public:
    explicit batch_report(QStatusBar* bar);

    // Opens a folder in the desktop's file manager. Replaceable, so that tests
    // open nothing.
    std::function<bool(const QUrl&)> open_url;

    // `written`: the paths of the batch's files, which "Проверить" offers to
    // check. `removed`: the earlier files that replacing took away because the
    // batch's own files took other names (a later minute's); the report says so.
    void show_batch(const veltora::batch_summary& summary, const QString& directory,
                    const QStringList& written, const QStringList& removed = {});
    // A round of edits of the form has ended.
    void form_edited();
    // The report no longer says what the folder holds: another batch is written.
    void withdraw();

    // The line as shown, empty while no report is shown.
    QString text() const;
    QLabel* summary_label;
    QPushButton* open_folder;
    QToolButton* check;
    QPushButton* carry_on;

signals:
    // The operator asked to number the next batch from `counter`.
    // The next free counter and, when a sticker run numbered the batch, the next
    // sticker on the roll (else empty).
    void carry_on_asked(const QString& counter, const QString& sticker);
    // The operator asked to check the files of the batch reported.
    void check_asked(const QStringList& files);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_when_free();
    void fit_line();

    QStatusBar* status_bar;
    bool standing = false; // a report is there to be shown
    QString folder;
    QStringList files;
    QString next_counter;
    QString next_sticker;
    // The line around the folder, which alone gives way when the line is short.
    QString line_before;
    QString line_after;
    bool own_edit = false;
};

// "1 файл создан", "2 файла созданы", "5 файлов создано".
QString files_created_text(int files);
