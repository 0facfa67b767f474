// Look-ups answered from a table read once give exactly what SQLite gives:
// the same cells in the same order, whatever blanks, case, blobs and nulls
// the snapshot holds, and under the collation its schema declares.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/data_source.h"
#include "core/row_lookups.h"
#include "sql/query.h"
#include "sql/schema.h"
#include "sql/snapshot.h"

namespace {

using host::sql::Cell;
using host::sql::Snapshot;

std::string quoted(const std::string& v) {
    std::string s = "'";
    for (char c : v) s += c == '\'' ? std::string("''") : std::string(1, c);
    return s + "'";
}

std::string summary(const std::string& node, const std::string& major, const std::string& minor) {
    return "SELECT MAJORNAME, MINORNAME, OWNTASKCT, SYSNAME FROM VELDA.MGLBLENQ AT (\"" + node +
           "\") WHERE MAJORNAME = " + quoted(major) + " AND " + quoted(minor) + " = MINORNAME";
}

// Every row of `text` as a source delivers it: each cell, "<null>" for none.
std::vector<std::string> rowsOf(host::DataSource& source, const std::string& text) {
    std::vector<std::string> out;
    std::string error;
    host::StatementKind kind{};
    EXPECT_TRUE(source.check(text, kind, error)) << error;
    auto result = source.open(text, error);
    EXPECT_TRUE(result) << error;
    if (!result) return out;
    const std::vector<Cell>* row = nullptr;
    while (result->next(row, error) == host::sql::Query::Step::Row) {
        std::string line;
        for (const Cell& c : *row) line += (c.null ? "<null>" : c.bytes) + "|";
        out.push_back(line);
    }
    return out;
}

const char* const rowsScript =
    "INSERT INTO MGLBLENQ (AT_NODE, MAJORNAME, MINORNAME, OWNTASKCT, SYSNAME) VALUES "
    "('N', 'SYSDSN', 'A', 1, 'S1'), ('N', 'SYSDSN  ', 'A', 2, 'S2'), ('N', 'SYSDSN', 'A  ', 3, NULL),"
    "('N', 'sysdsn', 'A', 4, 'S4'), ('N', X'535953444E', 'A', 5, 'S5'), ('N', NULL, 'A', 6, 'S6'),"
    "('P', 'SYSDSN', 'A', 7, 'S7'), ('N', 'SYSDSN ', 'B', 8, 'S8'), ('N', ' SYSDSN', 'A', 9, 'S9'),"
    "('N', 'SYSDSN' || char(0), 'A', 10, 'S10'), ('N  ', 'SYSDSN', 'A', 11, 'S11'), ('N', 'SYSDSN', '', 12, 'S12'),"
    "('N', 'SYSDSN', 'A', 13, 'S13');";

// Asks every look-up of names around the stored ones with and without the
// look-ups; the look-ups must have answered and agreed every time.
void expectSameAsSqlite(Snapshot& snapshot, bool answeredHere) {
    host::SnapshotSource plain(snapshot);
    host::RowLookups lookups;
    host::SnapshotSource lookingUp(snapshot, nullptr, &lookups);
    int found = 0;
    for (const char* node : {"N", "P"})
        for (const char* major : {"SYSDSN", "SYSDSN  ", "sysdsn", " SYSDSN", "SYS", ""})
            for (const char* minor : {"A", "A ", "B", ""}) {
                const std::string text = summary(node, major, minor);
                const auto expected = rowsOf(plain, text);
                EXPECT_EQ(rowsOf(lookingUp, text), expected) << text;
                found += static_cast<int>(expected.size());
            }
    EXPECT_GT(found, 10);
    EXPECT_EQ(lookups.tablesRead(), 1u);
    std::string error;
    auto query = host::sql::Query::prepare(snapshot, summary("N", "SYSDSN", "A"), error);
    ASSERT_TRUE(query) << error;
    host::RowLookups::Found rows;
    EXPECT_EQ(lookups.find(snapshot, *query, rows), answeredHere);
}

TEST(RowLookups, AnswerAsSqliteDoesUnderRtrim) {
    std::string error;
    auto snapshot = Snapshot::createInMemory(error);
    ASSERT_TRUE(snapshot) << error;
    ASSERT_TRUE(snapshot->exec(rowsScript, error)) << error;
    expectSameAsSqlite(*snapshot, true);
}

// A producer's schema may declare the names without COLLATE RTRIM, or with
// another collation: blanks then count, or SQLite alone knows.
TEST(RowLookups, AnswerAsSqliteDoesUnderTheCollationTheSchemaDeclares) {
    for (const char* collation : {"", "COLLATE NOCASE"}) {
        std::string schema(host::sql::schemaText());
        const std::string declared = "MAJORNAME   CHAR(8) COLLATE RTRIM";
        const auto at = schema.find(declared);
        ASSERT_NE(at, std::string::npos);
        schema.replace(at, declared.size(), std::string("MAJORNAME CHAR(8) ") + collation);
        const std::string path = ::testing::TempDir() + "row_lookups_" + std::to_string(*collation != 0) + ".db";
        std::remove(path.c_str());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, (schema + rowsScript).c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
        std::string error;
        auto snapshot = Snapshot::openFile(path, error);
        ASSERT_TRUE(snapshot) << error;
        expectSameAsSqlite(*snapshot, *collation == 0);
        snapshot.reset();
        std::remove(path.c_str());
    }
}

TEST(RowLookups, OnlyEqualitiesOfNamesWithLiteralsAtOneNodeAreLookUps) {
    std::string error;
    auto snapshot = Snapshot::createInMemory(error);
    ASSERT_TRUE(snapshot) << error;
    ASSERT_TRUE(snapshot->exec(rowsScript, error)) << error;
    auto lookUp = [&](const std::string& text) {
        auto query = host::sql::Query::prepare(*snapshot, text, error);
        EXPECT_TRUE(query) << error << "\n  in: " << text;
        return query ? query->lookUp() : host::sql::RowLookUp{};
    };
    const auto found = lookUp(summary("N", "SYSDSN", "A"));
    ASSERT_TRUE(found.isLookUp());
    EXPECT_EQ(found.keyColumns, (std::vector<std::string>{"AT_NODE", "MAJORNAME", "MINORNAME"}));
    const std::string from = "SELECT MAJORNAME FROM VELDA.MGLBLENQ AT (\"N\") WHERE ";
    for (const char* where : {"MAJORNAME = 'A' OR MINORNAME = 'B'", "MAJORNAME LIKE 'SYS*'",
                                     "MAJORNAME <> 'A'", "OWNTASKCT = 1", "MAJORNAME = MINORNAME",
                                     "SUBSTR(MINORNAME, 1, 2) = 'AB'", "NOT MAJORNAME = 'A'"})
        EXPECT_FALSE(lookUp(from + where).isLookUp()) << where;
    EXPECT_FALSE(lookUp("SELECT MAJORNAME FROM VELDA.MGLBLENQ AT (\"N\")").isLookUp());
}

} // namespace
