/*
 * Shows a check's verdict on a widget as a dynamic property that style sheets select by. The mark
 * and alert setters go through one helper, which restyles the widget when the value changes, and
 * the readers look at the same property, so the widget itself holds the state. The readable
 * tooltip is kept the same way, apart from the visible one, and can be put back later.
 */
#include "field_marks.h"

#include <QString>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char mark_property[] = "mark";
constexpr char alert_property[] = "alert";
constexpr char readable_tip_property[] = "readable_tip";

// These strings are compared by the style sheets and by the readers below, so both must change
// together.
const char* mark_name(veltora::field_mark mark) {
    switch (mark) {
    case veltora::field_mark::red:
        return "red";
    case veltora::field_mark::amber:
        return "amber";
    case veltora::field_mark::none:
        break;
    }
    return "";
}

// The style sheet matches the property only when the widget is polished again.
void set_property_shown(QWidget* widget, const char* property, const char* value) {
    // A property never set reads as an empty string, so unmarking an untouched field returns here
    // without a repolish.
    if (widget->property(property).toString() == QLatin1String(value))
        return;
    widget->setProperty(property, QString::fromLatin1(value));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

void set_mark(QWidget* field, veltora::field_mark mark) {
    set_property_shown(field, mark_property, mark_name(mark));
}

void mark(QWidget* field) {
    set_mark(field, veltora::field_mark::red);
}

void unmark(QWidget* field) {
    set_mark(field, veltora::field_mark::none);
}

bool is_marked(const QWidget* field) {
    return field->property(mark_property).toString() == QLatin1String("red");
}

bool is_registry_marked(const QWidget* field) {
    return field->property(mark_property).toString() == QLatin1String("amber");
}

void set_alert_colour(QWidget* alert_line, veltora::alert_colour colour) {
    set_property_shown(alert_line, alert_property,
                       colour == veltora::alert_colour::amber ? "amber" : "red");
}

veltora::alert_colour alert_colour_of(const QWidget* alert_line) {
    // Anything but "amber", including a line never coloured, counts as red.
    return alert_line->property(alert_property).toString() == QLatin1String("amber")
               ? veltora::alert_colour::amber
               : veltora::alert_colour::red;
}

void give_readable_tip(QWidget* field, const QString& tip) {
    field->setProperty(readable_tip_property, tip);
    field->setToolTip(tip);
}

void show_readable_tip(QWidget* field) {
    const QVariant tip = field->property(readable_tip_property);
    // A field never given a tip keeps its present tooltip.
    if (tip.isValid() && field->toolTip() != tip.toString())
        field->setToolTip(tip.toString());
}
