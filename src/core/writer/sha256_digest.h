#pragma once

#include <QString>

#include <memory>

namespace veltora {

// SHA-256 of bytes given piece by piece, through OpenSSL's libcrypto, which uses
// the processor's SHA instructions where it has them: the journal records each
// file's digest as it is written, so that a file can later be told unchanged
// without trusting its size or date.
class sha256_digest final {
public:
    sha256_digest();
    ~sha256_digest();
    sha256_digest(sha256_digest&&) noexcept;
    sha256_digest& operator=(sha256_digest&&) noexcept;

    void add(const char* bytes, qsizetype size);
    // The digest of everything added, in lowercase hex; starts the next one afresh.
    QString finish();

    // The digest of the file at `path`, or an empty text with `failure` set.
    static QString of_file(const QString& path, QString* failure);

private:
    struct state;
    std::unique_ptr<state> current;
};

} // namespace veltora
