# SPDX-License-Identifier: ISC
# The examples' table (examples/table, whose header says what each column
# holds), as the shell tests read it, on this host and in the guests.
# example_rows TABLE: its rows, "name|lock|operands|ports|what it does",
# without its comments. example_names TABLE: the names, one a line.
# example_locks TABLE: the ports locks are named after, each once, in order.
example_rows() { grep -v -e '^#' -e '^$' "$1"; }
example_names() { example_rows "$1" | cut -d '|' -f 1; }
example_locks() { example_rows "$1" | cut -d '|' -f 2 | sort -nu; }
