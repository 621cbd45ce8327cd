#include "tab_painter.h"

#include "field_marks.h"
#include "form_binding.h"
#include "form_texts.h"
#include "means_strips.h"
#include "style.h"
#include "ui_xml_generator_front.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

tab_painter::widgets tab_painter::widgets::of(Ui_MainWindow& ui) {
    return {ui.tabWidget,
            ui.centralwidget,
            {ui.line, ui.line_2, ui.line_3, ui.line_4},
            ui.label_43,
            ui.label_24,
            ui.label_sticker_problem,
            ui.widget_sticker,
            ui.horizontalLayout_sticker,
            ui.lineEdit_12,
            ui.checkBox_sticker_run,
            ui.pushButton_next_sticker};
}

tab_painter::tab_painter(widgets tabs, const form_binding& form, const means_strips& means)
    : shown(tabs)
    , binding(form)
    , strips(means) {
    // The alert lines and the two messages under them wait hidden for a check.
    for (QWidget* const hidden : alert_widgets())
        hidden->hide();
    shown.sticker_problem->hide();
    make_shared_sticker_row();
    // The lines' red as the form gives it, amber by their property, with a
    // tooltip as readable as the line.
    for (QFrame* const line : shown.alert_lines) {
        line->setStyleSheet(veltora::alert_line);
        set_alert_colour(line, veltora::alert_colour::red);
    }
    shown.tabs->installEventFilter(this);
    shown.tabs->tabBar()->installEventFilter(this);
}

std::vector<QWidget*> tab_painter::alert_widgets() const {
    return {shown.alert_lines[0], shown.alert_lines[1], shown.alert_lines[2],
            shown.alert_lines[3], shown.date_conflict,  shown.means_problem};
}

bool tab_painter::eventFilter(QObject* watched, QEvent* event) {
    const bool tabs_moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (tabs_moved && (watched == shown.tabs || watched == shown.tabs->tabBar()))
        place_alert_lines();
    return QObject::eventFilter(watched, event);
}

// The alert lines were drawn for the designed font's tab widths; placing each
// from its tab's title keeps it over the right tab whatever font is installed.
void tab_painter::place_alert_lines() {
    const QTabBar* bar = shown.tabs->tabBar();
    for (int tab = 0; tab < 4; ++tab) {
        QFrame* const alert = shown.alert_lines[std::size_t(tab)];
        const QRect title = bar->tabRect(tab);
        const QPoint centre = bar->mapTo(shown.centre, title.center());
        const QPoint top = bar->mapTo(shown.centre, title.topLeft());
        // The 4 px mark is drawn mid-frame; this puts it just above the tab row.
        alert->move(centre.x() - alert->width() / 2, top.y() - alert->height() + 6);
    }
}

// Every place of the tab with the widget that shows it, the pages of tab 3
// walked once.
std::map<veltora::mark_place, QWidget*>
tab_painter::widgets_of_places(const veltora::form_model& form, veltora::form_tab tab) const {
    std::map<veltora::mark_place, QWidget*> widgets;
    for (const veltora::mark_place& place : veltora::places_of(form, tab))
        if (place.row)
            widgets.emplace(place, binding.widgets(*place.row).front());
    if (tab != veltora::form_tab::means)
        return widgets;
    for (const auto& [place, widget] : strips.places())
        widgets.emplace(place, widget);
    return widgets;
}

void tab_painter::show_tab(veltora::form_tab tab, const veltora::form_model& form,
                           const veltora::tab_verdict& verdict, veltora::view_scope scope,
                           bool whole_tab, QObject* sender) {
    const std::map<veltora::mark_place, QWidget*> widgets = widgets_of_places(form, tab);
    veltora::tab_view_input input{form, verdict};
    input.scope = scope;
    input.whole_tab = whole_tab;
    auto* const source = qobject_cast<QWidget*>(sender);
    bool source_placed = false;
    for (const auto& [place, widget] : widgets) {
        if (is_marked(widget))
            input.red.insert(place);
        if (widget == source) {
            input.sender = place;
            source_placed = true;
        }
    }
    QFrame* const line = shown.alert_lines[std::size_t(tab)];
    input.line = {!line->isHidden(), alert_colour_of(line)};
    input.shared_sticker_advice = form_text::tr(form_text::shared_sticker_advice);
    if (!input.whole_tab && scope == veltora::view_scope::whole_check && source && !source_placed)
        unmark(source);
    show_tab_view(veltora::view_of(input), widgets);
}

// The one place that paints a tab's view: marks, tooltips, the alert line and
// tab 2's messages.
void tab_painter::show_tab_view(const veltora::tab_view& view,
                                const std::map<veltora::mark_place, QWidget*>& widgets) {
    for (const veltora::place_view& place : view.places) {
        const auto found = widgets.find(place.place);
        if (found == widgets.end())
            continue;
        QWidget* const field = found->second;
        const bool was_amber = is_registry_marked(field);
        if (place.mark)
            set_mark(field, *place.mark);
        if (place.tip == veltora::tip_change::alert) {
            field->setToolTip(place.alert);
        } else if (place.tip == veltora::tip_change::own) {
            // An amber mark's alert goes with it, also from a field without words of its own.
            if (was_amber && !is_registry_marked(field))
                field->setToolTip(QString());
            show_readable_tip(field);
        }
    }
    QFrame* const line = shown.alert_lines[std::size_t(view.tab)];
    set_alert_colour(line, view.line.colour);
    line->setVisible(view.line.shown);
    if (view.line_tip)
        line->setToolTip(*view.line_tip);
    if (view.date_conflict) {
        if (*view.date_conflict)
            shown.date_conflict->setText(**view.date_conflict);
        shown.date_conflict->setVisible(view.date_conflict->has_value());
    }
    if (view.sticker_problem) {
        if (*view.sticker_problem)
            shown.sticker_problem->setText(**view.sticker_problem);
        shown.sticker_problem->setVisible(view.sticker_problem->has_value());
    }
    if (view.shared_sticker) {
        shared_sticker_row->setVisible(!view.shared_sticker->isEmpty());
        if (!view.shared_sticker->isEmpty())
            shared_sticker_label->setText(*view.shared_sticker);
    }
}

void tab_painter::clear_registry_line(veltora::form_tab tab) {
    QFrame* const alert_line = shown.alert_lines[std::size_t(tab)];
    if (alert_colour_of(alert_line) != veltora::alert_colour::amber)
        return;
    set_alert_colour(alert_line, veltora::alert_colour::red);
    alert_line->setToolTip(QString());
    alert_line->hide();
}

void tab_painter::clear() {
    for (QWidget* const widget : binding.all_widgets())
        if (is_marked(widget) || is_registry_marked(widget)) {
            unmark(widget);
            show_readable_tip(widget);
        }
    for (const auto tab : {veltora::form_tab::instrument, veltora::form_tab::verification,
                           veltora::form_tab::means, veltora::form_tab::conditions})
        clear_registry_line(tab);
    for (QWidget* const line : alert_widgets())
        line->hide();
}

// In the place of the run's own problem line, which shows only in a run, when
// this one never does; the button types nothing and only ticks "по порядку".
void tab_painter::make_shared_sticker_row() {
    QLabel* const problem = shown.sticker_problem;
    shared_sticker_row = new QWidget(problem->parentWidget());
    shared_sticker_row->setObjectName(QStringLiteral("shared_sticker_row"));
    shared_sticker_label = new QLabel(shared_sticker_row);
    shared_sticker_label->setObjectName(QStringLiteral("shared_sticker_label"));
    shared_sticker_label->setWordWrap(true);
    shared_sticker_label->setFont(problem->font());
    shared_sticker_label->setStyleSheet(veltora::amber_words);
    auto* const button = new QToolButton(shared_sticker_row);
    button->setObjectName(QStringLiteral("shared_sticker_button"));
    button->setText(form_text::tr(form_text::shared_sticker_run));
    button->setToolTip(form_text::tr(form_text::shared_sticker_run_tip));
    button->setFont(problem->font());
    button->setCursor(Qt::PointingHandCursor);
    auto* const row = new QHBoxLayout(shared_sticker_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(shared_sticker_label, 1);
    row->addWidget(button);
    QCheckBox* const run = shown.sticker_run;
    connect(button, &QToolButton::clicked, run, [run] { run->setChecked(true); });
    auto* const grid = qobject_cast<QGridLayout*>(problem->parentWidget()->layout());
    int row_at = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(problem), &row_at, &column, &rows, &columns);
    grid->addWidget(shared_sticker_row, row_at, column, rows, columns);
    shared_sticker_row->hide();
}

// Part of tab 2's check. A run the core refuses (not from 11 digits, or past
// 99999999999) is marked at once by the tab's view, its reason under the field.
void tab_painter::show_sticker_numbers(const veltora::form_model& form) {
    const bool from_list = form.numbers.stickers == veltora::sticker_mode::from_list;
    shown.sticker_run->setEnabled(form.fit && !from_list);
    if (form.fit)
        shown.sticker->setEnabled(!from_list);
    // "Следующая" types into the sticker field, only while it takes a number.
    shown.next_sticker->setEnabled(form.fit && !from_list);
    shown.sticker->setPlaceholderText(from_list ? form_text::tr(form_text::stickers_from_list)
                                                : QString());
    show_sticker_mode(form);
}

// The field's own number and the "по порядку" tick are not in use while the
// stickers come from the list: greyed, they would still read as the mode in
// use. In their place the row names the list's first and last sticker.
void tab_painter::show_sticker_mode(const veltora::form_model& form) {
    const bool from_list = form.numbers.stickers == veltora::sticker_mode::from_list &&
                           form.numbers.list && form.numbers.list->has_stickers() &&
                           form.numbers.list->size() > 0;
    if (!stickers_listed) {
        stickers_listed = new QLabel(shown.sticker_row);
        stickers_listed->setObjectName(QStringLiteral("stickers_listed"));
        stickers_listed->setFont(shown.sticker->font());
        stickers_listed->setMinimumHeight(shown.sticker->minimumHeight());
        shown.sticker_layout->insertWidget(0, stickers_listed, 1);
    }
    if (from_list)
        stickers_listed->setText(
            form_text::tr(form_text::stickers_listed)
                .arg(form.numbers.list->stickers.at(0), form.numbers.list->stickers.last()));
    stickers_listed->setVisible(from_list);
    shown.sticker->setVisible(!from_list);
    shown.sticker_run->setVisible(!from_list);
}
