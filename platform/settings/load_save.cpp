#include "platform/settings/load_save.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/settings/per_user_store.h"
#include "window_words/filled_text.h"
#include "window_words/settings_file_words.h"

namespace brimsel {
namespace {

QString Name(const char* name) { return QString::fromLatin1(name); }

// A file dialog's folder: the stored one while it is still a folder, else none (the dialog
// opens in the home folder). A value that cannot be read costs one more click and no box.
std::string StoredFolder(const SettingsStore& store, const char* name) {
    if (!store.ValueExists(Name(name))) return {};
    try {
        const QString folder = store.ReadString(Name(name));
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder.toStdString();
    } catch (const SettingsError&) {
    }
    return {};
}

void StoreFolder(SettingsStore& store, const char* name, const std::string& folder) {
    // None chosen in this run: what is stored stays for a later one.
    if (!folder.empty()) store.WriteString(Name(name), QString::fromStdString(folder));
}

static_assert(SettingsStore::kLargestFile == 1 << 20, "the text below names the limit");

// The box's second line for a file the store refused unread.
std::string WhyRefused(FileRefusal refusal, Language language) {
    switch (refusal) {
    case FileRefusal::NotAFile:
        return settings_file_words::kNotAFile.In(language);
    case FileRefusal::TooLarge:
        return settings_file_words::kTooLarge.In(language);
    }
    return {};
}

// Russian unless the store names another of the window's languages: a code it does not
// know, or a value of the wrong kind, costs the technician nothing but the default.
Language LanguageIn(const SettingsStore& store) {
    const QString name = Name(settings_value::kLanguage);
    if (!store.ValueExists(name)) return Language::Russian;
    try {
        return LanguageNamed(store.ReadString(name).toStdString()).value_or(Language::Russian);
    } catch (const SettingsError&) {
        return Language::Russian;
    }
}

}  // namespace

Settings StoredSettings::Load(const Report& report, Missing missing, std::optional<Language> chosen) {
    const auto tell = [&report](const std::string& text) {
        if (report) report(text);
    };
    Settings settings{kPlaceholderPort, std::nullopt, {}, {}, chosen.value_or(Language::Russian)};
    portNamed_ = false;

    SettingsStore store;
    const std::string location = QDir::toNativeSeparators(store.Location()).toStdString();
    if (const auto refusal = store.Refused()) {
        const Language words = settings.language;
        tell(Filled(settings_file_words::kRefused.In(words), location, WhyRefused(*refusal, words)));
        return settings;
    }
    if (missing == Missing::Create) store.CreateIfMissing();
    // A store that cannot be read holds nothing, as far as this run is concerned.
    if (!store.Readable()) return settings;
    // Read before anything is reported, which is said in it.
    if (!chosen) settings.language = LanguageIn(store);
    // A damaged line costs only itself: every value that can still be read is used.
    if (store.Damaged()) tell(Filled(settings_file_words::kDamaged.In(settings.language), location));

    // A value of the wrong kind is reported and then treated as absent: the program must
    // still start, or one damaged value would lock the technician out of it.
    const QString comPort = Name(settings_value::kComPort);
    if (store.ValueExists(comPort)) {
        try {
            settings.port = store.ReadString(comPort).toStdString();
            portNamed_ = settings.port != kPlaceholderPort;
        } catch (const SettingsError& error) {
            tell(error.what());
        }
    }
    const QString device = Name(settings_value::kDevice);
    if (store.ValueExists(device)) {
        try {
            settings.device = ProfileFromStored(store.ReadInteger(device));
        } catch (const SettingsError& error) {
            tell(error.what());
        }
    }
    settings.addFileFolder = StoredFolder(store, settings_value::kAddFileFolder);
    settings.imageFolder = StoredFolder(store, settings_value::kImageFolder);
    return settings;
}

void StoredSettings::Save(const Settings& settings) {
    SettingsStore store;
    store.WriteString(Name(settings_value::kComPort), QString::fromStdString(settings.port));
    // The 9600 timer has no stored number: while it is chosen the stored one stays.
    if (settings.device)
        if (const auto number = StoredNumber(*settings.device)) store.WriteInteger(Name(settings_value::kDevice), *number);
    StoreFolder(store, settings_value::kAddFileFolder, settings.addFileFolder);
    StoreFolder(store, settings_value::kImageFolder, settings.imageFolder);
}

bool StoredSettings::SaveQuietly(const Settings& settings) noexcept {
    try {
        Save(settings);
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brimsel: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "brimsel: the settings could not be saved\n");
    }
    return false;
}

}  // namespace brimsel
