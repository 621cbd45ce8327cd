#include "start_up.h"

#include "logo.h"

std::unique_ptr<main_window> start_up() {
    // The splash runs and closes inside its constructor; nothing keeps it.
    Logo();
    auto window = std::make_unique<main_window>();
    window->show();
    return window;
}
