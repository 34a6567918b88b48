/*
 * Formats rows as CSV or JSON into a string buffer and hands that to the device in large pieces.
 * The constructor writes the header row or the opening bracket, each row passes through beginRow,
 * writeCell and endRow, and finish writes what is left. A refused write is only remembered while
 * rows come in and is raised by finish, so a caller learns of it there. The free functions do the
 * quoting for both formats.
 */
#include "grid/export_writer.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "failure/failure.h"

namespace grid {

// Appends straight to out, so a value that needs no quotes is copied once. With a comma as
// separator, a"b,c becomes "a""b,c".
void appendCsvField(std::string& out, std::string_view text, char separator) {
    const bool plain = std::none_of(text.begin(), text.end(), [separator](char c) {
        return c == '"' || c == '\r' || c == '\n' || c == separator;
    });
    if (plain) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string csvField(const std::string& text, char separator) {
    std::string field;
    appendCsvField(field, text, separator);
    return field;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;  // UTF-8 passes as it is
                }
        }
    }
    return out + "\"";
}

namespace {

// JSON has no form for infinity or NaN, so these become null like a missing value. What is left
// after the tests must be a string, as std::get throws for any other type.
std::string jsonValue(const dbclient::Value& value) {
    if (dbclient::isNull(value)) return "null";
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value))
        return std::isfinite(*d) ? dbclient::toText(value) : std::string("null");
    if (const auto* blob = std::get_if<dbclient::Blob>(&value)) {
        const QByteArray bytes(reinterpret_cast<const char*>(blob->bytes.data()),
                               static_cast<qsizetype>(blob->bytes.size()));
        return "\"" + bytes.toBase64().toStdString() + "\"";
    }
    return jsonString(std::get<std::string>(value));
}

// Looked at after a whole row, so the buffer can exceed these 65,536 bytes by the rest of the row
// that crosses the mark.
constexpr std::size_t kFlushAt = 1 << 16;

}  // namespace

ExportWriter::ExportWriter(QIODevice& out, ExportFormat format, std::vector<dbclient::Field> fields,
                           char separator)
    : out_(out), format_(format), fields_(std::move(fields)), separator_(separator) {
    if (format_ == ExportFormat::Json) {
        // The names are escaped once here, with their colon, and not again for each row.
        for (const dbclient::Field& field : fields_) jsonNames_.push_back(jsonString(field.name) + ":");
        put("[");
        return;
    }
    std::string header;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i) header += separator_;
        header += csvField(fields_[i].name, separator_);
    }
    put(header + "\r\n");
}

void ExportWriter::writeRow(const std::vector<dbclient::Value>& values) {
    beginRow();
    // Stops at the shorter of the two lists, since writeCell looks up a JSON name by the column's
    // number.
    for (std::size_t i = 0; i < values.size() && i < fields_.size(); ++i) writeCell(i, &values[i]);
    endRow();
}

void ExportWriter::writeCells(const std::vector<const dbclient::Value*>& cells) {
    beginRow();
    for (std::size_t i = 0; i < cells.size() && i < fields_.size(); ++i) writeCell(i, cells[i]);
    endRow();
}

// The comma goes before a row and not after it, because at a row's end it is not known whether
// another follows.
void ExportWriter::beginRow() {
    if (format_ == ExportFormat::Json) buffer_ += first_ ? "\n{" : ",\n{";
}

void ExportWriter::writeCell(std::size_t column, const dbclient::Value* value) {
    if (format_ == ExportFormat::Json) {
        if (column) buffer_ += ',';
        buffer_ += jsonNames_[column];
        buffer_ += value ? jsonValue(*value) : std::string("null");
        return;
    }
    // Written before the test for NULL, so an empty cell keeps its place: 1, NULL, 3 becomes 1,,3.
    if (column) buffer_ += separator_;
    if (!value || dbclient::isNull(*value)) return;
    // Text, most of an export, is written from where it is.
    if (const auto* text = std::get_if<std::string>(value))
        appendCsvField(buffer_, *text, separator_);
    else
        appendCsvField(buffer_, dbclient::toText(*value), separator_);
}

void ExportWriter::endRow() {
    buffer_ += format_ == ExportFormat::Json ? "}" : "\r\n";
    first_ = false;
    flushIfFull();
}

void ExportWriter::put(const std::string& text) {
    buffer_ += text;
    flushIfFull();
}

// After a failed write the device is not written to again, but the buffer is still emptied, so
// that a long export does not pile up in memory.
void ExportWriter::flushIfFull() {
    if (buffer_.size() < kFlushAt) return;
    failed_ = failed_ || out_.write(buffer_.data(), static_cast<qint64>(buffer_.size())) !=
                             static_cast<qint64>(buffer_.size());
    buffer_.clear();
}

// To be called once, after the last row: up to then the tail of the export is only in the buffer.
// JSON without rows ends as "[]", otherwise the bracket gets its own line.
void ExportWriter::finish() {
    if (format_ == ExportFormat::Json) buffer_ += first_ ? "]\n" : "\n]\n";
    failed_ = failed_ || out_.write(buffer_.data(), static_cast<qint64>(buffer_.size())) !=
                             static_cast<qint64>(buffer_.size());
    buffer_.clear();
    if (failed_)
        throw failures::component("the file could not be written: " + out_.errorString().toStdString());
}

}  // namespace grid
