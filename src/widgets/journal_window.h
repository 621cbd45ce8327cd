#pragma once

#include "ui_journal_window.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace veltora {
class journal;
}

// The journal of batches in a window: the batches newest first, a search for an
// instrument or sticker number that selects the batches holding it, and the
// commands on the selected batches (open the folder, check the files, export to
// CSV, mark not uploaded). Every rule is the core's (batch_facts.h,
// batch_verification.h, batch_export.h); this class only shows and asks.
class journal_window final : public QDialog {
    Q_OBJECT
public:
    // Opens the journal at `location` (journal_location::parse); when it cannot
    // be opened the window says which and why, and offers nothing else.
    explicit journal_window(const QString& location, QWidget* parent = nullptr);
    ~journal_window() override;

    // What blocks for the operator or leaves the program, replaceable by tests.
    std::function<bool(const QUrl& folder)> open_folder;
    std::function<QString()> choose_csv_file;                       // empty: cancelled
    std::function<std::optional<QString>(qint64 batch)> ask_reason; // nothing: cancelled

    // Reads the batches again, keeping the selected ones selected.
    void reload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit_folder_column();
    std::vector<qint64> selected_batches() const;
    void select_batches(const std::vector<qint64>& ids);
    void show_selection();
    void say(const QString& message);

    void search();
    void open_selected_folder();
    void verify_selected();
    void export_selected();
    void mark_selected();

    Ui::journal_window ui;
    std::unique_ptr<veltora::journal> keeper;
    int folder_width_wanted = 0; // the folder column's width for its whole texts
};

// Adds "Журнал…" (Ctrl+J) to `menu`, before its last separator: it opens the
// journal that `location` names (the settings' journal) in a window over
// `window`, or brings the one already open to the front.
void add_journal_command(QMenu& menu, QWidget& window, std::function<QString()> location = nullptr);
