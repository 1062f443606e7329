/*
 * Builds a JSON object as text, member by member, in the order of the calls. Key writes the
 * separating comma and the quoted name, the caller then appends the value, and Text in the header
 * adds the braces. Nested records are already JSON and go in as they stand; a key given twice is
 * written twice.
 */
#include "json_record.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include "format.h"

namespace brimsel::cli {

// A document holds an array or an object only: the value is written as an array of one,
// whose brackets are then dropped.
std::string JsonText(const QJsonValue& value) {
    // The string hi becomes ["hi"], 6 bytes; skipping the first and taking 4 leaves "hi" with its
    // quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return std::string(array.constData() + 1, static_cast<std::size_t>(array.size() - 2));
}

void JsonRecord::Key(std::string_view key) {
    if (!fields_.empty()) fields_ += ',';
    fields_ += JsonText(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))) + ':';
}

JsonRecord& JsonRecord::Value(std::string_view key, const QJsonValue& value) {
    Key(key);
    fields_ += JsonText(value);
    return *this;
}

JsonRecord& JsonRecord::String(std::string_view key, const std::string& utf8) {
    return Value(key, QString::fromStdString(utf8));
}

JsonRecord& JsonRecord::Number(std::string_view key, std::int64_t value) {
    return Value(key, static_cast<qint64>(value));
}

JsonRecord& JsonRecord::Fixed(std::string_view key, double value, int decimals) {
    Key(key);
    // Bypasses JsonText, which would write 0.250 as 0.25.
    fields_ += Format("%.*f", decimals, value);
    return *this;
}

JsonRecord& JsonRecord::Object(std::string_view key, const JsonRecord& object) {
    Key(key);
    fields_ += object.Text();
    return *this;
}

JsonRecord& JsonRecord::Array(std::string_view key, const std::vector<JsonRecord>& objects) {
    Key(key);
    fields_ += '[';
    // Commas go only between objects, so an empty vector gives [].
    for (std::size_t i = 0; i < objects.size(); ++i) fields_ += (i == 0 ? "" : ",") + objects[i].Text();
    fields_ += ']';
    return *this;
}

}  // namespace brimsel::cli
