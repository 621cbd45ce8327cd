#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QSpinBox;

// A reference-material tab of the means section: type, year of issue, serial
// or lot number, metrological characteristics.
class TabPage_SO final : public QWidget {
    Q_OBJECT
public:
    explicit TabPage_SO(QWidget* parent = nullptr);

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
    explicit TabPage_SI(QWidget* parent = nullptr);

    QLabel* labelTypeSI;
    QLabel* labelZavNumber;
    QLabel* labelInventory;
    QLineEdit* lineEditTypeSI;
    QLineEdit* lineEditZavNumber;
    QLineEdit* lineEditInventory;
};
