#pragma once

// Readable fields: every field the operator types or picks a value in carries
// its label and rule as its own tooltip (field_marks.h keeps it). The label is
// the field table's, the rule the registry table's; only the hints no table
// holds (how a value is written, what a count means) are given by the window.

#include <map>
#include <vector>

class QWidget;
class form_binding;
struct means_page_field;

// The form's fields, whichever choice makes them count; switches and boxes
// show their own words. `hints` are the window's words for some fields.
void give_form_tips(const form_binding& binding,
                    const std::map<const QWidget*, const char*>& hints);
// A means page's fields, given as each page is added: a template of hundreds of
// pages adds them one by one. A year box says its range.
void give_page_tips(const std::vector<means_page_field>& fields);
