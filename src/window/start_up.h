#pragma once

#include "main_window.h"

#include <functional>
#include <memory>

// Shows the splash screen and, only once it has closed, builds and shows the
// main window. The application object, its style and its style sheet must
// exist already. A template named on the command line is opened once the window
// is shown, as the menu would open it. `journal` names the journal the window's
// batches are recorded in (main_window::journal_location); empty: none.
std::unique_ptr<main_window> start_up(const QString& template_path = QString(),
                                      std::function<QString()> journal = {});
