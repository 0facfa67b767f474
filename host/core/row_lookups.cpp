#include "core/row_lookups.h"

#include <sqlite3.h>

#include <cstring>
#include <string_view>

#include "sql/column_types.h"
#include "sql/schema.h"
#include "sql/text_hash.h"

namespace host {

struct RowLookups::Table {
    std::vector<sql::ColumnSpec> columns;       // of the cells, as SQLite declares them
    std::vector<std::vector<sql::Cell>> rows;   // in rowid order
    std::vector<bool> trims;                    // per compared column: its collation is RTRIM
    std::unordered_map<std::string, std::vector<uint32_t>, sql::TextHash, std::equal_to<>> byKey;
    std::size_t bytes = 0;
};

namespace {

std::string quoted(std::string_view name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Adds one compared value to a key: its length, then its bytes, trailing
// blanks left out under RTRIM, so that no two lists of values make the same
// key.
void addToKey(std::string& key, const char* bytes, std::size_t n, bool trim) {
    if (trim)
        while (n > 0 && bytes[n - 1] == ' ') --n;
    const auto length = static_cast<uint32_t>(n);
    key.append(reinterpret_cast<const char*>(&length), sizeof length);
    key.append(bytes, n);
}

bool utf8(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA main.encoding", -1, &s, nullptr) != SQLITE_OK) return false;
    bool yes = false;
    if (sqlite3_step(s) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        yes = text && std::strcmp(text, "UTF-8") == 0;
    }
    sqlite3_finalize(s);
    return yes;
}

// Whether `column` compares as plain text under BINARY or RTRIM (`trim`).
bool plainText(sqlite3* db, const std::string& table, const std::string& column, bool& trim) {
    const char* declared = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db, "main", table.c_str(), column.c_str(), &declared, &collation, nullptr,
                                      nullptr, nullptr) != SQLITE_OK)
        return false;
    sql::ColumnSpec spec;
    if (!declared || !sql::columnTypeFromDeclared(declared, spec) || spec.type != sql::ColumnType::Char) return false;
    if (!collation) return false;
    trim = sqlite3_stricmp(collation, "RTRIM") == 0;
    return trim || sqlite3_stricmp(collation, "BINARY") == 0;
}

// Reads the table for look-ups like `lookUp`; null when they cannot be
// answered from it, or it would take more than `room` bytes.
std::shared_ptr<RowLookups::Table> readTable(sqlite3* db, const sql::RowLookUp& lookUp, std::size_t room) {
    const sql::CatalogTable& t = sql::catalog().tables[static_cast<std::size_t>(lookUp.table)];
    auto table = std::make_shared<RowLookups::Table>();
    if (!utf8(db)) return nullptr;
    for (const std::string& column : lookUp.keyColumns) {
        bool trim = false;
        if (!plainText(db, t.name, column, trim)) return nullptr;
        table->trims.push_back(trim);
    }
    const std::string name = quoted(t.name);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < lookUp.selected.size(); ++i)
        sql += (i ? ", " : "") + name + "." + quoted(t.columns[static_cast<std::size_t>(lookUp.selected[i])].name);
    for (const std::string& column : lookUp.keyColumns) sql += ", " + name + "." + quoted(column);
    sql += " FROM main." + name + " ORDER BY " + name + ".rowid";

    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    const int selected = static_cast<int>(lookUp.selected.size());
    for (int i = 0; i < selected; ++i) {
        sql::ColumnSpec spec;
        const char* declared = sqlite3_column_decltype(s, i);
        const char* columnName = sqlite3_column_name(s, i);
        spec.name = columnName ? columnName : "";
        if (!declared || !sql::columnTypeFromDeclared(declared, spec)) {
            sqlite3_finalize(s);
            return nullptr;
        }
        table->columns.push_back(std::move(spec));
    }
    std::string key;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        key.clear();
        bool text = true;
        for (std::size_t k = 0; k < table->trims.size() && text; ++k) {
            const int at = selected + static_cast<int>(k);
            // Only a text value can equal the text a look-up compares with.
            text = sqlite3_column_type(s, at) == SQLITE_TEXT;
            if (!text) break;
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, at));
            const int n = sqlite3_column_bytes(s, at);
            if (!bytes && n > 0) text = false;
            else addToKey(key, bytes ? bytes : "", static_cast<std::size_t>(n), table->trims[k]);
        }
        if (!text) continue;
        std::vector<sql::Cell> row(static_cast<std::size_t>(selected));
        std::size_t bytes = sizeof row + row.size() * sizeof(sql::Cell) + key.size() + sizeof(uint32_t);
        for (int i = 0; i < selected; ++i) {
            sql::readCell(s, i, table->columns[static_cast<std::size_t>(i)], row[static_cast<std::size_t>(i)]);
            bytes += row[static_cast<std::size_t>(i)].bytes.size();
        }
        table->bytes += bytes;
        if (table->bytes > room) {
            sqlite3_finalize(s);
            return nullptr;
        }
        table->byKey[key].push_back(static_cast<uint32_t>(table->rows.size()));
        table->rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return nullptr;
    return table;
}

bool sameColumns(const std::vector<sql::ColumnSpec>& a, const std::vector<sql::ColumnSpec>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].width != b[i].width) return false;
    }
    return true;
}

} // namespace

const std::vector<sql::Cell>& RowLookups::Found::row(std::size_t i) const { return table->rows[(*rows)[i]]; }

RowLookups::RowLookups(std::size_t capacityBytes) : capacity_(capacityBytes) {}

std::size_t RowLookups::tablesRead() const {
    std::lock_guard lock(mutex_);
    return tables_.size();
}

bool RowLookups::find(sql::Snapshot& snapshot, const sql::Query& query, Found& found) {
    const sql::RowLookUp& lookUp = query.lookUp();
    if (!lookUp.isLookUp() || lookUp.keyValues.size() != lookUp.keyColumns.size()) return false;
    const std::vector<sql::BoundValue>& values = query.values();
    for (int v : lookUp.keyValues) {
        if (v < 0 || static_cast<std::size_t>(v) >= values.size()) return false;
        const sql::BoundValue& value = values[static_cast<std::size_t>(v)];
        if (value.isNull || !value.isText) return false;
    }

    std::shared_ptr<const Table> table;
    {
        std::lock_guard lock(mutex_);
        const sql::SnapshotVersion& version = snapshot.version();
        if (!holdsVersion_ || !(version_ == version)) {
            tables_.clear();
            bytes_ = 0;
            version_ = version;
            holdsVersion_ = true;
        }
        const std::string& signature = lookUp.signature;
        if (const auto kept = tables_.find(signature); kept != tables_.end()) {
            table = kept->second;
        } else {
            std::shared_ptr<Table> read = readTable(snapshot.db(), lookUp, capacity_ - bytes_);
            if (read) bytes_ += read->bytes;
            table = read;
            tables_.emplace(signature, table);
        }
    }
    if (!table || !sameColumns(table->columns, query.columns())) return false;

    std::string key;
    for (std::size_t k = 0; k < lookUp.keyValues.size(); ++k) {
        const std::string& text = values[static_cast<std::size_t>(lookUp.keyValues[k])].text;
        addToKey(key, text.data(), text.size(), table->trims[k]);
    }
    found.table = table;
    const auto match = table->byKey.find(std::string_view(key));
    found.rows = match == table->byKey.end() ? nullptr : &match->second;
    return true;
}

} // namespace host
