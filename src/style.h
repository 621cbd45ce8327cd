#pragma once

#include <QString>

// Style texts shared by the whole program.
namespace veltora {

// The red mark of a missing or malformed field; an empty style sheet unmarks.
extern const QString style_line;

// Application-wide style sheet: tool box sections, tab close buttons, the
// white means pages and header, and the calendar pop-ups.
extern const QString qss;

} // namespace veltora
