/*
 * Turns pasted text or a table file into a list of numbers, optionally with stickers, and lets the
 * user accept it only while it is usable. Text and file meet in take_table(), which replaces the
 * table and then refreshes the preview, the column choices and the list, in that order. Choosing
 * another column rebuilds the list alone, while the header tick renames the columns first. A
 * failed read travels inside the table, so the same path that shows a good table shows the
 * failure. The outcome is kept in current, which is empty when there is nothing to make a list
 * from.
 */
#include "number_list_dialog.h"

#include "number_list_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

number_list_dialog::number_list_dialog(QWidget* parent)
    : QDialog(parent)
    , pasted_text(new QPlainTextEdit(this))
    , open_button(new QPushButton(list_text::tr(list_text::open_file), this))
    , source_label(new QLabel(this))
    , preview(new QTableWidget(this))
    , numbers_column(new QComboBox(this))
    , stickers_column(new QComboBox(this))
    , header_row(new QCheckBox(list_text::tr(list_text::header_row), this))
    , summary_label(new QLabel(list_text::tr(list_text::nothing_yet), this))
    , problems(new QListWidget(this))
    , accept_button(new QPushButton(list_text::tr(list_text::accept), this)) {
    setWindowTitle(list_text::tr(list_text::title));
    setObjectName(QStringLiteral("number_list_dialog"));
    pasted_text->setObjectName(QStringLiteral("pasted_text"));
    open_button->setObjectName(QStringLiteral("open_file"));
    source_label->setObjectName(QStringLiteral("source"));
    preview->setObjectName(QStringLiteral("preview"));
    numbers_column->setObjectName(QStringLiteral("numbers_column"));
    stickers_column->setObjectName(QStringLiteral("stickers_column"));
    header_row->setObjectName(QStringLiteral("header_row"));
    summary_label->setObjectName(QStringLiteral("summary"));
    problems->setObjectName(QStringLiteral("problems"));
    accept_button->setObjectName(QStringLiteral("accept"));

    pasted_text->setPlaceholderText(list_text::tr(list_text::paste_hint));
    pasted_text->setMaximumHeight(90);
    pasted_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview->setSelectionMode(QAbstractItemView::NoSelection);
    preview->horizontalHeader()->setStretchLastSection(true);
    preview->setMinimumHeight(preview->verticalHeader()->defaultSectionSize() * 6);
    problems->setMaximumHeight(110);
    summary_label->setWordWrap(true);

    auto* const source_row = new QHBoxLayout;
    source_row->addWidget(open_button);
    source_row->addWidget(source_label, 1);

    auto* const columns = new QFormLayout;
    columns->addRow(list_text::tr(list_text::numbers_column), numbers_column);
    columns->addRow(list_text::tr(list_text::stickers_column), stickers_column);
    columns->addRow(QString(), header_row);

    auto* const buttons = new QDialogButtonBox(this);
    buttons->addButton(accept_button, QDialogButtonBox::AcceptRole);
    QPushButton* const cancel =
        buttons->addButton(list_text::tr(list_text::cancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Nothing has been read yet; from here on make_list() alone switches this button.
    accept_button->setEnabled(false);
    // Enter in the pasted text is a new line, never an accept.
    accept_button->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto* const layout = new QVBoxLayout(this);
    layout->addWidget(pasted_text);
    layout->addLayout(source_row);
    layout->addWidget(new QLabel(list_text::tr(list_text::preview), this));
    layout->addWidget(preview, 1);
    layout->addLayout(columns);
    layout->addWidget(summary_label);
    layout->addWidget(new QLabel(list_text::tr(list_text::problems), this));
    layout->addWidget(problems);
    layout->addWidget(buttons);
    resize(640, 560);

    // A default set at construction, so a caller can put its own chooser in its place before
    // exec(), as main_window::open_number_list() does.
    choose_file = [this] {
        return QFileDialog::getOpenFileName(this, list_text::tr(list_text::file_caption), QString(),
                                            list_text::tr(list_text::file_filter));
    };
    connect(pasted_text, &QPlainTextEdit::textChanged, this, &number_list_dialog::take_pasted_text);
    connect(open_button, &QPushButton::clicked, this, &number_list_dialog::open_file);
    // These signals also come when code changes the choice, which is why fill_columns() blocks
    // them while it refills the boxes.
    for (QComboBox* choice : {numbers_column, stickers_column})
        connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &number_list_dialog::make_list);
    // The tick changes both the column names and how the first row is read. Refilling is silent,
    // so the list has to be rebuilt explicitly afterwards.
    connect(header_row, &QCheckBox::toggled, this, [this] {
        fill_columns();
        make_list();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void number_list_dialog::open_file() {
    // An empty path means the chooser was cancelled: the text, the table and the list stay as they
    // were.
    const QString path = choose_file();
    if (path.isEmpty())
        return;
    // The file replaces whatever was pasted; the pasted text must not read again.
    {
        // The block ends with this inner scope, so text typed after the file was read is taken
        // again as usual.
        const QSignalBlocker quiet(pasted_text);
        pasted_text->clear();
    }
    take_table(veltora::read_table_file(path),
               list_text::tr(list_text::from_file).arg(QFileInfo(path).fileName()));
}

void number_list_dialog::take_pasted_text() {
    take_table(veltora::read_pasted(pasted_text->toPlainText()),
               list_text::tr(list_text::from_text));
}

// The order matters: make_list() reads the column boxes, so they must already fit the new table.
// As fill_columns() sends no signals, the list is built once per table.
void number_list_dialog::take_table(veltora::number_table read, const QString& source) {
    table = std::move(read);
    source_label->setText(source);
    fill_preview();
    fill_columns();
    make_list();
}

// The columns offered are the table's; a choice still within them is kept, and
// with a header each column is named by its title as well.
void number_list_dialog::fill_columns() {
    // Both choices are read before the boxes are cleared. An empty box gives -1, raised here to 0:
    // the first column for the numbers, no column for the stickers.
    const int numbers_choice = std::max(numbers_column->currentIndex(), 0);
    const int stickers_choice = std::max(stickers_column->currentIndex(), 0);
    const QSignalBlocker quiet_numbers(numbers_column);
    const QSignalBlocker quiet_stickers(stickers_column);
    numbers_column->clear();
    stickers_column->clear();
    // This extra first entry shifts the sticker box by one: table column 2 is its entry 3.
    // make_list() takes the one off again.
    stickers_column->addItem(list_text::tr(list_text::no_column));
    const int count = table.failure ? 0 : table.columns();
    for (int column = 0; column < count; ++column) {
        const QString title = header_row->isChecked() ? table.cell(0, column).trimmed() : QString();
        // Columns are counted from 1 for the reader. The title is filled in last, because a title
        // containing "%1" would otherwise be taken for a place marker by the next arg().
        const QString name =
            title.isEmpty()
                ? list_text::tr(list_text::column).arg(column + 1)
                : list_text::tr(list_text::column_with_title).arg(column + 1).arg(title);
        numbers_column->addItem(name);
        stickers_column->addItem(name);
    }
    // A choice past the end falls back to the last column: index 4 in a table of 3 columns becomes
    // min(4, 2) = 2. With no columns it becomes -1, which make_list() treats as nothing to read.
    numbers_column->setCurrentIndex(std::min(numbers_choice, numbers_column->count() - 1));
    // The "no column" entry is always there, so this index never falls below 0.
    stickers_column->setCurrentIndex(std::min(stickers_choice, stickers_column->count() - 1));
}

void number_list_dialog::fill_preview() {
    // Only the first preview_rows rows are shown; the list is still made from the whole table.
    const int rows = table.failure ? 0 : std::min(int(table.rows.size()), preview_rows);
    const int columns = table.failure ? 0 : table.columns();
    // This drops the header labels along with the cells, so both sets are given anew below.
    preview->clear();
    preview->setRowCount(rows);
    preview->setColumnCount(columns);
    QStringList column_names;
    for (int column = 0; column < columns; ++column)
        column_names.append(QString::number(column + 1));
    preview->setHorizontalHeaderLabels(column_names);
    // Row labels are the file's own row numbers, as the problems name them.
    QStringList row_names;
    for (int row = 0; row < rows; ++row) {
        row_names.append(QString::number(row + 1));
        for (int column = 0; column < columns; ++column)
            preview->setItem(row, column, new QTableWidgetItem(table.cell(row, column)));
    }
    preview->setVerticalHeaderLabels(row_names);
}

// Rebuilds the list and everything that depends on it from the table and the three column
// settings, keeping nothing of the previous result.
void number_list_dialog::make_list() {
    problems->clear();
    if (table.failure || table.rows.empty() || numbers_column->currentIndex() < 0) {
        // Without this the list of an earlier table would outlive a failed or empty read.
        current.reset();
        summary_label->setText(table.failure ? *table.failure
                                             : list_text::tr(list_text::nothing_yet));
        accept_button->setEnabled(false);
        return;
    }
    // The sticker entry is turned back into a table column: entry 3 gives column 2, and the "no
    // column" entry gives -1.
    const veltora::list_columns columns{numbers_column->currentIndex(),
                                        stickers_column->currentIndex() - 1,
                                        header_row->isChecked()};
    // A new constant list is made each time rather than the old one altered, and shared ownership
    // lets the main window keep it after the dialog is gone.
    current =
        std::make_shared<const veltora::number_list>(veltora::make_number_list(table, columns));
    const auto& found = current->problems;
    // With 12 problems and a limit of 10, ten lines are shown and a closing line counts the other
    // 2.
    const int shown = std::min(int(found.size()), problems_shown);
    for (int index = 0; index < shown; ++index) {
        auto* const line = new QListWidgetItem(veltora::problem_text(found[std::size_t(index)]));
        if (veltora::is_blocking(found[std::size_t(index)].kind))
            line->setForeground(Qt::red);
        problems->addItem(line);
    }
    if (int(found.size()) > shown)
        problems->addItem(list_text::tr(list_text::more_problems).arg(int(found.size()) - shown));
    // An unusable list stays in current with its problems on show; only the button is held back.
    const bool usable = current->usable();
    summary_label->setText(usable ? current->summary() : list_text::tr(list_text::not_usable));
    accept_button->setEnabled(usable);
}
