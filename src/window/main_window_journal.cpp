// The journal's wiring (journal_controls.h): the seam that asks for a new
// location.

#include "main_window.h"

#include "form_texts.h"
#include "journal_location.h"

#include <QDir>
#include <QInputDialog>

// Fills the seam that asks for a location with a text box, then builds the journal controls from
// the window's widgets and both location seams; the asking seam is set first, so it is already
// callable when handed over.
void main_window::make_journal_controls() {
    ask_journal_location = [this](const QString& current) {
        bool given = false;
        const QString text = QInputDialog::getText(
            this, form_text::tr(form_text::journal_location_title),
            form_text::tr(form_text::journal_location_label)
                .arg(QDir::toNativeSeparators(veltora::default_journal_path())),
            QLineEdit::Normal, current, &given);
        // Cancel gives a null text, while OK on an emptied box gives an empty but non-null one, so
        // the two answers stay distinguishable.
        return given ? (text.isNull() ? QStringLiteral("") : text) : QString();
    };
    journal.emplace(journal_controls::widgets{this, ui.pushButton_next_sticker, ui.lineEdit_12,
                                              ui.action_journal_location, ui.statusbar},
                    journal_location, ask_journal_location);
}
