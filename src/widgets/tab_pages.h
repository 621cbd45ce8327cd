#pragma once

#include "form_model.h"
#include "page_fields.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QSpinBox;

// Each means page binds to its part of the form model in one place: `value()`
// reads the page as the core's struct, `set_value()` types one in, and
// `fields()` pairs each of its fields with its row of the core's page table, so
// that the window wires, reads, fills, marks and explains both kinds of page
// along one path. The captions are the rows' words.

// A field of a means page and its facts: the tab-3 check judges it when the row
// names a verdict field; a text it does not judge is held only to the
// registry's rules.
struct means_page_field {
    QWidget* widget;
    const veltora::page_field_row* row;
};

// A reference-material tab of the means section: type, year of issue, serial
// or lot number, metrological characteristics.
class TabPage_SO final : public QWidget {
    Q_OBJECT
public:
    using value_type = veltora::reference_material;

    explicit TabPage_SO(QWidget* parent = nullptr);

    value_type value() const;
    void set_value(const value_type& material);
    static constexpr veltora::means_page kind = veltora::means_page::reference_material;
    // In the table's order: type, year, serial number, characteristics.
    std::vector<means_page_field> fields() const;

    QLabel* labelType;
    QLabel* labelYearOfIssue;
    QLabel* labelSerialNumber;
    QLabel* labelSpecifications;
    QLineEdit* lineEditType;
    QSpinBox* spinBoxManufYear;
    QLineEdit* lineEditSerialNumber;
    QLineEdit* lineEditSpecifications;
};

// A measuring-instrument tab of the means section: type, and a serial number
// or an alphanumeric designation.
class TabPage_SI final : public QWidget {
    Q_OBJECT
public:
    using value_type = veltora::measuring_instrument;

    explicit TabPage_SI(QWidget* parent = nullptr);

    value_type value() const;
    void set_value(const value_type& instrument);
    static constexpr veltora::means_page kind = veltora::means_page::measuring_instrument;
    // In the table's order: type, serial number, designation.
    std::vector<means_page_field> fields() const;

    QLabel* labelTypeSI;
    QLabel* labelZavNumber;
    QLabel* labelInventory;
    QLineEdit* lineEditTypeSI;
    QLineEdit* lineEditZavNumber;
    QLineEdit* lineEditInventory;
};
