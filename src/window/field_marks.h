#pragma once

// How a field and an alert line show what the checks found, as properties the
// window's style sheets match: a field's mark (red, amber for a value the
// registry would refuse, or none), an alert line's colour, and a field's own
// readable tooltip, which the registry's alert replaces while the value is
// refused. Only the showing is here; what is marked is the core's tab view.

#include "tab_view.h"

class QWidget;
class QString;

void set_mark(QWidget* field, veltora::field_mark mark);
void mark(QWidget* field);
void unmark(QWidget* field);
bool is_marked(const QWidget* field);
bool is_registry_marked(const QWidget* field);
// An alert line's colour is its "alert" property, matched by its own style sheet.
void set_alert_colour(QWidget* alert_line, veltora::alert_colour colour);
veltora::alert_colour alert_colour_of(const QWidget* alert_line);
// A field's own tooltip (its label and rule) is kept on the field: the
// registry's alert takes its place while the value is refused, and it comes back.
void give_readable_tip(QWidget* field, const QString& tip);
void show_readable_tip(QWidget* field);
