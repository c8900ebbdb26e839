#!/usr/bin/env python3
"""Reads a table of a running program over the accessibility bus.

usage: read-accessible-table.py <application name> <table name> [seconds]

Prints one JSON document: {"columns": [...header names...], "rows":
[[{"name": ..., "checked": bool}, ...], ...]}, read through AT-SPI as a
screen reader reads it. Exit code 77 when the accessibility bus cannot be
reached at all; 1 when the program or the table does not show up in time.
"""
import json
import sys
import time

try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
except (ImportError, ValueError) as error:
    print(f"read-accessible-table: no AT-SPI bindings: {error}", file=sys.stderr)
    sys.exit(77)

TABLE_ROLES = {Atspi.Role.TABLE, Atspi.Role.TREE_TABLE, Atspi.Role.TREE}
MAX_NODES = 20000


def find(node, wanted, budget):
    """The first node below `node` for which wanted(node) holds, depth first."""
    stack = [node]
    while stack and budget[0] > 0:
        current = stack.pop()
        budget[0] -= 1
        try:
            if wanted(current):
                return current
            count = current.get_child_count()
        except Exception:
            continue
        for index in reversed(range(min(count, 2000))):
            try:
                child = current.get_child_at_index(index)
            except Exception:
                child = None
            if child is not None:
                stack.append(child)
    return None


def cell_text(cell):
    states = cell.get_state_set()
    return {"name": cell.get_name() or "", "checked": states.contains(Atspi.StateType.CHECKED)}


def read_table(table):
    interface = "Table" in table.get_interfaces()
    columns = []
    rows = []
    if interface:
        column_count = Atspi.Table.get_n_columns(table)
        row_count = Atspi.Table.get_n_rows(table)
        for column in range(column_count):
            header = Atspi.Table.get_column_header(table, column)
            columns.append(header.get_name() if header is not None else "")
        for row in range(row_count):
            rows.append([cell_text(Atspi.Table.get_accessible_at(table, row, column))
                         for column in range(column_count)])
    return {"columns": columns, "rows": rows}


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    application_name, table_name = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + (float(sys.argv[3]) if len(sys.argv) > 3 else 20.0)
    try:
        desktop = Atspi.get_desktop(0)
        desktop.get_child_count()
    except Exception as error:
        print(f"read-accessible-table: the accessibility bus cannot be reached: {error}", file=sys.stderr)
        return 77
    while True:
        application = find(desktop, lambda n: n.get_role() == Atspi.Role.APPLICATION
                           and n.get_name() == application_name, [MAX_NODES])
        table = application and find(application, lambda n: n.get_role() in TABLE_ROLES
                                     and n.get_name() == table_name, [MAX_NODES])
        if table is not None:
            print(json.dumps(read_table(table), ensure_ascii=False))
            return 0
        if time.monotonic() > deadline:
            names = [desktop.get_child_at_index(i).get_name() for i in range(desktop.get_child_count())]
            print(f"read-accessible-table: no table {table_name!r} in {application_name!r} "
                  f"(applications: {names})", file=sys.stderr)
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
