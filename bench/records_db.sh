# Sourced by the benchmark scripts: builds (once) an SQLite database with every field of every
# record of an address file in table t, the record ID as the row ID, from the records as
# lumidex-bench-search writes them. Needs $bench (that program) set.
#   records_db FILE DB
records_db() {
    local file="$1" db="$2"
    if [ -f "$db" ] && [ "$db" -nt "$file" ]; then
        return
    fi
    local csv="$db.csv"
    "$bench" "$file" --csv "$csv"
    rm -f "$db"
    # The fields of the generated file in field order.
    sqlite3 "$db" <<SQL
CREATE TABLE t(id INTEGER PRIMARY KEY, bewerkt INTEGER, naam TEXT, gebdatum TEXT, straat TEXT,
               postcode TEXT, plaats TEXT, telefoon TEXT, email TEXT, opmerking TEXT,
               nummer INTEGER, saldo INTEGER);
.mode csv
.import '$csv' t
SQL
    rm -f "$csv"
}

# The text columns of table t, and a query for the records with `$1` in any of them.
records_text_columns="naam gebdatum straat postcode plaats telefoon email opmerking"
like_all() {
    local w="" c
    for c in $records_text_columns; do
        w="${w:+$w OR }$c LIKE '%$1%'"
    done
    echo "SELECT id FROM t WHERE $w"
}
