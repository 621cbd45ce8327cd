#include "means_strip.h"

#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>

namespace {

// Takes the buttons off a tab and destroys them: the tab bar itself only hides
// a replaced button, which would pile up over many openings of a section.
void destroy_tab_buttons(QTabBar* bar, int index) {
    for (const auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        QWidget* const button = bar->tabButton(index, side);
        bar->setTabButton(index, side, nullptr);
        delete button;
    }
}

} // namespace

means_strip::means_strip(QToolBox* sections, int section, QTabWidget* strip, const texts& texts)
    : sections(sections)
    , section(section)
    , strip(strip)
    , names(texts) {}

bool means_strip::section_is_open() const {
    return sections->currentIndex() == section;
}

void means_strip::show_section() {
    sections->setCurrentIndex(section);
}

bool means_strip::is_empty() const {
    return strip->count() == 0;
}

QToolButton* means_strip::open() {
    auto* const button = new QToolButton;
    button->setObjectName(names.add_button_name);
    button->setText(names.add_button);
    button->setAutoRaise(true);

    const int add_tab = strip->addTab(new QWidget, QString());
    // The add button takes the place of the close button: the add tab stays.
    destroy_tab_buttons(strip->tabBar(), add_tab);
    strip->tabBar()->setTabButton(add_tab, QTabBar::RightSide, button);
    sections->setItemText(section, names.section_title_open);
    return button;
}

QToolButton* means_strip::add_button() const {
    return add_button_of(strip);
}

QToolButton* means_strip::add_button_of(const QTabWidget* strip) {
    if (strip->count() == 0)
        return nullptr;
    return qobject_cast<QToolButton*>(
        strip->tabBar()->tabButton(strip->count() - 1, QTabBar::RightSide));
}

void means_strip::insert(QWidget* page) {
    const int index = strip->insertTab(strip->count() - 1, page, names.data_tab);
    strip->setCurrentIndex(index);
}

void means_strip::append(QWidget* page) {
    strip->insertTab(strip->count() - 1, page, QString());
}

void means_strip::end_appending() {
    const QString title = names.data_tab;
    for (int index = 0; index + 1 < strip->count(); ++index) {
        if (strip->tabText(index).isEmpty())
            strip->setTabText(index, title);
    }
    if (strip->count() > 1)
        strip->setCurrentIndex(strip->count() - 2);
}

QWidget* means_strip::last_page() const {
    return strip->count() > 1 ? strip->widget(strip->count() - 2) : nullptr;
}

bool means_strip::close(int index) {
    // The add tab has no close button; any other request for it is ignored.
    if (index < 0 || index >= strip->count() - 1)
        return false;
    QWidget* const page = strip->widget(index);
    strip->removeTab(index);
    delete page;
    strip->setCurrentIndex(strip->count() - 2);
    if (strip->count() > 1)
        return false;

    QWidget* const add_page = strip->widget(0);
    destroy_tab_buttons(strip->tabBar(), 0);
    strip->removeTab(0);
    delete add_page;
    sections->setItemText(section, names.section_title);
    return true;
}
