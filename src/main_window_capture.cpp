// Copying the form into the record: the core captures the whole form model, so
// texts are taken as typed and the fields of an alternative are chosen by its
// radio buttons, never by their enabled state. The stored dates travel in the
// model and come back unchanged.

#include "main_window.h"

veltora::form_model main_window::capture_form() {
    veltora::form_model form = current_form();
    record = veltora::capture(form);
    if (const auto counter = veltora::unconverted_counter(form))
        mark(widget_of(*counter));
    return form;
}

void main_window::update_data() {
    capture_form();
}
