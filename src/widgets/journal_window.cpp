/*
 * Lists the journal's batches in a table and runs commands on the selected ones through a single
 * handle opened in the constructor. `reload` rebuilds the rows and stores each batch id in the
 * row's first cell; the commands get their targets back from there through `selected_batches`, so
 * they work with ids and not with row numbers. A change of selection leads to `show_selection`,
 * which turns the command buttons on or off. A search with hits and a successful mark both reload
 * the table, and commands report their outcome through `say`.
 */
#include "journal_window.h"
#include "system_error.h"

#include "batch_export.h"
#include "batch_facts.h"
#include "batch_verification.h"
#include "journal.h"
#include "os_user.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QSaveFile>

#include <algorithm>

using namespace veltora;

namespace {

// Hits beyond these are counted, not listed: the selection shows their batches.
constexpr int hits_listed = 10;
// The folder column is not squeezed below this while its texts need more, even if the table must
// then scroll sideways.
constexpr int folder_width_min = 80; // pixels

// The values are used directly as column indexes when cells are set. The header texts are not set
// in this code, so a new order here has to be matched where they are.
enum column {
    id_column,
    date_column,
    verifier_column,
    type_column,
    count_column,
    numbers_column,
    stickers_column,
    folder_column,
    status_column
};

// The text doubles as the tooltip, so a value cut by a narrow column can still be read whole. The
// table owns the item once it is set.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    return item;
}

} // namespace

journal_window::journal_window(const QString& location, QWidget* parent)
    : QDialog(parent) {
    ui.setupUi(this);
    // The constructor only stores these three functions and never calls them, so they can be
    // replaced at any time before the command that uses them.
    open_folder = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
    choose_csv_file = [this] {
        return QFileDialog::getSaveFileName(this, tr("Экспорт в CSV"),
                                            QDir::home().filePath(tr("партии.csv")),
                                            tr("Таблица CSV (*.csv)"));
    };
    ask_reason = [this](qint64 batch) -> std::optional<QString> {
        bool accepted = false;
        const QString reason = QInputDialog::getText(
            this, tr("Партия не загружена"),
            tr("Почему партия %1 не загружена в реестр?\nЕё наклейки и номера СИ снова станут "
               "свободны; файлы останутся на месте.")
                .arg(batch),
            QLineEdit::Normal, QString(), &accepted);
        // Cancel gives nothing, while OK on an empty field gives an empty string; `mark_selected`
        // answers the two differently.
        if (!accepted)
            return std::nullopt;
        return reason;
    };

    connect(ui.journal_search, &QLineEdit::returnPressed, this, &journal_window::search);
    connect(ui.journal_find, &QPushButton::clicked, this, &journal_window::search);
    connect(ui.journal_open_folder, &QPushButton::clicked, this,
            &journal_window::open_selected_folder);
    connect(ui.journal_verify, &QPushButton::clicked, this, &journal_window::verify_selected);
    connect(ui.journal_export, &QPushButton::clicked, this, &journal_window::export_selected);
    connect(ui.journal_mark, &QPushButton::clicked, this, &journal_window::mark_selected);
    connect(ui.journal_close, &QPushButton::clicked, this, &QDialog::close);
    connect(ui.journal_batches->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &journal_window::show_selection);
    // The viewport is watched and not the table, because its width also changes when a vertical
    // scroll bar comes or goes.
    ui.journal_batches->viewport()->installEventFilter(this);

    journal::opened opened = journal::open(location);
    keeper = std::move(opened.handle);
    if (!keeper) {
        ui.journal_failure->setText(tr("Журнал не открыт: %1").arg(opened.failure));
        ui.journal_failure->show();
        ui.journal_search->setEnabled(false);
        ui.journal_find->setEnabled(false);
        ui.journal_batches->setEnabled(false);
    } else {
        setWindowTitle(tr("Журнал партий — %1").arg(keeper->location().described()));
        reload();
    }
    // Matters most when the journal did not open and `reload` never ran: without a handle it
    // counts nothing as selected and disables the command buttons.
    show_selection();
}

journal_window::~journal_window() = default;

void journal_window::reload() {
    if (!keeper)
        return;
    // Taken before the rows are dropped, since the selection goes with them. Ids stay valid across
    // the rebuild, row numbers may not.
    const std::vector<qint64> selected = selected_batches();
    const batch_facts_result facts = facts_of_batches(*keeper);
    // A failure does not end the reload: the table is still rebuilt from whatever batches came
    // with it.
    if (!facts.failure.isEmpty())
        say(facts.failure);
    QTableWidget* table = ui.journal_batches;
    table->setRowCount(0);
    table->setRowCount(int(facts.batches.size()));
    for (int row = 0; row < int(facts.batches.size()); ++row) {
        const batch_facts& batch = facts.batches[std::size_t(row)];
        QTableWidgetItem* id = cell(QString::number(batch.id));
        // Kept as a number beside the text, so `selected_batches` and `select_batches` need not
        // parse what is shown.
        id->setData(Qt::UserRole, batch.id);
        table->setItem(row, id_column, id);
        table->setItem(row, date_column, cell(batch.date));
        table->setItem(row, verifier_column, cell(batch.verifier));
        table->setItem(row, type_column, cell(batch.type_number));
        table->setItem(row, count_column, cell(QString::number(batch.count)));
        table->setItem(row, numbers_column, cell(batch.numbers()));
        table->setItem(row, stickers_column, cell(batch.stickers()));
        table->setItem(row, folder_column, cell(QDir::toNativeSeparators(batch.folder)));
        QTableWidgetItem* status = cell(batch.status);
        if (batch.not_uploaded)
            status->setToolTip(tr("Не загружена: %1 (отметил %2)")
                                   .arg(batch.not_uploaded_reason, batch.not_uploaded_by));
        table->setItem(row, status_column, status);
    }
    table->resizeColumnsToContents();
    // The width must be noted right here, while the column is as wide as its contents ask; the
    // next call may narrow it, and later resizes can widen it again only up to this value.
    folder_width_wanted = table->columnWidth(folder_column);
    fit_folder_column();
    select_batches(selected);
}

// The folder takes the room the other columns leave, so that a long one never
// pushes the status, the last column, out of sight: it is cut at its start,
// where paths share their beginnings, and whole in its tooltip.
void journal_window::fit_folder_column() {
    QTableWidget* table = ui.journal_batches;
    // The header's length includes the folder column itself, so its present width is taken off and
    // the result does not depend on earlier fits.
    const int others = table->horizontalHeader()->length() - table->columnWidth(folder_column);
    const int room = table->viewport()->width() - others;
    // With 500 pixels of other columns in a viewport of 800 the room is 300: a wanted width of 420
    // becomes 300, and one of 200 stays 200. In a viewport of 540 the room is 40, so 420 becomes
    // 80 and 60 stays 60. A negative room ends at the same lower bound.
    table->setColumnWidth(folder_column, std::max(std::min(room, folder_width_wanted),
                                                  std::min(folder_width_min, folder_width_wanted)));
}

// The table's room is known only once its viewport has its size.
bool journal_window::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui.journal_batches->viewport() && event->type() == QEvent::Resize)
        fit_folder_column();
    return QDialog::eventFilter(watched, event);
}

std::vector<qint64> journal_window::selected_batches() const {
    QModelIndexList rows = ui.journal_batches->selectionModel()->selectedRows(id_column);
    // The selection model promises no order, so the rows are sorted to give the ids, and with them
    // the export, the order of the table.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<qint64> ids;
    for (const QModelIndex& row : rows)
        ids.push_back(row.data(Qt::UserRole).toLongLong());
    return ids;
}

// Selects the rows of `ids` in place of the present selection; ids that have no row are passed
// over.
void journal_window::select_batches(const std::vector<qint64>& ids) {
    QTableWidget* table = ui.journal_batches;
    table->clearSelection();
    QItemSelection selection;
    int first_row = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        const qint64 id = table->item(row, id_column)->data(Qt::UserRole).toLongLong();
        if (std::find(ids.cbegin(), ids.cend(), id) == ids.cend())
            continue;
        const QModelIndex index = table->model()->index(row, id_column);
        selection.select(index, index);
        // The topmost match is taken until the row of the first id turns up. For ids 7 and 12 in a
        // table showing 12, 9, 7, it is row 0 at first and row 2 in the end. With an empty `ids`
        // the loop never gets this far, so `front` is not called on it.
        if (first_row < 0 || id == ids.front())
            first_row = row;
    }
    // One call for all rows replaces the selection in a single step. `Rows` widens the id cells to
    // whole rows, which `selectedRows` needs in order to report them.
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                   QItemSelectionModel::Rows);
    if (first_row >= 0) {
        // `NoUpdate` moves the current cell alone; the default would also change the selection
        // just made.
        table->setCurrentCell(first_row, id_column, QItemSelectionModel::NoUpdate);
        table->scrollToItem(table->item(first_row, id_column));
    }
    show_selection();
}

void journal_window::show_selection() {
    const std::size_t selected = keeper ? selected_batches().size() : 0;
    ui.journal_open_folder->setEnabled(selected == 1);
    ui.journal_verify->setEnabled(selected == 1);
    ui.journal_mark->setEnabled(selected == 1);
    ui.journal_export->setEnabled(selected >= 1);
}

void journal_window::say(const QString& message) {
    ui.journal_message->setText(message);
}

void journal_window::search() {
    if (!keeper)
        return;
    const QString wanted = ui.journal_search->text().trimmed();
    if (wanted.isEmpty())
        return;
    const journal::find_result found = keeper->find(wanted);
    if (!found.failure.isEmpty()) {
        ui.journal_search_result->setText(found.failure);
        return;
    }
    if (found.hits.empty()) {
        ui.journal_search_result->setText(tr("«%1» в журнале не найден: ни номер СИ, ни номер "
                                             "наклейки.")
                                              .arg(wanted));
        return;
    }
    QStringList lines;
    std::vector<qint64> batches;
    for (const journal_hit& hit : found.hits) {
        // Only the listing stops at the limit. The loop goes on through the remaining hits, so
        // their batches are selected too.
        if (lines.size() < hits_listed)
            lines << hit_text(hit);
        // Several hits may lie in one batch, which is kept once, at the place of its first hit.
        if (std::find(batches.cbegin(), batches.cend(), hit.batch) == batches.cend())
            batches.push_back(hit.batch);
    }
    // With 13 hits, ten are listed and this line counts the other 3.
    if (found.hits.size() > std::size_t(hits_listed))
        lines << tr("и ещё %1").arg(found.hits.size() - std::size_t(hits_listed));
    // Both values go in with one `arg` call, so a "%2" typed into the search is shown as typed and
    // not replaced by the list.
    ui.journal_search_result->setText(tr("«%1»:\n%2").arg(wanted, lines.join(QLatin1Char('\n'))));
    // A batch written since the window opened is shown before it is selected.
    reload();
    // Replaces the selection that `reload` has just restored and scrolls to the batch of the first
    // hit.
    select_batches(batches);
}

void journal_window::open_selected_folder() {
    const std::vector<qint64> ids = selected_batches();
    if (ids.size() != 1)
        return;
    const journal::batch_ends ends = keeper->ends_of(ids.front());
    if (!ends.failure.isEmpty()) {
        say(ends.failure);
        return;
    }
    if (ends.folder.isEmpty()) {
        say(tr("У партии %1 нет записанных файлов: папки не открыть.").arg(ids.front()));
        return;
    }
    if (!open_folder(QUrl::fromLocalFile(ends.folder)))
        say(tr("Папка %1 не открылась.").arg(QDir::toNativeSeparators(ends.folder)));
    else
        say(QString());
}

void journal_window::verify_selected() {
    const std::vector<qint64> ids = selected_batches();
    if (ids.size() != 1)
        return;
    const batch_verification checked = verify_batch(*keeper, ids.front());
    QTableWidget* files = ui.journal_files;
    // Emptied before the failure check, so that the verdicts of a batch checked earlier do not
    // stay beside this one's message.
    files->setRowCount(0);
    if (!checked.failure.isEmpty()) {
        files->hide();
        say(checked.failure);
        return;
    }
    files->setRowCount(int(checked.files.size()));
    int as_written = 0;
    for (int row = 0; row < int(checked.files.size()); ++row) {
        const file_verdict& verdict = checked.files[std::size_t(row)];
        if (verdict.state == file_state::as_written)
            ++as_written;
        files->setItem(row, 0, cell(QDir::toNativeSeparators(verdict.path)));
        files->setItem(row, 1, cell(file_state_text(verdict.state)));
        files->setItem(row, 2, cell(verdict.reason));
    }
    files->resizeColumnsToContents();
    files->setVisible(!checked.files.empty());
    const int differ = int(checked.files.size()) - as_written;
    // The empty case comes first because no files also means no differences, and would read as all
    // files being as written. With 5 files of which 4 are as written, `differ` is 1 and the
    // message says 1 of 5.
    say(checked.files.empty() ? tr("Партия %1: файлов в журнале нет.").arg(ids.front())
        : differ == 0
            ? tr("Партия %1: все файлы как записаны (%2).").arg(ids.front()).arg(as_written)
            : tr("Партия %1: файлов с расхождением %2 из %3.")
                  .arg(ids.front())
                  .arg(differ)
                  .arg(checked.files.size()));
}

void journal_window::export_selected() {
    const std::vector<qint64> ids = selected_batches();
    if (ids.empty())
        return;
    const QString path = choose_csv_file();
    if (path.isEmpty())
        return;
    // The file appears only when it is complete; a failure leaves an earlier one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        say(tr("CSV не записан: %1: %2")
                .arg(QDir::toNativeSeparators(path), system_error_text(file.errorString())));
        return;
    }
    const QString failure = export_csv(*keeper, ids, file);
    if (!failure.isEmpty()) {
        // Gives up the partly written data, so the target path keeps what it had.
        file.cancelWriting();
        say(failure);
        return;
    }
    // The file takes its place only here, and that step can fail too, so success is reported after
    // it.
    if (!file.commit()) {
        say(tr("CSV не записан: %1: %2")
                .arg(QDir::toNativeSeparators(path), system_error_text(file.errorString())));
        return;
    }
    say(tr("Партий в CSV: %1, файл %2.").arg(ids.size()).arg(QDir::toNativeSeparators(path)));
}

void journal_window::mark_selected() {
    const std::vector<qint64> ids = selected_batches();
    if (ids.size() != 1)
        return;
    const std::optional<QString> reason = ask_reason(ids.front());
    if (!reason)
        return;
    // Blanks alone count as no reason. The batch is left unmarked and the operator is told, unlike
    // after a cancel, which says nothing.
    if (reason->trimmed().isEmpty()) {
        say(tr("Причина не указана: партия %1 не отмечена.").arg(ids.front()));
        return;
    }
    const QString failure =
        keeper->mark_not_uploaded(ids.front(), reason->trimmed(), os_user_name());
    if (!failure.isEmpty()) {
        say(failure);
        return;
    }
    // Shows the new status and keeps the batch selected.
    reload();
    say(tr("Партия %1 отмечена как не загруженная: её наклейки и номера СИ снова свободны.")
            .arg(ids.front()));
}

void add_journal_command(QMenu& menu, QWidget& window, std::function<QString()> location) {
    auto* action = new QAction(journal_window::tr("Журнал…"), &menu);
    action->setObjectName(QStringLiteral("action_journal"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    // Beside the journal's location when the menu has it, else before the last
    // separator (above "Выход").
    QAction* before = nullptr;
    // Neither loop breaks: the last separator wins, and the location command, if found, overrides
    // it. With neither, `before` stays null and the action goes to the end of the menu.
    for (QAction* existing : menu.actions())
        if (existing->isSeparator())
            before = existing;
    for (QAction* existing : menu.actions())
        if (existing->objectName() == QLatin1String("action_journal_location"))
            before = existing;
    menu.insertAction(before, action);
    // `window` is also the connection's context, so the connection ends with it and the captured
    // reference is not used afterwards. `location` is copied, since the action outlives this call.
    QObject::connect(action, &QAction::triggered, &window, [&window, location] {
        if (auto* open = window.findChild<journal_window*>()) {
            open->reload();
            open->raise();
            open->activateWindow();
            return;
        }
        // The location is asked for at each opening, so a changed one takes effect the next time
        // the window is opened.
        auto* shown = new journal_window(location ? location() : configured_journal(), &window);
        // Closing destroys the window, so `findChild` no longer finds it and the next use of the
        // command opens the journal afresh.
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->show();
    });
}
