// How the journal keys a number or sticker, and cuts a batch's records into
// segments of consecutive ones.

#include "journal.h"
#include "record_segments.h"
#include "whole_number.h"

#include <QtTest>

#include <vector>

using namespace veltora;

namespace {

// A segment in words: "position+count number..sticker", for compact rows.
QString described(const record_segment& segment) {
    // Offset of the segment's last record from its first. With count 3 it is 2, so text_after(0)
    // and text_after(2) give A-01 and A-03; a segment of one record repeats the same text on both
    // sides.
    const qint64 last = segment.count - 1;
    QString text = QStringLiteral("%1+%2 %3..%4")
                       .arg(segment.first_position)
                       .arg(segment.count)
                       .arg(segment.number->text_after(0), segment.number->text_after(last));
    // Without stickers the text ends at the number range, so the expected rows show by their
    // length whether a segment carries stickers.
    if (segment.sticker)
        text += QStringLiteral(" %1..%2").arg(segment.sticker->text_after(0),
                                              segment.sticker->text_after(last));
    return text;
}

} // namespace

// The first two tests pin the parts, counted_text and segment_builder, against written-out
// results. The third then plays the two ways of segments_of against each other, so it says most
// when the first two pass.
class test_record_segments : public QObject {
    Q_OBJECT

private slots:
    void keyed_once_and_rebuilt_data();
    void keyed_once_and_rebuilt();
    void cut_where_the_count_breaks_data();
    void cut_where_the_count_breaks();
    void counter_run_cut_as_its_records_data();
    void counter_run_cut_as_its_records();
};

void test_record_segments::keyed_once_and_rebuilt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("width");
    // Eighteen nines stay below the largest qint64, about 9.2 × 10^18, so the value cannot
    // overflow; that is why the head takes the digits beyond eighteen.
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("tail");
    QTest::newRow("number with head and tail")
        << QStringLiteral("ЗВ-0000017-Б") << QStringLiteral("ЗВ-") << 7 << qint64(17)
        << QStringLiteral("-Б");
    // The first group, 12, becomes plain text in the head, and only 34 can count on.
    QTest::newRow("the last group of digits counts")
        << QStringLiteral("12-34-ab") << QStringLiteral("12-") << 2 << qint64(34)
        << QStringLiteral("-ab");
    QTest::newRow("sticker") << QStringLiteral("00000000201") << QString() << 11 << qint64(201)
                             << QString();
    // Width 0 marks a text that has no counter: the whole text goes to the head, and the value 0
    // is not a digit to be written back.
    QTest::newRow("no digits") << QStringLiteral("Без номера") << QStringLiteral("Без номера") << 0
                               << qint64(0) << QString();
    QTest::newRow("empty") << QString() << QString() << 0 << qint64(0) << QString();
    // Beyond 18 digits the rest stays in the head, so any length is keyed.
    QTest::newRow("25 digits") << QStringLiteral("N1234567890123456789012345")
                               << QStringLiteral("N1234567") << 18 << qint64(890123456789012345)
                               << QString();
    // QChar::isDigit() accepts these Arabic-Indic digits, so the keying has to look for 0 to 9
    // alone.
    QTest::newRow("other scripts' digits are not counted")
        << QStringLiteral("A١٢٣") << QStringLiteral("A١٢٣") << 0 << qint64(0) << QString();
    QTest::newRow("spaces kept") << QStringLiteral(" 7 ") << QStringLiteral(" ") << 1 << qint64(7)
                                 << QStringLiteral(" ");
}

void test_record_segments::keyed_once_and_rebuilt() {
    QFETCH(QString, text);
    QFETCH(QString, head);
    QFETCH(int, width);
    QFETCH(qint64, value);
    QFETCH(QString, tail);
    const counted_text counted = counted_text::of(text);
    QCOMPARE(counted.head, head);
    QCOMPARE(counted.width, width);
    QCOMPARE(counted.value, value);
    QCOMPARE(counted.tail, tail);
    // The round trip depends on the width: 17 alone would come back as "17", while width 7
    // restores 0000017.
    QCOMPARE(counted.text_after(0), text);
}

// Expected segments are in the form described() gives, with positions counted from 1. An empty
// sticker list stands for a batch without stickers.
void test_record_segments::cut_where_the_count_breaks_data() {
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("stickers");
    QTest::addColumn<QStringList>("segments");
    const QStringList none;
    QTest::newRow("a run is one segment")
        << QStringList{"A-01", "A-02", "A-03"}
        << QStringList{"00000000009", "00000000010", "00000000011"}
        << QStringList{"1+3 A-01..A-03 00000000009..00000000011"};
    // From 99 to 100 the value does rise by one, but the width goes from 2 to 3, and a segment has
    // a single width.
    QTest::newRow("a wider number starts anew")
        << QStringList{"A-98", "A-99", "A-100", "A-101"} << none
        << QStringList{"1+2 A-98..A-99", "3+2 A-100..A-101"};
    // Only a step of exactly +1 continues a segment: 2 to 4 and 4 to 3 both cut.
    QTest::newRow("a gap or a step back starts anew")
        << QStringList{"A-1", "A-2", "A-4", "A-3"} << none
        << QStringList{"1+2 A-1..A-2", "3+1 A-4..A-4", "4+1 A-3..A-3"};
    // The numbers run on from 2 to 3, but the sticker jumps from 2 to 5; both have to continue for
    // the segment to go on.
    QTest::newRow("a sticker out of turn starts anew")
        << QStringList{"A-1", "A-2", "A-3"}
        << QStringList{"00000000001", "00000000002", "00000000005"}
        << QStringList{"1+2 A-1..A-2 00000000001..00000000002",
                       "3+1 A-3..A-3 00000000005..00000000005"};
    // The counter is the last group, 7, which does not move; what changes is the head, from "A1-"
    // to "A2-".
    QTest::newRow("digits in the tail never run")
        << QStringList{"A1-7", "A2-7"} << none << QStringList{"1+1 A1-7..A1-7", "2+1 A2-7..A2-7"};
    QTest::newRow("a changed head or tail starts anew")
        << QStringList{"A-1", "B-2", "B-3x"} << none
        << QStringList{"1+1 A-1..A-1", "2+1 B-2..B-2", "3+1 B-3x..B-3x"};
    // The last 18 digits roll over from nines to zeros while the digits before them change in the
    // head, hence the cut. The third text raises only the counted part and joins the second.
    QTest::newRow("the head's digits carry over 18 digits")
        << QStringList{"9999999999999999999", "10000000000000000000", "10000000000000000001"}
        << none
        << QStringList{"1+1 9999999999999999999..9999999999999999999",
                       "2+2 10000000000000000000..10000000000000000001"};
    // With no counter to raise, equal texts do not form a run, and each record is its own segment.
    QTest::newRow("texts without digits")
        << QStringList{"x", "x"} << none << QStringList{"1+1 x..x", "2+1 x..x"};
}

void test_record_segments::cut_where_the_count_breaks() {
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, stickers);
    QFETCH(QStringList, segments);
    QStringList made;
    segment_builder builder([&](const record_segment& segment) { made << described(segment); });
    for (int i = 0; i < numbers.size(); ++i)
        builder.add(i + 1, numbers.at(i), stickers.isEmpty() ? QString() : stickers.at(i), 0);
    // The builder cannot know that a record is the last one, so the segment still open is handed
    // out here; without this call the final segment would be lacking.
    builder.finish();
    QCOMPARE(made, segments);
}

void test_record_segments::counter_run_cut_as_its_records_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("sticker"); // the run's first, or empty for none
    QTest::addColumn<int>("count");
    // Written out by hand, so that the test still fails if both ways of cutting go wrong alike.
    QTest::addColumn<int>("segments");
    QTest::newRow("one run") << "ЗВ-"
                             << "1" << 7 << "-Б"
                             << "20000000001" << 5000 << 1;
    // Counts 5 to 2004 and cuts at each new width: 5–9, 10–99, 100–999 and 1000–2004.
    QTest::newRow("growing a digit twice") << "A-"
                                           << "5" << 0 << ""
                                           << "" << 2000 << 4;
    // Runs 990–999, then 1000–1019. The stickers run on through the change of width and add no cut
    // of their own.
    QTest::newRow("filled to its width, then growing") << "A"
                                                       << "990" << 3 << ""
                                                       << "00000000001" << 30 << 2;
    // The prefix's 7 joins the counter in one group of digits: 795–799, then 7100–7104, so the
    // width grows from 3 to 4.
    QTest::newRow("a prefix ending in digits") << "7"
                                               << "95" << 2 << ""
                                               << "" << 10 << 2;
    // The 5 of the tail is the last group of digits, so the moving counter lies in the head and
    // each of the 40 records starts anew.
    QTest::newRow("digits in the tail: a record each") << "A"
                                                       << "1" << 3 << "-5"
                                                       << "" << 40 << 40;
    // Two records come before the carry into the head and three after it.
    QTest::newRow("past 18 digits the head carries") << "N"
                                                     << "99999999999999999998" << 20 << ""
                                                     << "" << 5 << 2;
    // The digits of -3, -2 and -1 fall instead of rising, which makes three single segments; 0 to
    // 4 is the fourth.
    QTest::newRow("a negative counter, walked") << "A"
                                                << "-3" << 2 << ""
                                                << "" << 8 << 4;
}

// A counter run's segments, found without walking its records, are exactly
// those its records give one by one.
void test_record_segments::counter_run_cut_as_its_records() {
    QFETCH(QString, prefix);
    QFETCH(QString, counter);
    QFETCH(int, width);
    QFETCH(QString, tail);
    QFETCH(QString, sticker);
    QFETCH(int, count);
    QFETCH(int, segments);
    // Both from_text results are used unchecked, so a new row has to give a counter, and a sticker
    // unless it is empty, that can be read.
    record_numbers first(serial_number_run(prefix, *whole_number::from_text(counter), width, tail));
    if (!sticker.isEmpty())
        first.use_sticker_run(*sticker_run::from_text(sticker));
    const bool with_stickers = !sticker.isEmpty();
    const auto collect = [](const segment_walk& walk) {
        QStringList made;
        walk([&](const record_segment& segment) { made << described(segment); });
        return made;
    };
    const QStringList found = collect(segments_of(first, count, with_stickers));
    const QStringList walked = collect(segments_of([&](const record_visitor& visit) {
        // Each walk starts from a fresh copy, leaving `first` at the first record. The visit comes
        // before advance(), or that record would be skipped.
        record_numbers numbers = first;
        for (int record = 0; record < count; ++record) {
            visit(numbers.current_number(), with_stickers ? numbers.current_sticker() : QString());
            numbers.advance();
        }
    }));
    QCOMPARE(found, walked);
    QCOMPARE(found.size(), segments);
}

// Only texts and containers are used here, so the tests run without an application object.
QTEST_APPLESS_MAIN(test_record_segments)
#include "test_record_segments.moc"
