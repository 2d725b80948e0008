/*
 * Converts between the open boxes and the JSON object of a backup, in both directions. On the way
 * out, build() copies each chosen part's box under its document key and hands the result to wrap()
 * for the identifying fields. On the way in, a caller asks accepts() first, then restoreParts(),
 * which validates and filters but writes to no box. Both directions take their keys from one
 * table, and both drop the session secret.
 */
#include "services/storage/backup_document.h"

#include "larder/larder.h"

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

const QString BackupDocument::kName = u"Tunora"_s;
const QString BackupDocument::kType = u"backup"_s;

namespace {

// The longest text key a box takes.
constexpr qsizetype kMaxKeyBytes = 255;

// The settings key of the music service's session: a secret of this
// machine, never written into a backup nor taken from one.
const QString kSecretSetting = u"DEVUDUV_AUTH"_s;

// `records`: every entry must be an object (a part of records, not of
// settings).
std::optional<Map> part(const Map& data, const QString& key, bool records) {
    const Value& value = data.value(key);
    if (value.isNull()) {
        return std::nullopt;
    }
    if (!value.isMap()) {
        throw BackupError(u"The backup's \""_s + key + u"\" is a "_s + value.typeName() +
                          u", not an object"_s);
    }
    const Map entries = value.toMap();
    for (const Map::Entry& entry : entries) {
        // The limit counts UTF-8 bytes, not characters: 128 letters "é" take 256 bytes and are
        // refused, while 255 plain ASCII letters pass.
        if (entry.first.toUtf8().size() > kMaxKeyBytes) {
            throw BackupError(u"The backup's \""_s + key + u"\" holds a key longer than "_s +
                              QString::number(kMaxKeyBytes) + u" bytes"_s);
        }
        if (records && !entry.second.isMap()) {
            throw BackupError(u"The backup's \""_s + key + u"\" holds a "_s +
                              entry.second.typeName() + u" where a record belongs"_s);
        }
    }
    return entries;
}

}  // namespace

namespace {

struct PartNames {
    BackupPart part;
    QString key;
    QString box;
};

const PartNames& namesOf(BackupPart part) {
    // The one place that ties a part to its document key and its box. The table is static, so the
    // returned reference stays valid after the call. A new part needs a row here, or the lookup
    // ends in the ProgramError below.
    static const PartNames kNames[] = {
        {BackupPart::Playlists, u"playlists"_s, u"LIBRARY"_s},
        {BackupPart::Settings, u"settings"_s, u"SETTINGS"_s},
        {BackupPart::Favourites, u"favourites"_s, u"FAVOURITES"_s},
        {BackupPart::SongHistory, u"song_history"_s, u"SONG_HISTORY"_s},
        {BackupPart::Downloads, u"downloads"_s, u"DOWNLOADS"_s},
    };
    for (const PartNames& names : kNames) {
        if (names.part == part) {
            return names;
        }
    }
    throw ProgramError(u"Unknown backup part"_s);
}

}  // namespace

QString BackupDocument::partKey(BackupPart part) { return namesOf(part).key; }

QString BackupDocument::boxName(BackupPart part) { return namesOf(part).box; }

Map BackupDocument::build(const std::vector<BackupPart>& parts) {
    Map data;
    for (const BackupPart part : parts) {
        const larder::BoxMap entries = larder::Larder().box(boxName(part))->toMap();
        Map copy = Map::withCapacity(qsizetype(entries.size()));
        for (const auto& [key, value] : entries) {
            copy.insert(key.toString(), value);
        }
        // The secret is taken out of the copy; the box itself keeps it, so making a backup does
        // not end the session.
        if (part == BackupPart::Settings) {
            copy.remove(kSecretSetting);
        }
        data.insert(partKey(part), std::move(copy));
    }
    return wrap(std::move(data));
}

Map BackupDocument::wrap(Map data) {
    return Map{{u"name"_s, kName},
               {u"type"_s, kType},
               {u"version"_s, kVersion},
               {u"data"_s, std::move(data)}};
}

bool BackupDocument::accepts(const Map& document) {
    return document.value(u"name"_s) == Value(kName) || document.value(u"type"_s) == Value(kType);
}

BackupDocument::Restore BackupDocument::restoreParts(const Map& document) {
    const Value& data = document.value(u"data"_s);
    if (data.isNull()) {
        // Every part stays unset, which differs from a part given as {}: that one comes back as a
        // set but empty map.
        return {};
    }
    if (!data.isMap()) {
        throw BackupError(u"The backup's \"data\" is a "_s + data.typeName() +
                          u", not an object"_s);
    }
    const Map parts = data.toMap();
    Restore restore;
    restore.settings = part(parts, partKey(BackupPart::Settings), false);
    // The settings are rebuilt entry by entry, in their order, only when the secret is among them;
    // otherwise the checked map passes through as it is.
    if (restore.settings && restore.settings->contains(kSecretSetting)) {
        Map settings = Map::withCapacity(restore.settings->size());
        for (const Map::Entry& entry : *restore.settings) {
            if (entry.first != kSecretSetting) {
                settings.insert(entry.first, entry.second);
            }
        }
        restore.settings = std::move(settings);
    }
    // From here on each entry must be an object, since the restore reads these entries as maps. A
    // throw in any part discards those already checked, so the caller gets all parts or none.
    restore.favourites = part(parts, partKey(BackupPart::Favourites), true);
    restore.playlists = part(parts, partKey(BackupPart::Playlists), true);
    restore.songHistory = part(parts, partKey(BackupPart::SongHistory), true);
    restore.downloads = part(parts, partKey(BackupPart::Downloads), true);
    return restore;
}

}  // namespace tunora::services
