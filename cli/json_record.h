#pragma once
// The JSON brimsel-cli prints: one compact object a line, its keys in the order scripts
// have read them from the first release (QJsonObject would sort them). The values are Qt's:
// QJsonDocument writes every string and whole number, so escaping and UTF-8 are the
// library's; only the objects' order and the fixed decimals of times and rates are ours.
#include <QJsonValue>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimsel::cli {

class JsonRecord {
public:
    JsonRecord& Value(std::string_view key, const QJsonValue& value);
    JsonRecord& String(std::string_view key, const std::string& utf8);
    JsonRecord& Number(std::string_view key, std::int64_t value);
    // A number with `decimals` places, always as many: a time of 0.250 s stays "0.250".
    JsonRecord& Fixed(std::string_view key, double value, int decimals);
    JsonRecord& Object(std::string_view key, const JsonRecord& object);
    JsonRecord& Array(std::string_view key, const std::vector<JsonRecord>& objects);

    // The object on one line, without a line end.
    std::string Text() const { return "{" + fields_ + "}"; }

private:
    void Key(std::string_view key);
    std::string fields_;
};

// One value as QJsonDocument writes it, compact.
std::string JsonText(const QJsonValue& value);

}  // namespace brimsel::cli
