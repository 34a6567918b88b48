// Makes the everyday-work table: kv_bench_make_work_sqlite FILE [ROWS] (10,000,000 rows by default).
// `big` has an INTEGER PRIMARY KEY, an indexed `code` that runs in another order than the key, a
// name, an amount and a note, about 80 bytes a row.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kv_bench_make_work_sqlite FILE [ROWS]\n");
        return 2;
    }
    const long rows = argc > 2 ? std::atol(argv[2]) : 10000000;
    std::remove(argv[1]);
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    // code = id * 7919 mod rows + 1: every value once, scattered (7919 is a prime).
    const std::string n = std::to_string(rows);
    const std::string sql =
        "pragma journal_mode = off; pragma synchronous = off;"
        "create table big (id integer primary key, code integer not null, name text not null, "
        "amount real, note text);"
        "with recursive g(i) as (select 1 union all select i + 1 from g where i < " +
        n +
        ") "
        "insert into big select i, (i * 7919) % " +
        n +
        " + 1, 'name ' || i, (i % 100000) / 100.0, "
        "hex(randomblob(12)) from g;"
        "create index big_code on big(code);"
        "analyze;";
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) std::fprintf(stderr, "cannot make the table: %s\n", error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
