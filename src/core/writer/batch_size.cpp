#include "batch_size.h"

#include "batch_writer.h"

#include <algorithm>
#include <string>

namespace veltora {

namespace {

// Further than any batch can reach: a run this long never ends inside a batch.
constexpr qint64 beyond_any_batch = 1000000000000000LL;

// The decimal value of ASCII digits, or beyond_any_batch when it is at least that.
qint64 capped_value(const std::string& digits) {
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    if (digits.size() - first > 15)
        return beyond_any_batch;
    return std::min(std::stoll(digits.substr(first)), beyond_any_batch);
}

// The lengths of the counters written for consecutive records, run by run: a run
// is the stretch of values whose zero-filled form keeps one length.
class counter_lengths final {
public:
    counter_lengths(const whole_number& first, int width)
        : width(width) {
        const QString decimal = first.decimal();
        negative = decimal.startsWith(QLatin1Char('-'));
        magnitude = decimal.mid(negative ? 1 : 0).toStdString();
        start_run();
    }

    // The summed lengths of the next `count` counters.
    qint64 take(qint64 count) {
        qint64 sum = 0;
        while (count > 0) {
            const qint64 taken = std::min(count, left_in_run);
            sum += taken * length;
            count -= taken;
            left_in_run -= taken;
            if (left_in_run == 0)
                next_run();
        }
        return sum;
    }

    qint64 left() const { return left_in_run; }
    qint64 length_now() const { return length; }

    // The shortest and longest of the next `count` counters, `count` at least one.
    void extremes(qint64 count, qint64& shortest, qint64& longest) {
        shortest = longest = length;
        while (count > 0) {
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
            const qint64 taken = std::min(count, left_in_run);
            count -= taken;
            left_in_run -= taken;
            if (left_in_run == 0)
                next_run();
        }
    }

private:
    void start_run() {
        const int digits = int(magnitude.size());
        length = std::max(width, digits + (negative ? 1 : 0));
        if (!negative) {
            // Up to the next power of ten: 10^d - m, the nines' complement plus one.
            std::string complement = magnitude;
            for (char& digit : complement)
                digit = char('9' - digit + '0');
            left_in_run = std::min(capped_value(complement) + 1, beyond_any_batch);
        } else if (digits == 1) {
            left_in_run = capped_value(magnitude); // down to zero, written without a sign
        } else {
            // Down to 10^(d-1) - 1, one digit fewer: m - 10^(d-1) + 1.
            std::string above = magnitude;
            above[0] = char(above[0] - 1);
            left_in_run = std::min(capped_value(above) + 1, beyond_any_batch);
        }
    }

    void next_run() {
        const std::size_t digits = magnitude.size();
        if (!negative)
            magnitude = '1' + std::string(digits, '0');
        else if (digits == 1)
            negative = false, magnitude = "0";
        else
            magnitude = std::string(digits - 1, '9');
        start_run();
    }

    int width;
    bool negative = false;
    std::string magnitude;
    qint64 length = 0;
    qint64 left_in_run = 0;
};

} // namespace

batch_size::batch_size(qint64 frame_size, qint64 record_size, const whole_number& first_counter,
                       int counter_width, int total_results)
    : frame(frame_size)
    , record(record_size)
    , first(first_counter)
    , width(counter_width)
    , total(total_results) {}

batch_size::batch_size(qint64 frame_size, qint64 record_size,
                       std::shared_ptr<const encoded_texts> numbers,
                       std::shared_ptr<const encoded_texts> stickers, int total_results)
    : frame(frame_size)
    , record(record_size)
    , total(total_results)
    , listed_numbers(std::move(numbers))
    , listed_stickers(std::move(stickers)) {}

qsizetype batch_size::listed_bytes(int first, int count) const {
    // Past the list's end nothing is written: the writer refuses such a batch.
    const auto within = [&](const encoded_texts& texts) {
        const int available = std::max(0, std::min(count, texts.size() - first));
        return texts.length_of(first, available);
    };
    return within(*listed_numbers) + (listed_stickers ? within(*listed_stickers) : 0);
}

// Part by part: a list gives every record its own length, and a batch has at most
// 500000 parts.
template <typename Visit> void batch_size::walk_list(int results_in_app, Visit visit) const {
    const batch_plan plan{total, results_in_app};
    int first = 0;
    for (int part = 1; part <= plan.parts(); ++part) {
        const int records = plan.records_in_part(part);
        visit(frame + qint64(records) * record + listed_bytes(first, records), qint64(1));
        first += records;
    }
}

template <typename Visit> void batch_size::walk(int results_in_app, Visit visit) const {
    if (listed_numbers) {
        walk_list(results_in_app, visit);
        return;
    }
    const batch_plan plan{total, results_in_app};
    counter_lengths counters(first, width);
    const int parts = plan.parts();
    const int last_records = plan.records_in_part(parts);
    for (int part = 1; part <= parts;) {
        const qint64 records = plan.records_in_part(part);
        // Parts lying wholly inside one run of equal counter lengths are alike, so a
        // batch of one record per file costs its runs, not its records.
        const qint64 same_count =
            part < parts ? parts - part + (last_records == records ? 1 : 0) : 1;
        const qint64 alike = std::min(counters.left() / records, same_count);
        if (alike > 0) {
            visit(frame + records * (record + counters.length_now()), alike);
            counters.take(alike * records);
            part += int(alike);
        } else {
            visit(frame + records * record + counters.take(records), qint64(1));
            ++part;
        }
    }
}

std::vector<qint64> batch_size::file_sizes(int results_in_app) const {
    std::vector<qint64> sizes;
    sizes.reserve(std::size_t(batch_plan{total, results_in_app}.parts()));
    walk(results_in_app, [&sizes](qint64 size, qint64 count) {
        sizes.insert(sizes.end(), std::size_t(count), size);
    });
    return sizes;
}

qint64 batch_size::largest_file(int results_in_app) const {
    qint64 largest = 0;
    walk(results_in_app, [&largest](qint64 size, qint64) { largest = std::max(largest, size); });
    return largest;
}

int batch_size::largest_fitting(qint64 limit) const {
    constexpr int most = 5000;
    if (total < 1)
        return most;
    // From `total` on, every count gives the same single file.
    if (total <= most && largest_file(total) <= limit)
        return most;

    // The shortest and longest counters of the batch bound the answer: with the
    // longest everywhere a count surely fits, with the shortest a larger first
    // file surely does not. Only the few counts between are tried exactly.
    qint64 shortest = 0;
    qint64 longest = 0;
    if (listed_numbers) {
        shortest = listed_numbers->shortest() + (listed_stickers ? listed_stickers->shortest() : 0);
        longest = listed_numbers->longest() + (listed_stickers ? listed_stickers->longest() : 0);
    } else {
        counter_lengths counters(first, width);
        counters.extremes(total, shortest, longest);
    }
    const auto count_within = [&](qint64 per_record) {
        return limit < frame ? qint64(0) : (limit - frame) / (record + per_record);
    };
    const int surely = int(std::min<qint64>(count_within(longest), most));
    const int at_most = int(std::min<qint64>({count_within(shortest), most, qint64(total) - 1}));
    for (int count = at_most; count > surely; --count) {
        if (largest_file(count) <= limit)
            return count;
    }
    return surely;
}

} // namespace veltora
