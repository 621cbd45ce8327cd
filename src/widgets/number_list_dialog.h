#pragma once

#include "number_list.h"
#include "number_table.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTableWidget;

// The list dialog: the operator pastes numbers or opens a file, sees its first
// rows, picks the column of numbers, optionally the column of sticker numbers,
// and whether the first row is a header; a list opens with the header, the
// column of numbers and of stickers the core reads in it (number_list_layout.h).
// Every change re-reads the list through
// the core and lists its problems with their rows; the accept button is
// enabled exactly while the list is usable, so an accepted dialog always holds
// a list the batch can take.
//
// A file is read on a worker thread while a busy row shows its name and offers
// "Отмена"; the dialog keeps what it showed before until the table arrives.
// Cancelling, opening another file, pasting or closing the dialog abandons the
// read: the worker owns its result and finishes on its own, so nothing it does
// reaches the dialog afterwards.
class number_list_dialog final : public QDialog {
    Q_OBJECT
public:
    explicit number_list_dialog(QWidget* parent = nullptr);

    // Asks for the file to read; an empty path means cancelled. Replaceable, so
    // that tests need no modal chooser.
    std::function<QString()> choose_file;
    // Reads the chosen file; called on a worker thread, so it must touch nothing
    // of the dialog. Replaceable, so that tests can hold or fail a read.
    std::function<veltora::number_table(const QString& path)> read_file;

    // The list as the controls now choose it; null until something is read.
    std::shared_ptr<const veltora::number_list> list() const { return current; }

    // The first rows of the preview; the rest of the table is read, not shown.
    static constexpr int preview_rows = 10;
    // Problems listed one a line; the rest are counted.
    static constexpr int problems_shown = 200;
    // The columns shown in the preview and offered as the numbers' or the
    // stickers' column. A list's numbers stand in its first columns; a row ten
    // thousand cells wide would otherwise cost a header section, a preview cell
    // per row and two choices per cell, and the preview would be unreadable.
    static constexpr int columns_shown = 100;

    // Threads reading a file, in any dialog, abandoned ones included, until
    // each is deleted after its end; a test waits for none to be left behind.
    static int reads_running();

private:
    // What the worker hands back: the table, or why there is none.
    struct file_reading {
        veltora::number_table table;
        enum class outcome { read, out_of_memory, failed } result = outcome::read;
    };

    void open_file();
    void start_reading(const QString& path);
    void reading_done(QThread* worker, file_reading& done, const QString& name);
    void cancel_reading();
    void show_reading(const QString& name);
    void take_pasted_text();
    void take_table(veltora::number_table table, const QString& source);
    void propose_layout();
    void fill_columns();
    void fill_preview();
    void make_list();
    void show_problems();
    void show_accept(bool usable);

    veltora::number_table table;
    std::shared_ptr<const veltora::number_list> current;
    // The first row and the width of the table the layout was last proposed for.
    QStringList proposed_first_row;
    int proposed_columns = -1;

    QPlainTextEdit* pasted_text;
    QPushButton* open_button;
    QLabel* source_label;
    QWidget* reading_row;
    QProgressBar* reading_bar;
    QLabel* reading_label;
    QPushButton* cancel_reading_button;
    // The thread of the read under way, null when none. Not a child: a thread
    // deletes itself once it ends, even after the dialog is gone.
    QThread* reading = nullptr;
    QTableWidget* preview;
    QLabel* columns_note;
    QComboBox* numbers_column;
    QComboBox* stickers_column;
    QCheckBox* header_row;
    QLabel* summary_label;
    QListWidget* problems;
    QPushButton* accept_button;
};
