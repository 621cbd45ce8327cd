#pragma once

// A template keeps a whole form in a JSON file that a person can read and edit:
// a format name and version at the top, then one object per part of the form with
// keys named after what they hold, the means pages as arrays. Writing is
// deterministic (fixed key order, fixed layout), so saving, opening and saving
// again gives the same bytes.

#include "form_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace veltora {

constexpr char template_format[] = "veltora-template";
constexpr int template_version = 1;
// Pages of one means strip: far beyond any real verification, and few enough
// that the window opens them at once.
constexpr int template_pages_max = 300;
// A real template is a few kilobytes; the limit keeps a wrong file (a device, a
// huge dump) from being read whole.
constexpr qint64 template_size_max = 16 * 1024 * 1024;

// The template's text, UTF-8.
QByteArray template_bytes(const form_model& model);

// Every problem of the text, one line each (the first ones, then how many more:
// see problem_list), or the model it describes; never a part of one.
std::variant<form_model, QStringList> read_template(const QByteArray& bytes);

struct template_failure {
    QString file;
    QString reason;
};

// Written to a temporary file and renamed into place only when complete, so a
// failed save leaves the former template as it was. Works for an incomplete form.
std::optional<template_failure> save_template(const QString& path, const form_model& model);

// The file's problems name nothing of the file itself; the caller names it.
std::variant<form_model, QStringList> open_template(const QString& path);

} // namespace veltora
