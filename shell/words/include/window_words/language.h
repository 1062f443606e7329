#pragma once
// The window's languages, and a text said in each of them. Russian is the window's own and
// the default; every other language is a translation of it. A text is one `Said`, whose
// constructor takes one text a language: a row that lacks a language does not compile, so
// adding a language (a row in kLanguages) stops the build at every text still to translate.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace brimsel {

enum class Language { Russian, English };

struct LanguageRow {
    Language language;
    // What the command line and the stored setting call it ("ru", "en").
    std::string_view code;
};

// In the enum's order; the first is the default.
inline constexpr LanguageRow kLanguages[] = {
    {Language::Russian, "ru"},
    {Language::English, "en"},
};
inline constexpr std::size_t kLanguageCount = std::size(kLanguages);

constexpr bool LanguagesInOrder() noexcept {
    for (std::size_t i = 0; i < kLanguageCount; ++i)
        if (static_cast<std::size_t>(kLanguages[i].language) != i) return false;
    return true;
}
static_assert(LanguagesInOrder(), "kLanguages lists the languages in their enum order");

constexpr std::string_view LanguageCode(Language language) noexcept {
    return kLanguages[static_cast<std::size_t>(language)].code;
}

constexpr std::optional<Language> LanguageNamed(std::string_view code) noexcept {
    for (const LanguageRow& row : kLanguages)
        if (row.code == code) return row.language;
    return std::nullopt;
}

// A text in every language, in kLanguages' order (UTF-8).
class Said {
public:
    template <class... Texts>
    consteval Said(Texts... texts) : texts_{texts...} {
        static_assert(sizeof...(Texts) == kLanguageCount, "a text is said in every window language");
        for (const char* text : texts_)
            if (text == nullptr) throw "a text is said in every window language";
    }
    constexpr const char* In(Language language) const noexcept { return texts_[static_cast<std::size_t>(language)]; }

private:
    std::array<const char*, kLanguageCount> texts_;
};

// A table of texts one row an enumerator, looked up by its value: holds the build to a row
// for every enumerator, in order.
template <class Key>
struct SaidOf {
    Key key;
    Said said;
};

template <class Key, std::size_t N>
constexpr bool SaidInOrder(const SaidOf<Key> (&rows)[N]) noexcept {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].key) != i) return false;
    return true;
}

template <class Key, std::size_t N>
constexpr const char* SaidFor(const SaidOf<Key> (&rows)[N], Key key, Language language) noexcept {
    return rows[static_cast<std::size_t>(key)].said.In(language);
}

}  // namespace brimsel
