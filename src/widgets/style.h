#pragma once

#include <QString>

// Style texts shared by the whole program.
namespace veltora {

// The marks of the fields by their "mark" property: red for a missing or
// malformed field, amber for one whose value the registry would refuse (it
// never replaces the red mark, which says the form cannot be written at all).
extern const QString mark_sheet;

// Words that tell an amber mark's reason: dark, to read on any background.
extern const QString amber_words;
// Words of a red warning, as readable in their tooltip.
extern const QString red_words;

// An alert line in red (the form's own style), and in amber by its "alert" property.
extern const QString alert_line;

// Application-wide style sheet: tool box sections, tab close buttons, the
// white means pages and header, and the calendar pop-ups.
extern const QString qss;

} // namespace veltora
