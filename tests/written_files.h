#pragma once

// Reading back what a batch wrote: a directory's entries, a file's bytes, and
// xmllint's verdict on it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace written {

// Every entry of the directory, hidden ones included, so a left-over temporary file shows.
inline QStringList entries(const QString& directory) {
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The bytes of every file in the directory, hidden ones included, by name
// without the batch's time stamp (its first 12 characters), so that two batches
// written in different minutes compare.
inline QMap<QString, QByteArray> files_in(const QString& directory) {
    QMap<QString, QByteArray> files;
    const QDir dir(directory);
    for (const QString& name : entries(directory))
        if (QFileInfo(dir.filePath(name)).isFile())
            files.insert(name.mid(12), contents(dir.filePath(name)));
    return files;
}

// Empty when xmllint finds the file well-formed, else its complaint.
inline QString xmllint_complaint(const QString& path) {
    QProcess xmllint;
    xmllint.start(QStringLiteral(XMLLINT_PATH), {QStringLiteral("--noout"), path});
    if (!xmllint.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish on ") + path;
    if (xmllint.exitStatus() != QProcess::NormalExit || xmllint.exitCode() != 0)
        return path + QStringLiteral(": ") + QString::fromLocal8Bit(xmllint.readAllStandardError());
    return QString();
}

inline bool well_formed(const QString& path) {
    return xmllint_complaint(path).isEmpty();
}

} // namespace written
