#pragma once

#include "Core/Spaces/SpaceMeta.h"
#include "Foundation/Scheduler.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

namespace lumivast {

class SpaceStore;

// A named copy of the whole per-Space metadata set.
struct SpaceProfile {
    QString name;
    SpaceMetaMap metas;
    QDateTime savedAt; // UTC, whole seconds

    bool operator==(const SpaceProfile&) const = default;
};

// profiles.json, the record in spaces.json of which profile the names belong
// to, and the setting "activeProfile", of all of which it is the only writer.
// The record beside the names is what counts; the setting only shows it, and
// stands in for it when an older version wrote spaces.json. So a settings file
// put back from a backup or a sync, or deleted, never files one profile's names
// under another. It keeps no state: every operation reads the file anew and
// writes it whole, so any number of instances may exist side by side. A file
// that exists but cannot be read or decoded counts as empty and is set aside
// before anything writes over it. Main thread only.
class ProfileStore {
public:
    ProfileStore(SpaceStore& store, Scheduler& scheduler, QString filePath);
    // At launch: the setting is brought in line with the record beside the names, or, where an
    // older version wrote them without one, the setting becomes the record.
    static void takeUpRecord(SpaceStore& store);

    // The profile the names in use belong to; empty for none.
    QString active() const;

    // The profiles in file order.
    std::vector<SpaceProfile> all() const;
    enum class Failure { noSuchProfile, notWritten };
    // Loads the first profile whose name matches ignoring case, after saving
    // the current set under the active profile when that is another one.
    // The new names and the record of their profile are written in one step,
    // so a crash in between never saves one profile's names into another.
    // Nothing changes when no profile has that name, or when a file cannot be written.
    std::expected<void, Failure> activate(const QString& name);
    // Saves the store's set under `name` (replacing that exact name) and makes
    // it active. The system's reason, with the file whole, when it could not be written.
    std::expected<void, QString> saveCurrent(const QString& name);
    // Removes every profile of exactly that name; clears "activeProfile" when it named it.
    std::expected<void, QString> remove(const QString& name);

    // The profiles in the file at `filePath`, in file order (what all() reads).
    static std::vector<SpaceProfile> read(const QString& filePath);
    // Every icon file a saved profile names; such files must outlive the Spaces that show them now.
    static QSet<QString> iconFilesInUse(const QString& filePath);

    // The file's coding: pretty-printed; `savedAt` exactly as 2025-03-01T08:30:00Z.
    static QByteArray encode(const std::vector<SpaceProfile>& profiles);
    // Nothing unless the text is an array of complete profile objects.
    static std::optional<std::vector<SpaceProfile>> decode(const QByteArray& bytes);

private:
    std::expected<void, QString> write(const std::vector<SpaceProfile>& profiles) const;
    // Files the store's set under `name` in profiles.json.
    std::expected<void, QString> file(const QString& name);

    SpaceStore& m_store;
    Scheduler& m_scheduler;
    const QString m_filePath;
};

} // namespace lumivast
