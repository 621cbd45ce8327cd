// Runs a fuzz target's property over stored inputs without libFuzzer: each
// argument is a file or a directory of files. ctest runs it over the seeds and
// over every input that once broke a property, so they stay in the ordinary suite.

#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    int inputs = 0;
    for (int argument = 1; argument < argc; ++argument) {
        const QString path = QFile::decodeName(argv[argument]);
        QStringList files;
        if (QFileInfo(path).isDir()) {
            const QDir directory(path);
            for (const QString& name : directory.entryList(QDir::Files, QDir::Name))
                files.append(directory.filePath(name));
        } else {
            files.append(path);
        }
        for (const QString& file_path : files) {
            QFile file(file_path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(file_path),
                             qPrintable(file.errorString()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            std::fprintf(stderr, "%s\n", qPrintable(file_path));
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++inputs;
        }
    }
    std::fprintf(stderr, "%d inputs kept every property\n", inputs);
    // No input at all means a missing corpus, not a pass.
    return inputs > 0 ? 0 : 1;
}
