#pragma once

#include <QString>

class QTabWidget;
class QToolBox;
class QToolButton;
class QWidget;

// One means-of-verification tab strip on its tool-box section. A strip is
// either empty or holds data tabs followed by the add tab, whose tab button is
// the add button. The reference-material and measuring-instrument strips
// differ only in the texts and the pages the window hands in.
//
// Closed tabs, and the add tab with its button when the strip empties, are
// destroyed at once, so that a long session of adding and closing does not
// grow and nothing can reach a page that is gone.
class means_strip final {
public:
    // Translated by the window, which names the strips and their tabs.
    struct texts {
        QString section_title;      // while the strip is empty
        QString section_title_open; // while it holds tabs
        QString add_button;
        QString add_button_name;
        QString data_tab;
    };

    means_strip(QToolBox* sections, int section, QTabWidget* strip, const texts& texts);

    bool section_is_open() const;
    // Shows the strip's section, as the operator's click on its title does.
    void show_section();
    bool is_empty() const;

    // Puts the add tab with a new add button into the empty strip and marks
    // the section title; the caller connects the returned button.
    QToolButton* open();

    QToolButton* add_button() const;
    // The add button of any strip: the button on its last tab, if it has tabs.
    static QToolButton* add_button_of(const QTabWidget* strip);

    // Inserts `page` just before the add tab and makes it current.
    void insert(QWidget* page);
    // Many pages at once: each goes in before the add tab untitled, leaving the
    // current tab alone; `end_appending` then titles them all and makes the last
    // current. A tab bar measures every title for each tab it gains, so titles
    // measured once at the end keep a long strip from taking seconds to fill.
    void append(QWidget* page);
    void end_appending();
    // The last data tab, the one `insert` put in last; null while the strip is empty.
    QWidget* last_page() const;

    // Removes and destroys the data tab at `index` and makes the last data tab
    // current. Returns true when that emptied the strip.
    bool close(int index);

private:
    QToolBox* sections;
    int section;
    QTabWidget* strip;
    texts names;
};
