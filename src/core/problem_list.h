#pragma once

// Problems found in text from outside the program (a template), kept for one
// message in a terminal or a box. A hostile file must not be able to drive the
// terminal or grow the message without bound: values are shown with control
// characters escaped and cut short, and only the first problems are kept in
// full, the others only counted.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace veltora {

constexpr int shown_value_max = 80; // characters of an outside value in a message
constexpr int listed_problems_max = 50;

// The value as a message shows it: control characters, line and paragraph
// separators, format characters and lone surrogates as \uXXXX, and cut after
// `max` characters with "…" (a listing of whole paths gives a larger `max`).
QString shown_value(QStringView text, int max = shown_value_max);

class problem_list final {
public:
    void add(const QString& line);
    bool empty() const { return total == 0; }
    int count() const { return total; }
    // Whether further problems are only counted: a caller need not word them.
    bool full() const { return kept.size() >= listed_problems_max; }
    // The first `listed_problems_max` problems, then "и ещё N" for the rest.
    QStringList lines() const;

private:
    QStringList kept;
    int total = 0;
};

} // namespace veltora
