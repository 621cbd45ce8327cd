/*
 * Collects the registry rules a form breaks and adds the file size rule, which depends on how the
 * batch is cut into files. The counts kept by of() are what lines() later uses to extend the size
 * problem's text.
 */
#include "batch_rules.h"

#include <algorithm>

namespace veltora {

batch_rules batch_rules::of(const form_model& model, const batch_size& sizes, int results_in_app) {
    batch_rules rules;
    rules.broken = registry_problems(model);
    const std::vector<qint64> file_sizes = sizes.file_sizes(results_in_app);
    rules.files = int(file_sizes.size());
    // The comparison is strict: a file of exactly registry_file_limit bytes passes.
    rules.files_over_limit =
        int(std::count_if(file_sizes.begin(), file_sizes.end(),
                          [](qint64 size) { return size > registry_file_limit; }));
    // However many files are too large, one problem is added, and the fitting count is worked out
    // only in this case.
    if (rules.files_over_limit > 0) {
        rules.broken.push_back({registry_rule::file_size});
        rules.fitting = sizes.largest_fitting();
    }
    return rules;
}

QStringList batch_rules::lines() const {
    QStringList listed;
    for (const registry_problem& problem : broken) {
        QString line = registry_problem_line(problem);
        if (problem.rule == registry_rule::file_size)
            line += QStringLiteral(" (больше: %1 из %2; %3)")
                        .arg(files_over_limit)
                        .arg(files)
                        .arg(fitting_text(fitting));
        listed << line;
    }
    return listed;
}

QString fitting_text(int fitting) {
    return fitting > 0 ? QStringLiteral("уместится при %1 записях в файле").arg(fitting)
                       : QStringLiteral("даже одна запись не умещается");
}

} // namespace veltora
