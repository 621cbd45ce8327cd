#pragma once

// What one tab shows after a check, computed at once from the form, the tab's
// verdict and the registry's rules: each field's mark (red while it keeps the
// tab incomplete, amber while the registry would refuse its value and no red
// mark is there), the tooltip an amber mark puts in place of the field's own,
// and the tab's alert line, its colour and tooltip; on tab 2 also the date
// conflict's message, the sticker numbers' problem and the line of one sticker
// on many instruments. The window applies a view in one function.
//
// A tab's look has a history, and the view takes it as input, never from the
// screen: until the operator has left a tab only the field that changed has its
// mark decided, the other fields keep theirs, and the red marks and the line as
// they stand decide where amber may go.

#include "form_fields.h"
#include "page_fields.h"

#include <QString>

#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace veltora {

enum class field_mark { none, red, amber };
enum class alert_colour { red, amber };

// A place on the form that shows a mark: a row of the form's table, or a field
// of data tab `page` of a means strip.
struct mark_place {
    const field_row* row = nullptr;
    const page_field_row* page_row = nullptr;
    means_page kind = means_page::reference_material;
    int page = -1;

    // The place of a row of the form's table.
    static mark_place of(const field_row* row) {
        return {row, nullptr, means_page::reference_material, -1};
    }

    friend bool operator<(const mark_place& a, const mark_place& b) {
        return std::tie(a.row, a.page_row, a.kind, a.page) <
               std::tie(b.row, b.page_row, b.kind, b.page);
    }
    friend bool operator==(const mark_place& a, const mark_place& b) {
        return !(a < b) && !(b < a);
    }
};

// The places of a tab: its rows that show a widget, and on tab 3 the fields of
// every data tab of both strips.
std::vector<mark_place> places_of(const form_model& form, form_tab tab);

// What becomes of a field's tooltip.
enum class tip_change {
    keep,
    own,   // the field's own tooltip (its label and rule) again
    alert, // the registry's alert in its place
};

struct place_view {
    mark_place place;
    std::optional<field_mark> mark; // none: the mark stays as it is
    tip_change tip = tip_change::keep;
    QString alert;
};

struct alert_line_state {
    bool shown = false;
    alert_colour colour = alert_colour::red;
};

// How much of the tab a view decides.
enum class view_scope {
    whole_check,   // the marks of the verdict and the line, then the registry's layer
    registry_only, // the registry's layer over the marks and the line as they stand
};

struct tab_view_input {
    tab_view_input(const form_model& form, const tab_verdict& verdict)
        : form(form)
        , verdict(verdict) {}

    const form_model& form;
    const tab_verdict& verdict;
    view_scope scope = view_scope::whole_check;
    // Until the operator has left the tab only `sender`'s mark is decided; a
    // sender that is no place (a switch, a spin box) decides none.
    bool whole_tab = true;
    std::optional<mark_place> sender;
    // The places marked red, and the line, as the check starts.
    std::set<mark_place> red;
    alert_line_state line;
    // The words that follow the shared sticker's alert in the sticker's tooltip.
    QString shared_sticker_advice;
};

struct tab_view {
    form_tab tab = form_tab::instrument;
    std::vector<place_view> places;
    alert_line_state line;
    std::optional<QString> line_tip; // none: the line's tooltip stays
    // Tab 2; none: left as it is. A decided conflict or problem shows its
    // message while it has one.
    std::optional<std::optional<QString>> date_conflict;
    std::optional<std::optional<QString>> sticker_problem;
    std::optional<QString> shared_sticker; // empty: its line hidden

    // The view of `place`, when the view decides anything about it.
    const place_view* find(const mark_place& place) const;
};

tab_view view_of(const tab_view_input& input);

} // namespace veltora
