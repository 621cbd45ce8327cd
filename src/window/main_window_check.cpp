// Application files checked from the window: the menu's "Проверить файлы…" and
// "Проверить папку…" (a file chooser takes files or a folder, never both) in a
// dialog of the widget layer that runs the core's checker against the journal
// the window writes to.

#include "main_window.h"

#include "batch_report.h"
#include "check_files_view.h"
#include "form_texts.h"

#include "journal_location.h"

#include <QFile>
#include <QFileDialog>

void main_window::make_check_controls() {
    ask_files_to_check = [this] {
        return QFileDialog::getOpenFileNames(this, form_text::tr(form_text::check_files_title),
                                             QString(),
                                             form_text::tr(form_text::check_files_filter));
    };
    ask_folder_to_check = [this] {
        return QFileDialog::getExistingDirectory(this,
                                                 form_text::tr(form_text::check_folder_title));
    };
    connect(ui.action_check_files, &QAction::triggered, this, [this] {
        const QStringList paths = ask_files_to_check();
        if (!paths.isEmpty())
            check_files(paths);
    });
    connect(ui.action_check_folder, &QAction::triggered, this, [this] {
        const QString folder = ask_folder_to_check();
        if (!folder.isEmpty())
            check_files({folder});
    });
}

void main_window::check_files(const QStringList& paths) {
    // One check at a time: a new one replaces the dialog of the last.
    delete check_view;
    check_view = new check_files_view(this);
    check_view->open_url = generation_shown->report()->open_url;
    check_view->show();
    // The window's journal; its default file only once a batch made it, so that
    // a check never creates an empty journal that knows no record.
    QString journal = journal_location ? journal_location() : QString();
    if (journal_location && journal.isEmpty() && QFile::exists(veltora::default_journal_path()))
        journal = veltora::default_journal_path();
    check_view->start(paths, journal);
}
