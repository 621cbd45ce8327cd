#pragma once

#include <QStringList>

#include <vector>

namespace veltora {

// The journal's tables, one schema for SQLite and PostgreSQL: portable types
// (TEXT, BIGINT, SMALLINT for flags, times as ISO 8601 UTC text) and statements
// both accept. Only the generated key is spelt per backend (`id_column`), and
// SQLite keeps the tables read by their key WITHOUT ROWID (one tree per table
// instead of a table and its key's index).
//
// Step k of the result takes the schema from version k to k + 1; a new version
// appends a step and never edits an old one.
std::vector<QStringList> journal_schema_steps(const QString& id_column, bool sqlite);

} // namespace veltora
