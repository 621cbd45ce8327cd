#pragma once

#include "number_list.h"
#include "registry_rules.h"
#include "whole_number.h"

#include <QtGlobal>

#include <memory>
#include <vector>

namespace veltora {

// The exact sizes of a batch's files, computed without laying out a record: every
// record is the same but for its counter, and a counter's length changes only
// where it crosses a power of ten or zero, so a file's size is its frame, its
// records' fixed bytes and the counters' lengths summed run by run. A batch
// numbered from a list sums its entries' encoded lengths instead.
class batch_size final {
public:
    // `frame_size`: a file's bytes other than its records; `record_size`: a
    // record's bytes other than its counter (both from a fresh batch_writer).
    batch_size(qint64 frame_size, qint64 record_size, const whole_number& first_counter,
               int counter_width, int total_results);
    // Numbers (and, when given, sticker numbers) from a list: record k's variable
    // bytes are entry k of each; `record_size` is a record's bytes without them.
    batch_size(qint64 frame_size, qint64 record_size, std::shared_ptr<const encoded_texts> numbers,
               std::shared_ptr<const encoded_texts> stickers, int total_results);

    // One size per file, in part order, as batch_plan cuts the batch.
    std::vector<qint64> file_sizes(int results_in_app) const;
    qint64 largest_file(int results_in_app) const;

    // The largest records-per-file count from 1 to 5000 for which no file exceeds
    // `limit`; 0 when a single record already does.
    int largest_fitting(qint64 limit = registry_file_limit) const;

private:
    template <typename Visit> void walk(int results_in_app, Visit visit) const;
    template <typename Visit> void walk_list(int results_in_app, Visit visit) const;
    qsizetype listed_bytes(int first, int count) const;

    qint64 frame;
    qint64 record;
    whole_number first;
    int width = 0;
    int total;
    std::shared_ptr<const encoded_texts> listed_numbers; // set for a batch from a list
    std::shared_ptr<const encoded_texts> listed_stickers;
};

} // namespace veltora
