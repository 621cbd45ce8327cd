#pragma once

#include <QStringList>

#include <vector>

class QGridLayout;
class QLabel;

// A row of small captions over the columns of a grid: the rows from `row` on
// move one down, and the captions take `row` in the columns from `first_column`
// on. The number fields' placeholders are cut at the designed width; the
// captions say what each field holds without hovering. A grid that ends in a
// stretching spacer gives the row its height, so nothing above it moves.
std::vector<QLabel*> add_caption_row(QGridLayout* grid, int row, int first_column,
                                     const QStringList& captions);
