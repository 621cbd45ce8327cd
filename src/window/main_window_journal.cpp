// The journal's wiring (journal_controls.h): the seam that asks for a new
// location, and a batch the journal stopped before its first file.

#include "main_window.h"

#include "form_texts.h"
#include "journal_location.h"

#include <QDir>
#include <QInputDialog>

// The machine is in Asking again, nothing written: repeats the operator agrees
// to are written again, recorded as repeats; any other refusal is told.
void main_window::batch_stopped_by_journal() {
    const std::optional<batch_request> batch = std::exchange(journaled_request, std::nullopt);
    QString failure;
    if (batch && !generation.closing() && journal->repeats_agreed(failure)) {
        start_writing(*batch, true);
        return;
    }
    generation.stop(failure);
}

QString main_window::journal_gap() const {
    return journal->gap();
}

void main_window::report_journal_gap() {
    journal->report_gap();
}

void main_window::show_next_sticker() {
    journal->show_next_sticker();
}

void main_window::make_journal_controls() {
    ask_journal_location = [this](const QString& current) {
        bool given = false;
        const QString text = QInputDialog::getText(
            this, form_text::tr(form_text::journal_location_title),
            form_text::tr(form_text::journal_location_label)
                .arg(QDir::toNativeSeparators(veltora::default_journal_path())),
            QLineEdit::Normal, current, &given);
        return given ? (text.isNull() ? QStringLiteral("") : text) : QString();
    };
    journal.emplace(journal_controls::widgets{this, ui.pushButton_next_sticker, ui.lineEdit_12,
                                              ui.action_journal_location, ui.statusbar},
                    journal_location, ask_journal_location);
}

main_window::~main_window() {
    // Hidden while every member still lives: a date field that holds the focus
    // checks its text as the focus leaves it, which after this body would write
    // to the window's stored dates already destroyed.
    hide();
}
