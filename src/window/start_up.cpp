#include "start_up.h"

#include "logo.h"

std::unique_ptr<main_window> start_up(const QString& template_path,
                                      std::function<QString()> journal) {
    // The splash runs and closes inside its constructor; nothing keeps it.
    Logo();
    auto window = std::make_unique<main_window>();
    window->journal_location = std::move(journal);
    window->show();
    if (!template_path.isEmpty())
        window->open_template_file(template_path);
    return window;
}
