/*
 * Builds the two kinds of means page and moves their contents between widgets and the core's
 * structs. Captions and the year's limits are taken from the rows of the core's page table, looked
 * up by page kind and key. Each constructor makes its labels and inputs as children of the page
 * and places them in a grid; after that value() and set_value() copy between the inputs and a
 * struct, and fields() pairs the inputs with their rows. The pages keep no copy of the data: a
 * read takes what the widgets hold at that moment.
 */
#include "tab_pages.h"

#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

QFont page_font() {
    QFont font(QStringLiteral("Segoe UI"), 10);
    font.setWeight(QFont::Normal);
    return font;
}

// The key must be in the page's table, which only the assertion checks. The result refers to the
// table's own row, so that fields() can hand out its address.
const veltora::page_field_row& row_of(veltora::means_page page, const char* key) {
    const veltora::page_field_row* const row = veltora::page_field(page, key);
    Q_ASSERT(row);
    return *row;
}

// Each widget is named after its member, as the form's widgets are, so that
// style sheets and accessibility tools can address it. A caption is its row's
// words, starred where the page always gives a value.
QLabel* page_label(const char* name, veltora::means_page page, const char* key, QWidget* parent) {
    const veltora::page_field_row& row = row_of(page, key);
    QByteArray text(row.label);
    if (row.starred)
        text += " *";
    // The star is part of the text looked up for translation: a starred row labelled "Type" needs
    // a translation entered for "Type *".
    auto* label = new QLabel(QCoreApplication::translate("MainWindow", text.constData()), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(page_font());
    return label;
}

template <typename Input> Input* page_input(const char* name, QWidget* parent) {
    auto* input = new Input(parent);
    input->setObjectName(QString::fromLatin1(name));
    input->setFont(page_font());
    input->setMinimumHeight(30);
    // Takes the focus from a mouse click but not from the Tab key.
    input->setFocusPolicy(Qt::ClickFocus);
    return input;
}

} // namespace

TabPage_SO::TabPage_SO(QWidget* parent)
    : QWidget(parent)
    , labelType(page_label("labelType", kind, "type", this))
    , labelYearOfIssue(page_label("labelYearOfIssue", kind, "year", this))
    , labelSerialNumber(page_label("labelSerialNumber", kind, "serial_number", this))
    , labelSpecifications(page_label("labelSpecifications", kind, "characteristics", this))
    , lineEditType(page_input<QLineEdit>("lineEditType", this))
    , spinBoxManufYear(page_input<QSpinBox>("spinBoxManufYear", this))
    , lineEditSerialNumber(page_input<QLineEdit>("lineEditSerialNumber", this))
    , lineEditSpecifications(page_input<QLineEdit>("lineEditSpecifications", this)) {
    // A new reference material's year starts at this year, within the box's range.
    const veltora::page_field_row& year = row_of(kind, "year");
    // The range comes before the value, since a spin box clamps a value to the range it has: under
    // Qt's default of 0 to 99, the year 2024 would become 99.
    spinBoxManufYear->setRange(year.minimum, year.maximum);
    spinBoxManufYear->setValue(qMin(QDate::currentDate().year(), year.maximum));

    auto* grid = new QGridLayout(this);
    grid->addWidget(labelType, 0, 0);
    grid->addWidget(labelYearOfIssue, 0, 1);
    grid->addWidget(labelSerialNumber, 0, 2);
    grid->addWidget(lineEditType, 1, 0);
    grid->addWidget(spinBoxManufYear, 1, 1);
    grid->addWidget(lineEditSerialNumber, 1, 2);
    grid->addWidget(labelSpecifications, 2, 0);
    grid->addWidget(lineEditSpecifications, 3, 0, 1, 3);
}

// The values are given by position, so their order must follow the struct: type, year, serial
// number, characteristics.
veltora::reference_material TabPage_SO::value() const {
    return {lineEditType->text(), spinBoxManufYear->value(), lineEditSerialNumber->text(),
            lineEditSpecifications->text()};
}

void TabPage_SO::set_value(const veltora::reference_material& material) {
    lineEditType->setText(material.type);
    // A year outside the range set in the constructor is clamped here, so value() may return
    // another year than the one given.
    spinBoxManufYear->setValue(material.year);
    lineEditSerialNumber->setText(material.serial_number);
    lineEditSpecifications->setText(material.metrological_characteristics);
}

// The widgets still belong to the page, so the list must not be used after the page is destroyed.
std::vector<means_page_field> TabPage_SO::fields() const {
    return {{lineEditType, &row_of(kind, "type")},
            {spinBoxManufYear, &row_of(kind, "year")},
            {lineEditSerialNumber, &row_of(kind, "serial_number")},
            {lineEditSpecifications, &row_of(kind, "characteristics")}};
}

TabPage_SI::TabPage_SI(QWidget* parent)
    : QWidget(parent)
    , labelTypeSI(page_label("labelTypeSI", kind, "type", this))
    , labelZavNumber(page_label("labelZavNumber", kind, "serial_number", this))
    , labelInventory(page_label("labelInventory", kind, "designation", this))
    , lineEditTypeSI(page_input<QLineEdit>("lineEditTypeSI", this))
    , lineEditZavNumber(page_input<QLineEdit>("lineEditZavNumber", this))
    , lineEditInventory(page_input<QLineEdit>("lineEditInventory", this)) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(labelTypeSI, 0, 0);
    // The type takes both columns, above the two narrower inputs.
    grid->addWidget(lineEditTypeSI, 1, 0, 1, 2);
    grid->addWidget(labelZavNumber, 2, 0);
    grid->addWidget(labelInventory, 2, 1);
    grid->addWidget(lineEditZavNumber, 3, 0);
    grid->addWidget(lineEditInventory, 3, 1);
}

veltora::measuring_instrument TabPage_SI::value() const {
    return {lineEditTypeSI->text(), lineEditZavNumber->text(), lineEditInventory->text()};
}

void TabPage_SI::set_value(const veltora::measuring_instrument& instrument) {
    lineEditTypeSI->setText(instrument.type);
    lineEditZavNumber->setText(instrument.serial_number);
    lineEditInventory->setText(instrument.inventory);
}

// The "designation" row goes with the inventory input, as it does for the caption in the
// constructor; change both together.
std::vector<means_page_field> TabPage_SI::fields() const {
    return {{lineEditTypeSI, &row_of(kind, "type")},
            {lineEditZavNumber, &row_of(kind, "serial_number")},
            {lineEditInventory, &row_of(kind, "designation")}};
}
