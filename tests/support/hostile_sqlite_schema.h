// An SQLite schema of names a user may give, for the tests that read schemas back.
#pragma once

namespace testsupport {

// Names a user may give: spaces, quotes of every kind, tabs, newlines, letters beyond ASCII, dots,
// texts that read like node texts; with the table options and constraints SQLite knows.
inline constexpr const char* kHostileSqliteSchema = R"sql(
CREATE TABLE "has space" (id INTEGER PRIMARY KEY, "col with space" TEXT COLLATE NOCASE, "it's" INT);
CREATE TABLE "it's" (id INTEGER PRIMARY KEY AUTOINCREMENT, "quo""te" VARCHAR(10) DEFAULT 'a''b (c)');
CREATE TABLE "tab	name" ("new
line" TEXT NOT NULL, [bracket col] REAL, `back tick` BLOB, PRIMARY KEY ("new
line")) WITHOUT ROWID;
CREATE TABLE "Grüße" ("Straße" TEXT DEFAULT 'München', "日本語" INTEGER CHECK ("日本語" > 0)) STRICT;
CREATE TABLE "a.b" (x INT REFERENCES "has space" (id) ON DELETE CASCADE, y INT, z AS (x + y),
  UNIQUE (x, y), FOREIGN KEY (y) REFERENCES "it's");
CREATE TABLE "x   (Table)" ("   (Column)" TEXT, " lead" TEXT, "trail " TEXT /* a comment ( */, -- and this
  "COLLATE" TEXT COLLATE "RTRIM");
CREATE TABLE "Mixed" (Id INTEGER, "ID2" DECIMAL(7, 2), PRIMARY KEY (Id, "ID2"));
CREATE INDEX "idx ""q""" ON "a.b" (x, y DESC);
CREATE INDEX "idx expr" ON "has space" (lower("col with space")) WHERE id > 0;
CREATE VIEW "Dept Payroll" AS SELECT id AS "the id", "col with space" FROM "has space";
CREATE VIEW "v	tab" AS SELECT * FROM "Grüße";
CREATE TRIGGER "instead" INSTEAD OF INSERT ON "Dept Payroll" BEGIN SELECT 1; END;
CREATE VIRTUAL TABLE "fts text" USING fts5(body, "title it's");
INSERT INTO "it's" ("quo""te") VALUES ('one'), ('two');
)sql";

}  // namespace testsupport
