#pragma once

#include "main_window.h"

#include <memory>

// Shows the splash screen and, only once it has closed, builds and shows the
// main window. The application object, its style and its style sheet must
// exist already.
std::unique_ptr<main_window> start_up();
