// Reading the form for the checks: the core reads the whole form model, so texts
// are taken as typed and the fields of an alternative are chosen by its radio
// buttons, never by their enabled state. The window keeps no record of its own:
// the batch job captures the record from the same model when a batch starts.

#include "main_window.h"

veltora::form_model main_window::capture_form() {
    veltora::form_model form = current_form();
    if (const auto counter = veltora::unconverted_counter(form))
        mark(widget_of(*counter));
    return form;
}
