#pragma once

#include "number_list.h"
#include "serial_number.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace veltora {

// What differs from record to record of a batch: the instrument's number and,
// when each instrument carries its own, its sticker number. The writer lays out
// the invariant text once and asks this object only for these bytes.
//
//   numbers:  the counter run (prefix + counter + tail), or a list's entries;
//   stickers: the one sticker number of the record text (nothing per record),
//             a sticker run, or the list's sticker column.
//
// A batch numbered the old way (counter, one sticker number) is written byte
// for byte as before.
class record_numbers final {
public:
    // Numbers by the counter; the prefix and tail are the writer's fixed text.
    explicit record_numbers(const serial_number_run& counter);
    // Numbers from a list, encoded when it was read; with `stickers_from_list`
    // (and a list that has a stickers column) each record takes its row's sticker.
    record_numbers(std::shared_ptr<const number_list> list, bool stickers_from_list);

    // Each record takes the next sticker of `run` instead of the record text's one.
    void use_sticker_run(const sticker_run& run);

    bool stickers_per_record() const { return stickers.has_value() || listed_stickers != nullptr; }
    bool from_list() const { return list != nullptr; }

    // The counter run's fixed pieces, as typed (empty for a list).
    QString prefix() const;
    QString tail() const;

    // The current record's number without prefix and tail (the counter, or the
    // whole listed number) and its sticker, as the file holds them.
    void append_number(QByteArray& out) const;
    void append_sticker(QByteArray& out) const;
    // The same as text, for tests and messages: the whole number and the sticker
    // (empty without stickers per record).
    QString current_number() const;
    QString current_sticker() const;
    void advance();
    // A counter run's numbers `records` further on, without walking them; none
    // for a list or a negative counter.
    std::optional<record_numbers> run_after(qint64 records) const;

    // Why the next `count` records cannot be numbered: the list runs out, or the
    // sticker run would pass 99999999999. Nothing when they can.
    std::optional<QString> shortfall(qint64 count) const;

    // For the exact sizes: the counter run, or the list's encoded entries.
    const std::optional<serial_number_run>& counter() const { return counter_run; }
    const std::shared_ptr<const encoded_texts>& listed_numbers() const { return numbers; }
    const std::shared_ptr<const encoded_texts>& listed_sticker_numbers() const {
        return listed_stickers;
    }
    bool has_sticker_run() const { return stickers.has_value(); }

private:
    std::optional<serial_number_run> counter_run;
    std::shared_ptr<const number_list> list;
    std::shared_ptr<const encoded_texts> numbers;
    std::shared_ptr<const encoded_texts> listed_stickers;
    std::optional<sticker_run> stickers;
    int position = 0; // in the list
};

} // namespace veltora
