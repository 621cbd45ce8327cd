#pragma once

// What every fuzz target shares: the entry point libFuzzer calls, the way the
// input bytes are cut into values, and the check that stops at a broken property.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A broken property is a crash for libFuzzer (it keeps the input) and a failed
// test for the replay program that ctest runs.
[[noreturn]] inline void property_broken(const char* property, const QString& detail) {
    std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.toUtf8().constData());
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzz::property_broken(#condition, (detail));                                           \
    } while (false)

// The input cut into pieces at every 0xFF byte, which never occurs in UTF-8, so
// that each piece can still hold any text. Pieces past the end are empty.
class pieces final {
public:
    pieces(const std::uint8_t* data, std::size_t size)
        : all(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size))) {}

    QByteArray next_bytes() {
        if (position > all.size())
            return QByteArray();
        int end = all.indexOf('\xff', position);
        if (end < 0)
            end = all.size();
        const QByteArray piece = all.mid(position, end - position);
        position = end + 1;
        return piece;
    }

    // UTF-8 text; with `utf16` the bytes are read as UTF-16 instead, which also
    // reaches lone surrogates that pasted text can carry.
    QString next_text(bool utf16 = false) {
        const QByteArray bytes = next_bytes();
        if (utf16)
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                      bytes.size() / 2);
        // With the size given, so that a NUL stays in the text as typed text can hold one.
        return QString::fromUtf8(bytes.constData(), bytes.size());
    }

    // A small number from the next piece's first bytes, within [0, limit).
    unsigned next_number(unsigned limit) {
        const QByteArray bytes = next_bytes();
        unsigned value = 0;
        for (int index = 0; index < bytes.size() && index < 4; ++index)
            value = value * 256 + std::uint8_t(bytes.at(index));
        return limit == 0 ? 0 : value % limit;
    }

private:
    QByteArray all;
    int position = 0;
};

} // namespace fuzz
