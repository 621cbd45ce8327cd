#include "means_strips.h"

#include "field_marks.h"
#include "form_texts.h"
#include "readable_tips.h"
#include "tab_pages.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>

namespace {

using veltora::field_state;
using veltora::form_field;
using veltora::tab_verdict;

constexpr int reference_materials_section = 2;
constexpr int measuring_instruments_section = 4;
// The section shown when a strip empties, and before one is opened.
constexpr int first_section = 0;

// Every tab of a means strip but the last, which is the add tab.
template <typename Page> std::vector<Page*> data_tabs(const QTabWidget* strip) {
    std::vector<Page*> pages;
    for (int index = 0; index + 1 < strip->count(); ++index)
        if (auto* page = qobject_cast<Page*>(strip->widget(index)))
            pages.push_back(page);
    return pages;
}

// The data tabs as the form model holds them, in tab order.
template <typename Page>
std::vector<typename Page::value_type> page_values(const QTabWidget* strip) {
    std::vector<typename Page::value_type> values;
    for (const Page* page : data_tabs<Page>(strip))
        values.push_back(page->value());
    return values;
}

template <typename Page>
std::vector<means_page_field> fields_of_page(const std::vector<Page*>& pages, int page) {
    if (page < 0 || std::size_t(page) >= pages.size())
        return {};
    return pages[std::size_t(page)]->fields();
}

void set_add_button_enabled(const QTabWidget* strip, bool enabled) {
    if (QToolButton* const add_button = means_strip::add_button_of(strip))
        add_button->setEnabled(enabled);
}

} // namespace

means_strips::means_strips(widgets strips)
    : shown(strips) {
    // The form carries one sample page per means strip; the strips start empty.
    delete shown.reference_materials->widget(0);
    delete shown.measuring_instruments->widget(0);
    strip_SO.emplace(shown.sections, reference_materials_section, shown.reference_materials,
                     means_strip::texts{form_text::tr(form_text::reference_materials_section),
                                        form_text::tr(form_text::reference_materials_section_open),
                                        form_text::tr(form_text::add_reference_material),
                                        QStringLiteral("nb_SO"),
                                        form_text::tr(form_text::reference_material_tab)});
    strip_SI.emplace(
        shown.sections, measuring_instruments_section, shown.measuring_instruments,
        means_strip::texts{form_text::tr(form_text::measuring_instruments_section),
                           form_text::tr(form_text::measuring_instruments_section_open),
                           form_text::tr(form_text::add_measuring_instrument),
                           QStringLiteral("nb_SI"),
                           form_text::tr(form_text::measuring_instrument_tab)});
    connect(shown.sections, &QToolBox::currentChanged, this, &means_strips::open_strips);
    // A closed page takes its fields with it without a change notification; the
    // window forgets what it read of them before the close's check reads again.
    for (means_strip* const strip : {&*strip_SO, &*strip_SI}) {
        QTabWidget* const tabs =
            strip == &*strip_SO ? shown.reference_materials : shown.measuring_instruments;
        connect(tabs, &QTabWidget::tabCloseRequested, this, [this, strip](int index) {
            emit closing();
            close_page(*strip, index);
        });
    }
}

std::vector<TabPage_SO*> means_strips::reference_material_pages() const {
    return data_tabs<TabPage_SO>(shown.reference_materials);
}

std::vector<TabPage_SI*> means_strips::measuring_instrument_pages() const {
    return data_tabs<TabPage_SI>(shown.measuring_instruments);
}

void means_strips::read(veltora::form_model& form) const {
    form.reference_materials = page_values<TabPage_SO>(shown.reference_materials);
    form.measuring_instruments = page_values<TabPage_SI>(shown.measuring_instruments);
}

std::vector<std::pair<veltora::mark_place, QWidget*>> means_strips::places() const {
    std::vector<std::pair<veltora::mark_place, QWidget*>> widgets;
    const auto add_pages = [&](veltora::means_page kind, const auto& pages) {
        for (std::size_t page = 0; page < pages.size(); ++page)
            for (const means_page_field& field : pages[page]->fields())
                widgets.emplace_back(veltora::mark_place{nullptr, field.row, kind, int(page)},
                                     field.widget);
    };
    add_pages(veltora::means_page::reference_material, reference_material_pages());
    add_pages(veltora::means_page::measuring_instrument, measuring_instrument_pages());
    return widgets;
}

// Only the first opening of an empty strip's section does anything.
void means_strips::open_strips() {
    const auto open = [this](means_strip& strip, auto add) {
        if (!strip.section_is_open() || !strip.is_empty())
            return;
        shown.method->setEnabled(false);
        connect(strip.open(), &QToolButton::clicked, this, add);
        add();
    };
    open(*strip_SO, [this] { add_page<TabPage_SO>(*strip_SO); });
    open(*strip_SI, [this] { add_page<TabPage_SI>(*strip_SI); });
}

// A page the operator adds: empty, current, and the gate closed at once. It is
// marked only by the next check, and the add button waits for a check that
// finds every tab filled.
template <typename Page> void means_strips::add_page(means_strip& strip) {
    auto* const page = new Page(shown.page_parent);
    strip.add_button()->setEnabled(false);
    strip.insert(page);
    emit page_added(page, true);
    wire_page(page->fields());
}

// A page's fields get their tooltips and report their edits: a judged text to
// the tab-3 check, an optional one to the registry's rules, which still limit
// it. The year box is read at generation and judged by nothing.
void means_strips::wire_page(const std::vector<means_page_field>& fields) {
    give_page_tips(fields);
    for (const means_page_field& field : fields) {
        auto* const edit = qobject_cast<QLineEdit*>(field.widget);
        if (!edit)
            continue;
        const bool judged = field.row->judged.has_value();
        connect(edit, &QLineEdit::textChanged, this,
                [this, edit, judged] { emit field_edited(edit, judged); });
    }
}

// One check after the close, emptied strip or not: each check walks every page.
void means_strips::close_page(means_strip& strip, int index) {
    if (strip.close(index))
        strip_emptied();
    emit closed(&strip == &*strip_SO ? shown.reference_materials : shown.measuring_instruments);
}

void means_strips::strip_emptied() {
    shown.sections->setCurrentIndex(first_section);
    shown.problem->setText(form_text::tr(form_text::fill_at_least_one));
    shown.method->setEnabled(true);
}

// Every page closed as its close button closes it, but without the check that
// follows each close: the caller checks tab 3 once.
void means_strips::empty_strip(means_strip& strip) {
    if (strip.is_empty())
        return;
    while (!strip.close(0)) {
    }
    strip_emptied();
}

// A strip with pages is opened by its section, which gives it its first page;
// every later page is filled before it is added.
void means_strips::rebuild(const veltora::form_model& form) {
    // A shown tab bar lays out all its tabs for each new one, and while updates
    // are on every change of the current page walks all pages: the pages are
    // added with the strip's section closed and updates off.
    shown.sections->setUpdatesEnabled(false);
    empty_strip(*strip_SO);
    empty_strip(*strip_SI);

    show_pages<TabPage_SO>(*strip_SO, form.reference_materials);
    show_pages<TabPage_SI>(*strip_SI, form.measuring_instruments);
    shown.sections->setUpdatesEnabled(true);
}

// A strip's first page comes from opening its section; it is filled as typed.
// Every later page is built and filled before it goes in, and goes in without
// a check, a current-tab change or a title of its own: each check walks every
// page, and the tab bar measures every title for each tab it gains, so either
// per page would grow with the square of the pages.
template <typename Page>
void means_strips::show_pages(means_strip& strip,
                              const std::vector<typename Page::value_type>& values) {
    if (values.empty())
        return;
    shown.sections->setCurrentIndex(first_section);
    strip.show_section();
    qobject_cast<Page*>(strip.last_page())->set_value(values.front());
    shown.sections->setCurrentIndex(first_section);
    if (values.size() == 1)
        return;
    strip.add_button()->setEnabled(false);
    for (std::size_t index = 1; index < values.size(); ++index) {
        auto* const page = new Page(shown.page_parent);
        page->set_value(values[index]);
        strip.append(page);
        emit page_added(page, false);
        wire_page(page->fields());
    }
    strip.end_appending();
}

// --- Tab 3's verdict --------------------------------------------------------

// A field of a means page shows on the page's fields whose rows name it.
std::vector<QWidget*> means_strips::widgets_of(const field_state& state) const {
    const auto kind = veltora::page_of(state.field);
    if (!kind)
        return {};
    const std::vector<means_page_field> fields =
        *kind == veltora::means_page::reference_material
            ? fields_of_page(reference_material_pages(), state.page)
            : fields_of_page(measuring_instrument_pages(), state.page);
    std::vector<QWidget*> widgets;
    for (const means_page_field& field : fields)
        if (field.row->judged == state.field)
            widgets.push_back(field.widget);
    return widgets;
}

// A field of tab 3 is marked exactly while it keeps its page incomplete.
void means_strips::show_mark(const field_state& state) {
    for (QWidget* const field : widgets_of(state))
        set_mark(field, state.problem ? veltora::field_mark::red : veltora::field_mark::none);
}

void means_strips::show_verdict(const veltora::form_model& form, const tab_verdict& verdict) {
    const field_state* const means = verdict.find(form_field::means);
    if (!means) { // a method without means is chosen
        shown.problem_line->hide();
        shown.problem->hide();
        return;
    }

    const bool entered = !means->problem;
    shown.method->setEnabled(!entered);
    shown.problem_line->setVisible(!entered);
    shown.problem->setVisible(!entered);
    // A message left by a tab that is gone must not stand for "nothing entered".
    if (!entered)
        shown.problem->setText(form_text::tr(form_text::fill_at_least_one));

    show_reference_materials(verdict);
    show_measuring_instruments(form, verdict);

    // A strip whose tab was accepted after another strip's failing one hid the
    // line; the first failing tab's message stands while any tab fails.
    if (!verdict.complete()) {
        shown.problem_line->show();
        shown.problem->show();
    }
}

void means_strips::show_problem(const QString& message) {
    shown.problem->setText(message);
    shown.problem->show();
    shown.problem_line->show();
}

// A failing tab of a means strip: reported, titled, and the add button held
// back until the tab is filled.
void means_strips::report_tab(QTabWidget* strip, int index, const char* title,
                              const char* message) {
    set_add_button_enabled(strip, false);
    show_problem(form_text::tr(message));
    strip->setTabText(index, form_text::tr(title));
}

// A filled tab of a means strip: plain title, the add button free again.
void means_strips::accept_tab(QTabWidget* strip, int index, const char* title) {
    strip->setTabText(index, form_text::tr(title));
    set_add_button_enabled(strip, true);
    shown.problem_line->hide();
    shown.problem->hide();
}

// Visits the reference-material tabs up to the first one without a type.
void means_strips::show_reference_materials(const tab_verdict& verdict) {
    const std::vector<TabPage_SO*> pages = reference_material_pages();
    for (const field_state& type : verdict.fields) {
        if (type.field != form_field::reference_material_type)
            continue;
        const int index = shown.reference_materials->indexOf(pages[std::size_t(type.page)]);
        show_mark(type);
        if (type.problem) {
            report_tab(shown.reference_materials, index,
                       form_text::reference_material_tab_incomplete,
                       form_text::check_reference_materials);
            return;
        }
        accept_tab(shown.reference_materials, index, form_text::reference_material_tab);
    }
}

// Visits the measuring-instrument tabs up to the first incomplete one; of a
// serial number and a designation, the one written disables the other.
void means_strips::show_measuring_instruments(const veltora::form_model& form,
                                              const tab_verdict& verdict) {
    const std::vector<TabPage_SI*> pages = measuring_instrument_pages();
    QTabWidget* const strip = shown.measuring_instruments;
    for (const field_state& type : verdict.fields) {
        if (type.field != form_field::measuring_instrument_type)
            continue;
        TabPage_SI* const page = pages[std::size_t(type.page)];
        const int index = strip->indexOf(page);
        if (type.problem) {
            show_mark(type);
            report_tab(strip, index, form_text::measuring_instrument_tab_incomplete,
                       form_text::check_measuring_instruments);
            return;
        }
        // A tab with its type is accepted before its number is looked at, so
        // both number fields lose their marks here.
        const field_state& number =
            *verdict.find(form_field::measuring_instrument_number, type.page);
        for (QWidget* const field : widgets_of(number))
            unmark(field);
        show_mark(type);
        accept_tab(strip, index, form_text::measuring_instrument_tab);

        if (number.problem) {
            for (QWidget* const field : widgets_of(number))
                field->setEnabled(true);
            show_mark(number);
            report_tab(strip, index, form_text::measuring_instrument_tab_incomplete,
                       form_text::serial_or_designation);
            return;
        }
        const bool serial =
            veltora::chosen_number(form.measuring_instruments[std::size_t(type.page)]) ==
            veltora::instrument_number::serial_number;
        (serial ? page->lineEditInventory : page->lineEditZavNumber)->setEnabled(false);
    }
}
