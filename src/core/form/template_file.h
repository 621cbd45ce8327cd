#pragma once

// A template keeps a whole form in a JSON file that a person can read and edit:
// a format name and version at the top, then one object per part of the form with
// keys named after what they hold, the means pages as arrays. Writing is
// deterministic (fixed key order, fixed layout), so saving, opening and saving
// again gives the same bytes.

#include "form_model.h"
#include "number_list.h"
#include "registry_rules.h"
#include "serial_number.h"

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
// The largest template the form can give, from its limits, with every character
// in its widest written form (\uXXXX, six bytes per UTF-16 unit): a full number
// list with stickers, one entry per line; both strips full of pages whose texts
// are at their limit; and an allowance for the other fields. The boxes without a
// length limit are not counted: a save that would pass this is refused, so every
// template saved opens again, and the reader still never takes a bigger file whole.
namespace template_budget {
constexpr qint64 widest_unit = 6;
constexpr qint64 quoted_line = 4; // the quotes, the comma and the line break
constexpr qint64 list =
    qint64(form_limits::total_results_max) *
    (instrument_number_max * widest_unit + quoted_line + sticker_run::digits + quoted_line);
constexpr qint64 page_texts = 3; // type and two more texts, on either kind of page
constexpr qint64 page_text = form_limits::page_text_max * widest_unit + 64; // key, indent
constexpr qint64 page = page_texts * page_text + 256;                       // braces, the year
constexpr qint64 pages = 2 * qint64(template_pages_max) * page;
constexpr qint64 other_fields = 1024 * 1024;
} // namespace template_budget
constexpr qint64 template_size_max =
    template_budget::list + template_budget::pages + template_budget::other_fields;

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
// failed save leaves the former template as it was. Works for an incomplete form;
// a form whose template would pass template_size_max is refused, saying so.
std::optional<template_failure> save_template(const QString& path, const form_model& model);

// The file's problems name nothing of the file itself; the caller names it.
// `bytes_read`, when given, receives the bytes the model was read from (the
// journal keeps their digest), or a null array when the file was not read.
std::variant<form_model, QStringList> open_template(const QString& path,
                                                    QByteArray* bytes_read = nullptr);

} // namespace veltora
