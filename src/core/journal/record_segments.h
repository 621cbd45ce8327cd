#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace veltora {

// A number or sticker as the journal keys it: the text before its counting
// digits, those digits' value and count, and the text after them. The counting
// digits are the last (at most `low_digits`) of the text's last group of
// decimal digits, so every text has exactly one key and the text is rebuilt
// from it byte for byte: "ЗВ-0000017-Б" is ("ЗВ-", 17, 7 digits, "-Б"); digits
// beyond the last 18 stay in the head, so numbers of any length are keyed. A
// text without digits is its head alone.
struct counted_text {
    static constexpr int low_digits = 18; // the most a 64-bit value holds

    QString head;
    QString tail;
    int width = 0; // how many counting digits, 0 when the text has none
    qint64 value = 0;

    static counted_text of(QStringView text);
    // The text that counts `step` on from this one (same head, width and tail).
    QString text_after(qint64 step) const;
    // Whether `text` is the one that follows this text `step` on, keeping its
    // head, width and tail.
    bool followed_by(QStringView text, qint64 step) const;
    bool operator==(const counted_text& other) const {
        return value == other.value && width == other.width && head == other.head &&
               tail == other.tail;
    }
};

// Consecutive records of a batch whose numbers and stickers each count on by
// one: a counter run with a sticker run is one segment however long, a list's
// records are as many segments as its runs of consecutive numbers.
struct record_segment {
    qint64 first_position = 0; // in the batch, from 1 (0: the batch's one sticker)
    qint64 count = 0;
    std::optional<counted_text> number;  // the first record's; none at position 0
    std::optional<counted_text> sticker; // likewise; none without stickers per record
    qint64 claims = 0; // what the records hold, the same for the whole segment (caller's code)
};

// Cuts records, given in order of position, into segments: a record joins the
// open segment when it follows on its position, its number and its sticker by
// one and holds the same claims; anything else starts a new segment.
class segment_builder final {
public:
    explicit segment_builder(std::function<void(const record_segment&)> finished)
        : finished(std::move(finished)) {}
    // `sticker` empty: the record has none of its own. (The batch's one sticker,
    // at position 0 without a number, is a segment of its own, not built here.)
    void add(qint64 position, const QString& number, const QString& sticker, qint64 claims);
    // Hands over the open segment; call once after the last record.
    void finish();

private:
    std::function<void(const record_segment&)> finished;
    std::optional<record_segment> open;
};

} // namespace veltora
