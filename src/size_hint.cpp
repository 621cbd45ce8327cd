/*
 * Fills two labels in the form's header from figures the caller has worked out: the largest file's
 * size, and a red warning once it passes the limit. Each `show` call settles both labels, so calls
 * may repeat in any order.
 */
#include "size_hint.h"

#include "batch_size.h"
#include "form_texts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>

namespace {

// Digits grouped in threes, as a Russian reader writes a byte count.
QString grouped(qint64 number) {
    return QLocale(QLocale::Russian, QLocale::Russia).toString(number);
}

} // namespace

size_hint::size_hint(QGridLayout* header)
    : size_label(new QLabel)
    , warning_label(new QLabel) {
    size_label->setObjectName(QStringLiteral("size_label"));
    warning_label->setObjectName(QStringLiteral("warning_label"));
    // The same small type as the limits under the two spin boxes beside it.
    QFont font = size_label->font();
    font.setFamily(QStringLiteral("Segoe UI"));
    font.setPointSize(8);
    size_label->setFont(font);
    font.setBold(true);
    warning_label->setFont(font);
    warning_label->setStyleSheet(QStringLiteral("color: #d00000;"));
    warning_label->setWordWrap(true);
    header->addWidget(size_label, 2, 2);
    header->addWidget(warning_label, 3, 0, 1, 3);
    hide();
}

void size_hint::show(qint64 largest_file, int fitting) {
    size_label->setText(form_text::tr(form_text::largest_file).arg(grouped(largest_file)));
    size_label->show();
    // A file of exactly the limit raises no warning. The warning of an earlier call is hidden
    // here, or it would outlast its cause.
    if (largest_file <= veltora::registry_file_limit) {
        warning_label->hide();
        return;
    }
    const QString limit = grouped(veltora::registry_file_limit);
    // With `fitting` at 0 no record count can be advised, so the text names the limit alone.
    warning_label->setText(fitting > 0
                               ? form_text::tr(form_text::file_over_limit).arg(limit).arg(fitting)
                               : form_text::tr(form_text::record_over_limit).arg(limit));
    warning_label->show();
}

void size_hint::hide() {
    size_label->hide();
    warning_label->hide();
}
