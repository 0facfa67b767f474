#include "sql/row_lookup.h"

#include "sql/schema.h"

namespace host::sql {

namespace {

// The terms of a conjunction, nested ANDs opened.
void termsOf(const Condition& c, std::vector<const Condition*>& out) {
    if (c.kind != Condition::Kind::And) {
        out.push_back(&c);
        return;
    }
    for (const Condition& term : c.terms) termsOf(term, out);
}

// The bound value that carries the literal of `token`, or -1.
int valueOfToken(const std::vector<BoundValue>& values, int token) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].origin.kind == ValueOrigin::Kind::Literal && values[i].origin.token == token)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

RowLookUp rowLookUpOf(const Statement& statement, const std::vector<BoundValue>& values) {
    const Catalog& cat = catalog();
    RowLookUp none;
    if (statement.tables.size() != 1 || !statement.node || !statement.where) return none;
    const int table = statement.tables.front();
    const CatalogTable& t = cat.tables[static_cast<std::size_t>(table)];
    if (!t.routed) return none;

    RowLookUp lookUp;
    lookUp.table = table;
    for (const ColumnRef& c : statement.select) {
        if (c.table != table) return none;
        lookUp.selected.push_back(c.column);
    }
    int node = -1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].origin.kind == ValueOrigin::Kind::Node) node = static_cast<int>(i);
    }
    if (node < 0) return none;
    lookUp.keyColumns.emplace_back(routingColumn);
    lookUp.keyValues.push_back(node);

    std::vector<const Condition*> terms;
    termsOf(*statement.where, terms);
    for (const Condition* c : terms) {
        if (c->kind == Condition::Kind::True) continue;
        if (c->kind != Condition::Kind::Compare || c->op != "=") return none;
        const bool columnLeft = c->left.kind == Operand::Kind::Column;
        const Operand& column = columnLeft ? c->left : c->right;
        const Operand& literal = columnLeft ? c->right : c->left;
        if (column.kind != Operand::Kind::Column || literal.kind != Operand::Kind::Text) return none;
        if (column.column.table != table) return none;
        const ColumnSpec& spec = t.columns[static_cast<std::size_t>(column.column.column)];
        if (spec.type != ColumnType::Char) return none;
        const int value = valueOfToken(values, literal.token);
        if (value < 0) return none;
        lookUp.keyColumns.push_back(spec.name);
        lookUp.keyValues.push_back(value);
    }
    if (lookUp.keyColumns.size() < 2) return none;
    lookUp.signature = std::to_string(table) + ":";
    for (int c : lookUp.selected) lookUp.signature += std::to_string(c) + ",";
    for (const std::string& c : lookUp.keyColumns) lookUp.signature += ";" + c;
    return lookUp;
}

} // namespace host::sql
