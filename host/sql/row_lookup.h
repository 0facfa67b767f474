// Statements that look up rows of one routed table by equal values: "the
// rows of MGLBLENQ at this node whose MAJORNAME and MINORNAME are these".
// A tree asks one for every resource at every hub; such a statement can be
// answered from the table read once (core/row_lookups.h) instead of by a
// search in SQLite each time.
#pragma once

#include <string>
#include <vector>

#include "sql/statement.h"
#include "sql/translator.h"

namespace host::sql {

struct RowLookUp {
    int table = -1;                      // catalog index; -1: the statement is not a look-up
    std::vector<int> selected;           // the table's columns it delivers, in order
    std::vector<std::string> keyColumns; // compared with = (the node column first) ...
    std::vector<int> keyValues;          // ... each with this bound value
    std::string signature;               // what is read: the same for look-ups of the same rows

    bool isLookUp() const { return table >= 0; }
};

// The look-up a statement is, given the values its translation binds: one
// routed table, columns of it in the select list, and a WHERE of character
// columns each equal to a literal (ANDed, with SYSTEM.PARMA conditions
// allowed). Anything else is no look-up.
RowLookUp rowLookUpOf(const Statement& statement, const std::vector<BoundValue>& values);

} // namespace host::sql
