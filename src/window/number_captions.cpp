/*
 * Makes room for a row of captions by taking grid items out, putting them back one row lower and
 * filling the gap with labels. With `row` 2, items starting in rows 2 and 3 go to 3 and 4. Empty
 * `captions` still shift the rows and give an empty result.
 */
#include "number_captions.h"

#include <QGridLayout>
#include <QLabel>

#include <tuple>

std::vector<QLabel*> add_caption_row(QGridLayout* grid, int row, int first_column,
                                     const QStringList& captions) {
    // Taken out from the last index down, so that the indices still to take hold.
    std::vector<std::tuple<QLayoutItem*, int, int, int, int>> moved;
    for (int index = grid->count() - 1; index >= 0; --index) {
        int at_row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &at_row, &column, &rows, &columns);
        if (at_row >= row)
            moved.emplace_back(grid->takeAt(index), at_row, column, rows, columns);
    }
    // takeAt handed the items over to this function; addItem gives them back to the grid, with
    // their columns and spans unchanged.
    for (const auto& [item, at_row, column, rows, columns] : moved)
        grid->addItem(item, at_row + 1, column, rows, columns);
    std::vector<QLabel*> labels;
    for (int index = 0; index < captions.size(); ++index) {
        auto* const label = new QLabel(captions.at(index));
        label->setObjectName(QStringLiteral("number_caption_%1").arg(index + 1));
        QFont font = label->font();
        font.setPointSize(8);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: #505050;"));
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // With `first_column` 1, the third caption has index 2 and lands in column 3.
        grid->addWidget(label, row, first_column + index);
        labels.push_back(label);
    }
    return labels;
}
