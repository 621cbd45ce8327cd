#include "number_list_dialog.h"

#include "number_list_layout.h"
#include "number_list_texts.h"
#include "problem_list.h"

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
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

number_list_dialog::number_list_dialog(QWidget* parent)
    : QDialog(parent)
    , pasted_text(new QPlainTextEdit(this))
    , open_button(new QPushButton(list_text::tr(list_text::open_file), this))
    , source_label(new QLabel(this))
    , reading_row(new QWidget(this))
    , reading_bar(new QProgressBar(reading_row))
    , reading_label(new QLabel(reading_row))
    , cancel_reading_button(new QPushButton(list_text::tr(list_text::cancel), reading_row))
    , preview(new QTableWidget(this))
    , columns_note(new QLabel(this))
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
    reading_row->setObjectName(QStringLiteral("reading"));
    reading_bar->setObjectName(QStringLiteral("reading_bar"));
    reading_label->setObjectName(QStringLiteral("reading_label"));
    cancel_reading_button->setObjectName(QStringLiteral("cancel_reading"));
    preview->setObjectName(QStringLiteral("preview"));
    columns_note->setObjectName(QStringLiteral("columns_note"));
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
    columns_note->setWordWrap(true);
    columns_note->hide();
    // A bar with no range is Qt's busy indicator: a read has no known length.
    reading_bar->setRange(0, 0);
    reading_bar->setTextVisible(false);
    cancel_reading_button->setAutoDefault(false);
    reading_row->hide();

    auto* const source_row = new QHBoxLayout;
    source_row->addWidget(open_button);
    source_row->addWidget(source_label, 1);

    auto* const busy_row = new QHBoxLayout(reading_row);
    busy_row->setContentsMargins(0, 0, 0, 0);
    busy_row->addWidget(reading_label);
    busy_row->addWidget(reading_bar, 1);
    busy_row->addWidget(cancel_reading_button);

    auto* const columns = new QFormLayout;
    columns->addRow(list_text::tr(list_text::numbers_column), numbers_column);
    columns->addRow(list_text::tr(list_text::stickers_column), stickers_column);
    columns->addRow(QString(), header_row);

    auto* const buttons = new QDialogButtonBox(this);
    buttons->addButton(accept_button, QDialogButtonBox::AcceptRole);
    QPushButton* const cancel =
        buttons->addButton(list_text::tr(list_text::cancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    accept_button->setEnabled(false);
    // Enter in the pasted text is a new line, never an accept.
    accept_button->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto* const layout = new QVBoxLayout(this);
    layout->addWidget(pasted_text);
    layout->addLayout(source_row);
    layout->addWidget(reading_row);
    layout->addWidget(new QLabel(list_text::tr(list_text::preview), this));
    layout->addWidget(preview, 1);
    layout->addWidget(columns_note);
    layout->addLayout(columns);
    layout->addWidget(summary_label);
    layout->addWidget(new QLabel(list_text::tr(list_text::problems), this));
    layout->addWidget(problems);
    layout->addWidget(buttons);
    resize(640, 560);

    choose_file = [this] {
        return QFileDialog::getOpenFileName(this, list_text::tr(list_text::file_caption), QString(),
                                            list_text::tr(list_text::file_filter));
    };
    read_file = veltora::read_table_file;
    connect(pasted_text, &QPlainTextEdit::textChanged, this, &number_list_dialog::take_pasted_text);
    connect(open_button, &QPushButton::clicked, this, &number_list_dialog::open_file);
    connect(cancel_reading_button, &QPushButton::clicked, this,
            &number_list_dialog::cancel_reading);
    for (QComboBox* choice : {numbers_column, stickers_column})
        connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &number_list_dialog::make_list);
    connect(header_row, &QCheckBox::toggled, this, [this] {
        fill_columns();
        make_list();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void number_list_dialog::open_file() {
    const QString path = choose_file();
    if (path.isEmpty())
        return;
    start_reading(path);
}

namespace {
// Reading threads not yet deleted; each is deleted on the GUI thread once it ends.
std::atomic<int> running_reads{0};
} // namespace

int number_list_dialog::reads_running() {
    return running_reads;
}

// Only the path and the reader go to the worker, and its result comes back
// through a block it shares with the finishing call, so that a dialog closed
// meanwhile leaves the worker nothing to reach. A thread of its own, not a pool
// shared with anything else: a read that never ends occupies no one else's
// thread and keeps no one waiting at exit. Whatever the reader throws stays on
// the worker, turned into words: an exception must not cross into Qt's event
// loop, where it would end the program and the window's unsaved form with it.
void number_list_dialog::start_reading(const QString& path) {
    cancel_reading();
    const QString name = QFileInfo(path).fileName();
    const auto done = std::make_shared<file_reading>();
    ++running_reads;
    QThread* const worker = QThread::create([done, reader = read_file, path] {
        try {
            done->table = reader(path);
        } catch (const std::bad_alloc&) {
            done->result = file_reading::outcome::out_of_memory;
        } catch (...) {
            done->result = file_reading::outcome::failed;
        }
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QObject::destroyed, [] { --running_reads; });
    connect(worker, &QThread::finished, this,
            [this, worker, done, name] { reading_done(worker, *done, name); });
    reading = worker;
    worker->start();
    show_reading(name);
}

void number_list_dialog::reading_done(QThread* worker, file_reading& done, const QString& name) {
    if (worker != reading)
        return;
    reading = nullptr;
    if (done.result != file_reading::outcome::read) {
        done.table = {};
        done.table.failure = list_text::tr(done.result == file_reading::outcome::out_of_memory
                                               ? list_text::out_of_memory
                                               : list_text::read_failed)
                                 .arg(name);
    }
    show_reading(QString());
    // The file replaces whatever was pasted; the pasted text must not read again.
    {
        const QSignalBlocker quiet(pasted_text);
        pasted_text->clear();
    }
    take_table(std::move(done.table), list_text::tr(list_text::from_file).arg(name));
}

// The worker is left to finish on its own, its result dropped with it, and the
// dialog shows again what it showed before the read began.
void number_list_dialog::cancel_reading() {
    if (!reading)
        return;
    disconnect(reading, nullptr, this, nullptr);
    reading = nullptr;
    show_reading(QString());
}

// While a file is read the choices and the accept button wait: they belong to
// the table shown, which the file is about to replace.
void number_list_dialog::show_reading(const QString& name) {
    const bool busy = !name.isEmpty();
    reading_label->setText(busy ? list_text::tr(list_text::reading).arg(name) : QString());
    reading_row->setVisible(busy);
    for (QWidget* choice :
         std::initializer_list<QWidget*>{numbers_column, stickers_column, header_row})
        choice->setEnabled(!busy);
    accept_button->setEnabled(!busy && current && current->usable());
}

void number_list_dialog::take_pasted_text() {
    cancel_reading();
    take_table(veltora::read_pasted(pasted_text->toPlainText()),
               list_text::tr(list_text::from_text));
}

void number_list_dialog::take_table(veltora::number_table read, const QString& source) {
    table = std::move(read);
    source_label->setText(source);
    fill_preview();
    // A new list opens with the layout the core reads in it; a pasted list being
    // mended below its first row keeps what the operator chose.
    const QStringList first_row =
        table.failure || table.rows.empty() ? QStringList() : table.rows[0];
    if (first_row != proposed_first_row || table.columns() != proposed_columns) {
        proposed_first_row = first_row;
        proposed_columns = table.columns();
        propose_layout();
    } else {
        fill_columns();
    }
    make_list();
}

void number_list_dialog::propose_layout() {
    const veltora::list_columns layout = veltora::proposed_layout(table);
    {
        const QSignalBlocker quiet(header_row);
        header_row->setChecked(layout.header);
    }
    fill_columns();
    const QSignalBlocker quiet_numbers(numbers_column);
    const QSignalBlocker quiet_stickers(stickers_column);
    if (layout.numbers < numbers_column->count())
        numbers_column->setCurrentIndex(layout.numbers);
    if (layout.stickers + 1 < stickers_column->count())
        stickers_column->setCurrentIndex(layout.stickers + 1);
}

// The columns offered are the table's first columns_shown; a choice still within
// them is kept, and with a header each column is named by its title as well.
// The names go in at once: one insertion, not one per column.
void number_list_dialog::fill_columns() {
    const int numbers_choice = std::max(numbers_column->currentIndex(), 0);
    const int stickers_choice = std::max(stickers_column->currentIndex(), 0);
    const QSignalBlocker quiet_numbers(numbers_column);
    const QSignalBlocker quiet_stickers(stickers_column);
    const int count = table.failure ? 0 : std::min(table.columns(), columns_shown);
    QStringList names;
    names.reserve(count);
    for (int column = 0; column < count; ++column) {
        const QString title = header_row->isChecked() ? table.cell(0, column).trimmed() : QString();
        names.append(title.isEmpty()
                         ? list_text::tr(list_text::column).arg(column + 1)
                         : list_text::tr(list_text::column_with_title).arg(column + 1).arg(title));
    }
    numbers_column->clear();
    stickers_column->clear();
    numbers_column->addItems(names);
    stickers_column->addItem(list_text::tr(list_text::no_column));
    stickers_column->addItems(names);
    numbers_column->setCurrentIndex(std::min(numbers_choice, numbers_column->count() - 1));
    stickers_column->setCurrentIndex(std::min(stickers_choice, stickers_column->count() - 1));
}

// The headers keep their own labels, the column's number and the file's row
// number, as the choosers and the problems name them. Labels set one by one
// would lay out every section again per label: a wide row would take time
// growing with the square of its width.
void number_list_dialog::fill_preview() {
    const int all_columns = table.failure ? 0 : table.columns();
    const int rows = table.failure ? 0 : std::min(int(table.rows.size()), preview_rows);
    const int columns = std::min(all_columns, columns_shown);
    preview->clear();
    preview->setRowCount(rows);
    preview->setColumnCount(columns);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            preview->setItem(row, column, new QTableWidgetItem(table.cell(row, column)));
    const char* const note =
        table.first_cut_row >= 0 ? list_text::columns_cut_on_reading : list_text::columns_cut;
    columns_note->setText(all_columns > columns ? list_text::tr(note).arg(columns).arg(all_columns)
                                                : QString());
    columns_note->setVisible(all_columns > columns);
}

void number_list_dialog::make_list() {
    problems->clear();
    if (table.failure || table.rows.empty() || numbers_column->currentIndex() < 0) {
        current.reset();
        summary_label->setText(table.failure ? *table.failure
                                             : list_text::tr(list_text::nothing_yet));
        show_accept(false);
        return;
    }
    const veltora::list_columns columns{numbers_column->currentIndex(),
                                        stickers_column->currentIndex() - 1,
                                        header_row->isChecked()};
    try {
        current =
            std::make_shared<const veltora::number_list>(veltora::make_number_list(table, columns));
    } catch (const std::bad_alloc&) {
        current.reset();
        summary_label->setText(list_text::tr(list_text::list_out_of_memory));
        show_accept(false);
        return;
    }
    show_problems();
    const bool usable = current->usable();
    summary_label->setText(usable ? current->summary() : list_text::tr(list_text::not_usable));
    show_accept(usable);
}

// The button names the first and the last number the batch will be written
// with, so that a header or an index column taken for numbers shows where the
// operator's eyes are when accepting.
void number_list_dialog::show_accept(bool usable) {
    accept_button->setEnabled(usable);
    if (!usable) {
        accept_button->setText(list_text::tr(list_text::accept));
        return;
    }
    constexpr int shown = 24; // characters of each number on the button
    const QString first = veltora::shown_value(current->numbers.first(), shown);
    accept_button->setText(
        current->size() == 1
            ? list_text::tr(list_text::accept_one).arg(first)
            : list_text::tr(list_text::accept_range)
                  .arg(first, veltora::shown_value(current->numbers.last(), shown)));
}

// Every problem of the whole list is listed, and first: the core puts them last,
// where a long run of row problems would push them past the lines shown. Row
// problems follow in row order up to problems_shown; the rest are counted.
void number_list_dialog::show_problems() {
    std::vector<const veltora::list_problem*> order;
    order.reserve(current->problems.size());
    for (const veltora::list_problem& problem : current->problems)
        if (problem.row == 0)
            order.push_back(&problem);
    const std::size_t whole_list = order.size();
    for (const veltora::list_problem& problem : current->problems)
        if (problem.row != 0)
            order.push_back(&problem);
    const std::size_t shown = std::min(order.size(), whole_list + std::size_t(problems_shown));
    for (std::size_t index = 0; index < shown; ++index) {
        auto* const line = new QListWidgetItem(veltora::problem_text(*order[index]));
        // The list does not wrap: a line wider than the dialog is read whole here.
        line->setToolTip(line->text());
        if (veltora::is_blocking(order[index]->kind))
            line->setForeground(Qt::red);
        problems->addItem(line);
    }
    if (order.size() > shown)
        problems->addItem(list_text::tr(list_text::more_problems).arg(order.size() - shown));
}
