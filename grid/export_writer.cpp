#include "grid/export_writer.h"

#include <QByteArray>
#include <cmath>
#include <cstdio>

#include "failure/failure.h"

namespace grid {

std::string csvField(const std::string& text, char separator) {
    if (text.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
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

constexpr std::size_t kFlushAt = 1 << 16;

}  // namespace

ExportWriter::ExportWriter(QIODevice& out, ExportFormat format, std::vector<dbclient::Field> fields,
                           char separator)
    : out_(out), format_(format), fields_(std::move(fields)), separator_(separator) {
    if (format_ == ExportFormat::Json) {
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
    std::string line;
    if (format_ == ExportFormat::Json) {
        line = first_ ? "\n{" : ",\n{";
        for (std::size_t i = 0; i < values.size() && i < jsonNames_.size(); ++i) {
            if (i) line += ",";
            line += jsonNames_[i] + jsonValue(values[i]);
        }
        line += "}";
    } else {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) line += separator_;
            if (!dbclient::isNull(values[i])) line += csvField(dbclient::toText(values[i]), separator_);
        }
        line += "\r\n";
    }
    first_ = false;
    put(line);
}

void ExportWriter::put(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() < kFlushAt) return;
    failed_ = failed_ || out_.write(buffer_.data(), static_cast<qint64>(buffer_.size())) !=
                             static_cast<qint64>(buffer_.size());
    buffer_.clear();
}

void ExportWriter::finish() {
    if (format_ == ExportFormat::Json) buffer_ += first_ ? "]\n" : "\n]\n";
    failed_ = failed_ || out_.write(buffer_.data(), static_cast<qint64>(buffer_.size())) !=
                             static_cast<qint64>(buffer_.size());
    buffer_.clear();
    if (failed_)
        throw failures::component("the file could not be written: " + out_.errorString().toStdString());
}

}  // namespace grid
