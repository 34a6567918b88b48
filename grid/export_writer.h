// Writes rows as they come to a file: CSV (RFC 4180, a header row, UTF-8, quotes only where needed)
// or JSON (an array of objects: numbers as numbers, NULL as null, bytes as base64). JSON is written
// by hand because Qt's JSON classes build the whole document in memory before writing a byte.
#pragma once

#include <QIODevice>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient/record_set.h"

namespace grid {

enum class ExportFormat { Csv, Json };

class ExportWriter {
  public:
    ExportWriter(QIODevice& out, ExportFormat format, std::vector<dbclient::Field> fields,
                 char separator = ',');
    void writeRow(const std::vector<dbclient::Value>& values);
    // One row of the fields' cells; a null cell is one left out (empty in CSV, null in JSON).
    void writeCells(const std::vector<const dbclient::Value*>& cells);
    // Closes the JSON array; fails (Failure) when the device refused a write.
    void finish();

  private:
    void beginRow();
    void writeCell(std::size_t column, const dbclient::Value* value);
    void endRow();
    void put(const std::string& text);
    void flushIfFull();

    QIODevice& out_;
    const ExportFormat format_;
    const std::vector<dbclient::Field> fields_;
    std::vector<std::string> jsonNames_;
    const char separator_;
    std::string buffer_;
    bool first_ = true;
    bool failed_ = false;
};

// One CSV field, quoted when it holds the separator, a quote or a line break.
std::string csvField(const std::string& text, char separator);
void appendCsvField(std::string& out, std::string_view text, char separator);
// A JSON string literal.
std::string jsonString(const std::string& text);

}  // namespace grid
