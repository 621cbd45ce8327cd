/*
 * Keeps the result of the last batch on view in the status bar. show_batch fills the labels and
 * shows the widget, and form_edited hides it again. The two meet in own_edit: a click on carry_on
 * sets it, and the next form_edited uses it up instead of hiding the report.
 */
#include "batch_report.h"

#include "form_texts.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

QString files_created_text(int files) {
    return form_text::tr(veltora::plural(files, form_text::files_created_one,
                                         form_text::files_created_few,
                                         form_text::files_created_many))
        .arg(files);
}

batch_report::batch_report(QStatusBar* bar)
    : QWidget(bar)
    , open_url([](const QUrl& url) { return QDesktopServices::openUrl(url); })
    , summary_label(new QLabel(this))
    , open_folder(new QPushButton(form_text::tr(form_text::open_folder), this))
    , carry_on(new QPushButton(this)) {
    setObjectName(QStringLiteral("batch_report"));
    summary_label->setObjectName(QStringLiteral("batch_summary"));
    open_folder->setObjectName(QStringLiteral("open_folder"));
    carry_on->setObjectName(QStringLiteral("carry_on"));
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // A long folder must not widen the window: the line is cut, its tooltip whole.
    summary_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(summary_label, 1);
    row->addWidget(open_folder);
    row->addWidget(carry_on);
    // A permanent widget: the generation's own short messages do not hide it.
    bar->addPermanentWidget(this, 1);
    // Hidden explicitly, so that showing the window does not bring up an empty report.
    hide();
    connect(open_folder, &QPushButton::clicked, this,
            [this] { open_url(QUrl::fromLocalFile(folder)); });
    connect(carry_on, &QPushButton::clicked, this, [this] {
        // Set before the signal, because a directly connected receiver may edit the form and reach
        // form_edited before emit returns.
        own_edit = true;
        carry_on->hide();
        emit carry_on_asked(next_counter);
    });
}

void batch_report::show_batch(const veltora::batch_summary& summary, const QString& directory) {
    folder = directory;
    next_counter = summary.next_counter;
    const QString records =
        form_text::tr(veltora::plural(summary.records, form_text::records_one,
                                      form_text::records_few, form_text::records_many))
            .arg(summary.records);
    // One arg call fills all four places in a single pass, so a "%1" inside the directory name
    // stays as it is.
    const QString shown = form_text::tr(form_text::batch_summary)
                              .arg(files_created_text(summary.files), records,
                                   QDir::toNativeSeparators(directory), summary.last_number);
    summary_label->setText(shown);
    summary_label->setToolTip(shown);
    carry_on->setText(form_text::tr(form_text::carry_on).arg(next_counter));
    carry_on->setVisible(!next_counter.isEmpty());
    // A flag left over from the previous batch would make the first real edit after this one keep
    // the report.
    own_edit = false;
    show();
}

void batch_report::form_edited() {
    if (std::exchange(own_edit, false))
        return;
    hide();
}

QString batch_report::text() const {
    // isVisible is also false while the window itself is hidden, so the text is empty then too.
    return isVisible() ? summary_label->text() : QString();
}
