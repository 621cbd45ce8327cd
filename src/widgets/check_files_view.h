#pragma once

// A check of application files from the window: the files (or folders) are
// read on a thread of their own by the core's checker while a progress bar
// moves, then every problem is one row of a table (file, line, record, field,
// rule) and "Открыть папку" opens the folder of the selected row's file. The
// dialog is modeless; closing it while the check runs stops the files not yet
// started and waits for those in hand.

#include "file_check.h"

#include <QDialog>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

class check_files_view final : public QDialog {
    Q_OBJECT
public:
    explicit check_files_view(QWidget* parent);
    ~check_files_view() override;

    // Opens a folder in the desktop's file manager; tests replace it.
    std::function<bool(const QUrl&)> open_url;

    // Checks `paths` (files or folders), against the journal at `journal` when
    // it is not empty.
    void start(const QStringList& paths, const QString& journal);

    QProgressBar* progress;
    QLabel* summary;
    QTableWidget* problems;
    QPushButton* open_folder;

signals:
    void check_finished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void show_progress(int done, int total);
    void show_report();
    void stop_worker();

    std::thread worker;
    std::atomic<bool> stop{false};
    std::unique_ptr<veltora::check_report> report; // written by the worker, read after it
    bool finished_shown = false;
};
