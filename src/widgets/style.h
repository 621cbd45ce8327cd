#pragma once

#include <QString>

// Style texts shared by the whole program.
namespace veltora {

// The red mark of a missing or malformed field; an empty style sheet unmarks.
extern const QString style_line;

// The amber mark of a field whose value the registry would refuse; it never
// replaces the red mark, which says the form cannot be written at all.
extern const QString style_registry;

// Words that tell an amber mark's reason: dark, to read on any background.
extern const QString amber_words;
// Words of a red warning, as readable in their tooltip.
extern const QString red_words;

// An alert line in red (the form's own style) and in amber.
extern const QString alert_line_red;
extern const QString alert_line_amber;

// Application-wide style sheet: tool box sections, tab close buttons, the
// white means pages and header, and the calendar pop-ups.
extern const QString qss;

} // namespace veltora
