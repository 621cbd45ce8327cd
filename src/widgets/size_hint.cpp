#include "size_hint.h"

#include "batch_size.h"
#include "batch_summary.h"
#include "size_hint_texts.h"
#include "style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QToolButton>

namespace {

// Digits grouped in threes, as a Russian reader writes a byte count.
QString grouped(qint64 number) {
    return QLocale(QLocale::Russian, QLocale::Russia).toString(number);
}

// A label that never asks for more width than it gets: what does not fit ends
// in an ellipsis, and the tooltip keeps the whole text.
class elided_label final : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

} // namespace

size_hint::size_hint(QGridLayout* header)
    : size_label(new QLabel)
    , warning_row(new QWidget)
    , warning_label(new elided_label(warning_row))
    , fix_button(new QToolButton(warning_row))
    , captions{header->itemAtPosition(2, 0)->widget(), header->itemAtPosition(2, 1)->widget()} {
    size_label->setObjectName(QStringLiteral("size_label"));
    warning_label->setObjectName(QStringLiteral("warning_label"));
    fix_button->setObjectName(QStringLiteral("fix_button"));
    // The same small type as the limits under the two spin boxes beside it.
    QFont font = size_label->font();
    font.setFamily(QStringLiteral("Segoe UI"));
    font.setPointSize(8);
    size_label->setFont(font);
    font.setBold(true);
    warning_label->setFont(font);
    warning_label->setStyleSheet(veltora::red_words);
    // The button in the window's own type, to be read and hit at a glance.
    fix_button->setAutoRaise(true);
    fix_button->setCursor(Qt::PointingHandCursor);
    fix_button->setFixedHeight(fix_button->fontMetrics().height());
    // Read as an action next to the red words, not as one more caption.
    // In the window's own type yet no taller than its text, so that the row keeps
    // the height of the captions it covers and the window its least height.
    fix_button->setStyleSheet(
        QStringLiteral("QToolButton { color: #0050a0; border: none; padding: 0px; }"
                       "QToolButton:hover { text-decoration: underline; }"));
    auto* const row = new QHBoxLayout(warning_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(warning_label);
    row->addWidget(fix_button);
    row->addStretch(1);
    header->addWidget(size_label, 2, 2);
    header->addWidget(warning_row, 2, 0, 1, 2);
    // The row keeps the room of whatever it may show, shown or not: the line
    // comes and goes as the operator types, and the tabs below must stay put
    // under the pointer.
    for (QWidget* const keeps_room :
         {static_cast<QWidget*>(size_label), warning_row, captions[0], captions[1]}) {
        QSizePolicy policy = keeps_room->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        keeps_room->setSizePolicy(policy);
    }
    // Measured with words in them, as they will be shown: an empty button is only
    // as tall as an icon.
    warning_label->setText(size_text::tr(size_text::file_over_limit_short));
    fix_button->setText(size_text::tr(size_text::set_fitting).arg(0));
    hide();
}

void size_hint::show(qint64 largest_file, int fitting) {
    size_label->setText(
        size_text::tr(veltora::plural(largest_file, size_text::largest_file_one,
                                      size_text::largest_file_few, size_text::largest_file))
            .arg(grouped(largest_file)));
    size_label->show();
    if (largest_file <= veltora::registry_file_limit) {
        show_warning(false);
        return;
    }
    const QString limit = grouped(veltora::registry_file_limit);
    fitting_now = fitting;
    warning_label->setText(size_text::tr(fitting > 0 ? size_text::file_over_limit_short
                                                     : size_text::record_over_limit_short));
    warning_label->setToolTip(
        fitting > 0 ? size_text::tr(size_text::file_over_limit).arg(limit).arg(fitting)
                    : size_text::tr(size_text::record_over_limit).arg(limit));
    fix_button->setText(size_text::tr(size_text::set_fitting).arg(fitting));
    fix_button->setToolTip(warning_label->toolTip());
    fix_button->setVisible(fitting > 0);
    show_warning(true);
}

void size_hint::hide() {
    size_label->hide();
    show_warning(false);
}

void size_hint::show_warning(bool shown) {
    if (!shown)
        fitting_now = 0;
    warning_row->setVisible(shown);
    for (QWidget* caption : captions)
        caption->setVisible(!shown);
}
