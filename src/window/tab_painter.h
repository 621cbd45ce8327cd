#pragma once

// What the checks show on the form's tabs: the core's tab view (tab_view.h),
// computed from a round's form and verdict and from what the tab shows as the
// check starts (its red marks, its alert line), applied in one function to the
// fields' marks and tooltips, the tab's alert line and tab 2's messages. Also
// the parts of tab 2 that follow the sticker mode, the line that offers a run
// when one sticker would go on many instruments, and the alert lines kept over
// their tab titles wherever the font puts them. What is marked is the core's;
// when a tab is checked is the window's.

#include "tab_view.h"

#include <QObject>

#include <array>
#include <map>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;
class Ui_MainWindow;
class form_binding;
class means_strips;

class tab_painter final : public QObject {
    Q_OBJECT
public:
    struct widgets {
        QTabWidget* tabs = nullptr;
        QWidget* centre = nullptr; // the widget the alert lines are placed in
        std::array<QFrame*, 4> alert_lines{};
        QLabel* date_conflict = nullptr;
        QLabel* means_problem = nullptr; // tab 3's line, which the strips write
        QLabel* sticker_problem = nullptr;
        // The sticker row of tab 2.
        QWidget* sticker_row = nullptr;
        QBoxLayout* sticker_layout = nullptr;
        QLineEdit* sticker = nullptr;
        QCheckBox* sticker_run = nullptr;
        QAbstractButton* next_sticker = nullptr;

        // The form's own widgets in these roles.
        static widgets of(Ui_MainWindow& form);
    };
    tab_painter(widgets shown, const form_binding& binding, const means_strips& strips);

    // A tab's view applied. Until the tab is checked whole, only the widget
    // `source` (the one whose signal started the check) has its mark decided; a
    // source that shows no place (a switch, a spin box, a clear button) is unmarked.
    void show_tab(veltora::form_tab tab, const veltora::form_model& form,
                  const veltora::tab_verdict& verdict, veltora::view_scope scope, bool whole_tab,
                  QObject* source);
    // Before tab 3's strips show their verdict: an amber line is taken down, so
    // that the walk shows its own red line on a clean slate and the amber one
    // comes back only if due. The other tabs' views do this themselves.
    void clear_registry_line(veltora::form_tab tab);
    // Stickers from the list leave the sticker field and its tick out of use;
    // the row names the list's first and last sticker in their place.
    void show_sticker_numbers(const veltora::form_model& form);
    // Nothing marked and no alert shown, every field with its own tooltip, as at start.
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<veltora::mark_place, QWidget*> widgets_of_places(const veltora::form_model& form,
                                                              veltora::form_tab tab) const;
    void show_tab_view(const veltora::tab_view& view,
                       const std::map<veltora::mark_place, QWidget*>& widgets);
    void make_shared_sticker_row();
    void show_sticker_mode(const veltora::form_model& form);
    void place_alert_lines();
    std::vector<QWidget*> alert_widgets() const;

    widgets shown;
    const form_binding& binding;
    const means_strips& strips;
    // One sticker on many fit instruments: its line under the sticker field, with
    // the one click that makes the field the first of a run.
    QWidget* shared_sticker_row = nullptr;
    QLabel* shared_sticker_label = nullptr;
    // With stickers from the list the row says so in place of the field and its tick.
    QLabel* stickers_listed = nullptr;
};
