#pragma once

#include "main_window.h"

#include <memory>

// Shows the splash screen and, only once it has closed, builds and shows the
// main window. The application object, its style and its style sheet must
// exist already. A template named on the command line is opened once the window
// is shown, as the menu would open it.
std::unique_ptr<main_window> start_up(const QString& template_path = QString());
