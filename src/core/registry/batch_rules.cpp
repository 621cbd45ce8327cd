/*
 * Collects what the registry would refuse in a batch and words it for the operator.
 * batch_rules::of does all the judging, first on the form and then on the sizes of the files;
 * lines() and warnings() only format what it stored. A shared sticker is kept apart from the
 * broken rules, so it never appears among them.
 */
#include "batch_rules.h"

#include "text_rules.h"

#include <algorithm>

namespace veltora {

namespace {

QString shared_text(const QString& sticker, int instruments) {
    return QStringLiteral("Номер наклейки %1 — один на все пригодные СИ партии (%2 шт.), а "
                          "наклейка клеится на один СИ")
        .arg(sticker)
        .arg(instruments);
}

} // namespace

batch_rules batch_rules::of(const form_model& model, const batch_size& sizes, int results_in_app) {
    batch_rules rules;
    rules.broken = registry_problems(model);
    rules.shared_sticker = shared_sticker_count(model);
    if (rules.shared_sticker > 0)
        rules.sticker = written_text(model.stickerNum);
    const std::vector<qint64> file_sizes = sizes.file_sizes(results_in_app);
    rules.files = int(file_sizes.size());
    // The comparison is strict: a file of exactly registry_file_limit bytes passes.
    rules.files_over_limit =
        int(std::count_if(file_sizes.begin(), file_sizes.end(),
                          [](qint64 size) { return size > registry_file_limit; }));
    // Outside this branch fitting keeps its 0, which then means "not computed" rather than "no
    // record fits"; read it only when files_over_limit is above 0.
    if (rules.files_over_limit > 0) {
        rules.broken.push_back({&registry_file_rule()});
        rules.fitting = sizes.largest_fitting();
    }
    return rules;
}

QStringList batch_rules::lines() const {
    QStringList listed;
    for (const registry_problem& problem : broken) {
        QString line = registry_problem_line(problem);
        // The row is recognised by its address, the one of() stored, so a copy of the row would
        // lose the suffix. With 2 of 5 files too large it begins "(больше: 2 из 5".
        if (problem.rule == &registry_file_rule())
            line += QStringLiteral(" (больше: %1 из %2; %3)")
                        .arg(files_over_limit)
                        .arg(files)
                        .arg(fitting_text(fitting));
        listed << line;
    }
    return listed;
}

QStringList batch_rules::warnings() const {
    if (shared_sticker == 0)
        return {};
    return {shared_text(sticker, shared_sticker)};
}

int shared_sticker_count(const form_model& model) {
    // Only the single mode repeats a sticker; an unfit verdict writes none, and an
    // empty field writes none either.
    if (!model.fit || model.numbers.stickers != sticker_mode::single ||
        written_text(model.stickerNum).isEmpty())
        return 0;
    // A list, when present, decides the count even if empty; total_results serves only without
    // one.
    const int instruments = model.numbers.list ? model.numbers.list->size() : model.total_results;
    // One instrument may rightly carry the sticker: 1 gives 0, 40 gives 40.
    return instruments > 1 ? instruments : 0;
}

QString shared_sticker_text(const form_model& model) {
    const int count = shared_sticker_count(model);
    return count > 0 ? shared_text(written_text(model.stickerNum), count) : QString();
}

QString fitting_text(int fitting) {
    return fitting > 0 ? QStringLiteral("уместится при %1 записях в файле").arg(fitting)
                       : QStringLiteral("даже одна запись не умещается");
}

} // namespace veltora
