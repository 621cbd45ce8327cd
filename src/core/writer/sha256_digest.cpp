/*
 * Feeds bytes to one OpenSSL digest context, which is set up on construction, fed by add and read
 * out by finish. of_file runs a digest of its own over a file block by block, so memory use does
 * not grow with the file.
 */
#include "sha256_digest.h"
#include "system_error.h"

#include <QFile>

#include <openssl/evp.h>

#include <stdexcept>

namespace veltora {

struct sha256_digest::state {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    state() {
        if (!context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
    ~state() { EVP_MD_CTX_free(context); }
    state(const state&) = delete;
    state& operator=(const state&) = delete;
};

sha256_digest::sha256_digest()
    : current(std::make_unique<state>()) {}
// Defaulted here, where state is a complete type, as unique_ptr needs in order to delete it.
sha256_digest::~sha256_digest() = default;
sha256_digest::sha256_digest(sha256_digest&&) noexcept = default;
sha256_digest& sha256_digest::operator=(sha256_digest&&) noexcept = default;

void sha256_digest::add(const char* bytes, qsizetype size) {
    EVP_DigestUpdate(current->context, bytes, std::size_t(size));
}

QString sha256_digest::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(current->context, digest, &length);
    // A finalised context must be initialised again before it takes more bytes, so that add may
    // follow finish.
    EVP_DigestInit_ex(current->context, EVP_sha256(), nullptr);
    // fromRawData does not copy; toHex makes its own text while digest is still in scope, 64
    // characters for 32 bytes.
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QString sha256_digest::of_file(const QString& path, QString* failure) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (failure)
            *failure = system_error_text(file.errorString());
        return {};
    }
    sha256_digest digest;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) {
            if (failure)
                *failure = system_error_text(file.errorString());
            return {};
        }
        // End of file; an empty file still gets the digest of no bytes.
        if (read == 0)
            break;
        digest.add(block.constData(), read);
    }
    return digest.finish();
}

} // namespace veltora
