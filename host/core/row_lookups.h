// Answers to look-ups (sql/row_lookup.h) from their table read once per
// snapshot version.
//
// A tree asks, for every contended resource, for its rows at each hub: some
// six thousand SQLite searches on a large enterprise, each finding a row or
// two. Here the table is read once, in rowid order, and its rows are kept
// by the values the look-up compares, so each statement is answered by one
// search in memory. The rows are the very cells SQLite would deliver, in
// the same order. Only a comparison whose outcome is plain is answered:
// text columns under the BINARY or RTRIM collation in a UTF-8 database,
// compared with text values; a row whose compared value is not text never
// equals one, as in SQLite. Anything else is left to SQLite.
//
// Safe to share between threads; the first thread that needs a table reads
// it while the others wait. Bounded in bytes: a table too large is not
// kept, and its look-ups go to SQLite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "sql/cells.h"
#include "sql/query.h"
#include "sql/snapshot.h"
#include "sql/snapshot_version.h"

namespace host {

class RowLookups {
public:
    static constexpr std::size_t defaultCapacity = 64u << 20;
    explicit RowLookups(std::size_t capacityBytes = defaultCapacity);
    RowLookups(const RowLookups&) = delete;
    RowLookups& operator=(const RowLookups&) = delete;

    struct Table;
    // What a look-up found: rows of a table read here, which `table` keeps.
    struct Found {
        std::shared_ptr<const Table> table;
        const std::vector<uint32_t>* rows = nullptr; // places in the table's rows; null: none
        const std::vector<sql::Cell>& row(std::size_t i) const;
        std::size_t size() const { return rows ? rows->size() : 0; }
    };

    // The rows `query` reads from `snapshot`, when its statement is a
    // look-up answered here; false when SQLite must answer it.
    bool find(sql::Snapshot& snapshot, const sql::Query& query, Found& found);

    // Tables read, and tables that could not be kept, since the last change
    // of version.
    std::size_t tablesRead() const;

private:
    std::size_t capacity_;
    mutable std::mutex mutex_;
    bool holdsVersion_ = false;
    sql::SnapshotVersion version_;
    // By what was read (table, columns, compared columns); null when the
    // snapshot cannot answer such look-ups here.
    std::unordered_map<std::string, std::shared_ptr<const Table>> tables_;
    std::size_t bytes_ = 0;
};

} // namespace host
