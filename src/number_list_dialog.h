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
class QPushButton;
class QTableWidget;

// The list dialog: the operator pastes numbers or opens a file, sees its first
// rows, picks the column of numbers, optionally the column of sticker numbers,
// and whether the first row is a header. Every change re-reads the list through
// the core and lists its problems with their rows; the accept button is
// enabled exactly while the list is usable, so an accepted dialog always holds
// a list the batch can take.
class number_list_dialog final : public QDialog {
    Q_OBJECT
public:
    explicit number_list_dialog(QWidget* parent = nullptr);

    // Asks for the file to read; an empty path means cancelled. Replaceable, so
    // that tests need no modal chooser.
    std::function<QString()> choose_file;

    // The list as the controls now choose it; null until something is read.
    std::shared_ptr<const veltora::number_list> list() const { return current; }

    // The first rows of the preview; the rest of the table is read, not shown.
    static constexpr int preview_rows = 10;
    // Problems listed one a line; the rest are counted.
    static constexpr int problems_shown = 200;

private:
    void open_file();
    void take_pasted_text();
    void take_table(veltora::number_table table, const QString& source);
    void fill_columns();
    void fill_preview();
    void make_list();

    veltora::number_table table;
    std::shared_ptr<const veltora::number_list> current;

    QPlainTextEdit* pasted_text;
    QPushButton* open_button;
    QLabel* source_label;
    QTableWidget* preview;
    QComboBox* numbers_column;
    QComboBox* stickers_column;
    QCheckBox* header_row;
    QLabel* summary_label;
    QListWidget* problems;
    QPushButton* accept_button;
};
