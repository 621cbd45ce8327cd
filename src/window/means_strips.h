#pragma once

// The means strips of tab 3: opening a strip's section gives it its first data
// tab, the add button adds one more, a close button removes one, and a form's
// pages are built without a check per page. The strips show tab 3's verdict
// on their pages: a failing tab titled, its add button held back, the line
// under the section naming the first failing tab, and of an instrument's serial
// number and designation the one written disabling the other. The strip class
// (means_strip.h) does the tab work and the core judges; this keeps the pages
// and the verdict's look in step and tells the window when a page comes, goes
// or is edited, so that the window runs its checks.

#include "means_strip.h"
#include "page_fields.h"
#include "tab_view.h"

#include <QObject>

#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QTabWidget;
class QToolBox;
class TabPage_SI;
class TabPage_SO;
struct means_page_field;

class means_strips final : public QObject {
    Q_OBJECT
public:
    struct widgets {
        QWidget* page_parent = nullptr; // new pages are made under it, then moved into a strip
        QToolBox* sections = nullptr;
        QTabWidget* reference_materials = nullptr;
        QTabWidget* measuring_instruments = nullptr;
        QComboBox* method = nullptr; // locked while a strip holds pages
        QLabel* problem = nullptr;   // the line under the sections, and its alert mark
        QFrame* problem_line = nullptr;
    };
    // The strips' sample pages of the form are removed; both strips start empty.
    explicit means_strips(widgets shown);

    // The data tabs of a strip, in tab order, as the form model numbers its pages.
    std::vector<TabPage_SO*> reference_material_pages() const;
    std::vector<TabPage_SI*> measuring_instrument_pages() const;
    // Both strips' pages as the form model holds them.
    void read(veltora::form_model& form) const;
    // Every field of every page with the place the core's tab view gives it.
    std::vector<std::pair<veltora::mark_place, QWidget*>> places() const;

    // The old pages closed and the form's built, without a check per page.
    void rebuild(const veltora::form_model& form);
    // Tab 3's verdict on the strips: titles, add buttons, the problem line, and
    // the marks of the type and number fields as far as the walk goes.
    void show_verdict(const veltora::form_model& form, const veltora::tab_verdict& verdict);

signals:
    // A page went in, made by the operator (the gate closes at once) or built
    // from a form; its fields are wired after this.
    void page_added(QWidget* page, bool by_operator);
    // A page's text field changed: a field the verdict reads, or only one the
    // registry limits.
    void field_edited(QWidget* field, bool judged);
    // A close button was clicked: `closing` before the page goes, `closed` after.
    void closing();
    void closed(QWidget* strip);

private:
    template <typename Page> void add_page(means_strip& strip);
    template <typename Page>
    void show_pages(means_strip& strip, const std::vector<typename Page::value_type>& values);
    void open_strips();
    void wire_page(const std::vector<means_page_field>& fields);
    void close_page(means_strip& strip, int index);
    void strip_emptied();
    void empty_strip(means_strip& strip);
    std::vector<QWidget*> widgets_of(const veltora::field_state& state) const;
    void show_mark(const veltora::field_state& state);
    void show_problem(const QString& message);
    void report_tab(QTabWidget* strip, int index, const char* title, const char* message);
    void accept_tab(QTabWidget* strip, int index, const char* title);
    void show_reference_materials(const veltora::tab_verdict& verdict);
    void show_measuring_instruments(const veltora::form_model& form,
                                    const veltora::tab_verdict& verdict);

    widgets shown;
    std::optional<means_strip> strip_SO;
    std::optional<means_strip> strip_SI;
};
