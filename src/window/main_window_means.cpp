// The means strips of tab 3: opening a strip's section gives it its first data
// tab, the add button adds one more, a close button removes one. The strip
// class does the tab work; the window keeps the form's state in step.

#include "main_window.h"

#include "form_texts.h"
#include "tab_pages.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

constexpr int reference_materials_section = 2;
constexpr int measuring_instruments_section = 4;
// The section shown when a strip empties, and before one is opened.
constexpr int first_section = 0;

} // namespace

void main_window::make_means_strips() {
    strip_SO.emplace(ui.toolBox, reference_materials_section, ui.tabWidget_2,
                     means_strip::texts{form_text::tr(form_text::reference_materials_section),
                                        form_text::tr(form_text::reference_materials_section_open),
                                        form_text::tr(form_text::add_reference_material),
                                        QStringLiteral("nb_SO"),
                                        form_text::tr(form_text::reference_material_tab)});
    strip_SI.emplace(
        ui.toolBox, measuring_instruments_section, ui.tabWidget_3,
        means_strip::texts{form_text::tr(form_text::measuring_instruments_section),
                           form_text::tr(form_text::measuring_instruments_section_open),
                           form_text::tr(form_text::add_measuring_instrument),
                           QStringLiteral("nb_SI"),
                           form_text::tr(form_text::measuring_instrument_tab)});
    connect(ui.toolBox, &QToolBox::currentChanged, this, &main_window::create_first_tabs);
    // A closed page takes its fields with it without a change notification; the
    // round is forgotten before the close's check reads the next one.
    for (QTabWidget* strip : {ui.tabWidget_2, ui.tabWidget_3})
        connect(strip, &QTabWidget::tabCloseRequested, this, [this] {
            forget_round();
            size_hint_pass.start();
        });
    connect(ui.tabWidget_2, &QTabWidget::tabCloseRequested, this, &main_window::closeTab_SO);
    connect(ui.tabWidget_3, &QTabWidget::tabCloseRequested, this, &main_window::closeTab_SI);
}

void main_window::create_first_tabs() {
    open_strip(*strip_SO, &main_window::add_tab_SO);
    open_strip(*strip_SI, &main_window::add_tab_SI);
}

// Only the first opening of an empty strip's section does anything.
void main_window::open_strip(means_strip& strip, void (main_window::*add_tab)()) {
    if (!strip.section_is_open() || !strip.is_empty())
        return;
    ui.comboBox->setEnabled(false);
    connect(strip.open(), &QToolButton::clicked, this, add_tab);
    (this->*add_tab)();
}

void main_window::add_tab_SO() {
    add_means_page<TabPage_SO>(*strip_SO);
}

void main_window::add_tab_SI() {
    add_means_page<TabPage_SI>(*strip_SI);
}

// A page the operator adds: empty, current, and the gate closed at once.
template <typename Page> void main_window::add_means_page(means_strip& strip) {
    auto* const page = new Page(this);
    add_means_tab(strip, page);
    wire_means_page(page->fields());
}

// A page's fields get their tooltips and run the checks that judge them.
void main_window::wire_means_page(const std::vector<means_page_field>& fields) {
    give_page_tooltips(fields);
    connect_page_fields(fields);
}

// A judged text runs the tab-3 check; an optional one only the registry's
// rules, which still limit it. The year box is read at generation and judged by
// nothing, so it runs no check.
void main_window::connect_page_fields(const std::vector<means_page_field>& fields) {
    for (const means_page_field& field : fields) {
        auto* const edit = qobject_cast<QLineEdit*>(field.widget);
        if (!edit)
            continue;
        if (field.row->judged)
            connect(edit, &QLineEdit::textChanged, this, &main_window::check_tab_3);
        else
            connect(edit, &QLineEdit::textChanged, this,
                    [this] { refresh_registry_rules(*read_round(), veltora::form_tab::means); });
    }
}

// The new tab is empty, so the gate closes at once; it is marked only by the
// next check, and the add button waits for a check that finds every tab filled.
void main_window::add_means_tab(means_strip& strip, QWidget* page) {
    strip.add_button()->setEnabled(false);
    strip.insert(page);
    start_to_create_application();
    watch_for_size(page);
}

void main_window::closeTab_SO(int index) {
    close_means_tab(*strip_SO, index);
}

void main_window::closeTab_SI(int index) {
    close_means_tab(*strip_SI, index);
}

// One check after the close, emptied strip or not: each check walks every page.
void main_window::close_means_tab(means_strip& strip, int index) {
    if (strip.close(index))
        strip_emptied();
    check_tab_3();
}

void main_window::strip_emptied() {
    ui.toolBox->setCurrentIndex(first_section);
    ui.label_24->setText(form_text::tr(form_text::fill_at_least_one));
    ui.comboBox->setEnabled(true);
}

// Every page closed as its close button closes it, but without the check that
// follows each close: the caller checks tab 3 once.
void main_window::empty_strip(means_strip& strip) {
    if (strip.is_empty())
        return;
    while (!strip.close(0)) {
    }
    strip_emptied();
}

// The old pages are closed and the new ones built without a check of tab 3
// each, since every check walks all pages; show_form() checks the tab once
// when all pages are in. A strip with pages is opened by its section, which
// gives it its first page; every later page is filled before it is added.
void main_window::rebuild_strips(const veltora::form_model& form) {
    // A shown tab bar lays out all its tabs for each new one, and while updates
    // are on every change of the current page walks all pages: the pages are
    // added with the strip's section closed and updates off.
    ui.toolBox->setUpdatesEnabled(false);
    empty_strip(*strip_SO);
    empty_strip(*strip_SI);

    show_means_pages<TabPage_SO>(*strip_SO, form.reference_materials);
    show_means_pages<TabPage_SI>(*strip_SI, form.measuring_instruments);
    ui.toolBox->setUpdatesEnabled(true);
}

// A strip's first page comes from opening its section; it is filled as typed.
// Every later page is built and filled before it goes in, and goes in without
// a check, a current-tab change or a title of its own: each check walks every
// page, and the tab bar measures every title for each tab it gains, so either
// per page would grow with the square of the pages. show_form() checks once.
template <typename Page>
void main_window::show_means_pages(means_strip& strip,
                                   const std::vector<typename Page::value_type>& values) {
    if (values.empty())
        return;
    ui.toolBox->setCurrentIndex(first_section);
    strip.show_section();
    qobject_cast<Page*>(strip.last_page())->set_value(values.front());
    ui.toolBox->setCurrentIndex(first_section);
    if (values.size() == 1)
        return;
    strip.add_button()->setEnabled(false);
    for (std::size_t index = 1; index < values.size(); ++index) {
        auto* const page = new Page(this);
        page->set_value(values[index]);
        strip.append(page);
        watch_for_size(page);
        wire_means_page(page->fields());
    }
    strip.end_appending();
}
