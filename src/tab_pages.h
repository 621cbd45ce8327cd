#pragma once

#include "verification_record.h"

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QSpinBox;

// Each means page binds to its part of the form model in one place: `value()`
// reads the page as the core's struct, `set_value()` types one in, and
// `fields()` lists its text fields in tab order, so that the window wires,
// reads and fills both kinds of page along one path.

// A text field of a means page, and whether the tab-3 check judges it; a field
// it does not judge is held only to the registry's rules.
struct means_page_field {
    QLineEdit* edit;
    bool judged;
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
    // The type is judged; the serial number and the characteristics are optional.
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
    // All three are judged: the type, and the number written of the two.
    std::vector<means_page_field> fields() const;

    QLabel* labelTypeSI;
    QLabel* labelZavNumber;
    QLabel* labelInventory;
    QLineEdit* lineEditTypeSI;
    QLineEdit* lineEditZavNumber;
    QLineEdit* lineEditInventory;
};
