#pragma once

#include "Foundation/DataFile.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace lumivast {

// A user-defaults domain: values keep their JSON type, registered defaults are
// held apart from stored values (and never written), and every change of a
// value a reader would see emits `changed(key)`. A store with a file persists
// as one JSON object, written atomically after each change.
class UserDefaults final : public QObject {
    Q_OBJECT
public:
    // `filePath` empty: kept in memory only.
    explicit UserDefaults(QString domain, QString filePath = {}, QObject* parent = nullptr);
    ~UserDefaults() override;

    const QString& domain() const { return m_domain; }
    const QString& filePath() const { return m_filePath; }

    // The program's own domain. Tests install their own with setStandard().
    static UserDefaults& standard();
    static void setStandard(UserDefaults* defaults);
    // Another application's domain, one shared store per name.
    static UserDefaults& domainNamed(const QString& name);
    static void resetDomains();
    // The folder that holds the defaults files (XDG config location).
    static QString configFolder();

    void registerDefaults(const QJsonObject& values);

    // Stored value, else registered default, else nothing.
    std::optional<QJsonValue> object(const QString& key) const;
    bool hasStoredValue(const QString& key) const { return m_stored.contains(key); }
    QJsonObject storedValues() const { return m_stored; }

    // Typed reads with the usual conversions; a missing value reads as false / 0 / nothing.
    bool boolValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    // Text only: a value that is not text gives nothing.
    std::optional<QString> string(const QString& key) const;
    // A list of texts; nothing when the value is not a list of texts.
    std::optional<QStringList> stringList(const QString& key) const;
    std::optional<QJsonObject> dictionary(const QString& key) const;

    void set(const QString& key, const QJsonValue& value);
    void remove(const QString& key);
    // Like set(), but the file is written later: by saveUnsaved(), or with the
    // next write of any key. For values that change in bursts.
    void setUnsaved(const QString& key, const QJsonValue& value);
    // Writes what setUnsaved() left in memory only.
    void saveUnsaved();

    // Takes up what a person or another process changed in the file since this store last read or
    // wrote it: the keys the edit changed take its values, the others keep this store's. A file
    // that reads back as this store left it changes nothing, so its own writes never come back as
    // changes. Called once the file has been quiet for a while: an edit that still cannot be read
    // is set aside and the values in use are written again.
    // Every write takes up such edits first, and replaces the file only while it is still the one
    // read, so none is written over. A file that cannot be read and changed less than
    // kStillWriting ago is taken for one being written: writes wait for the next reload().
    void reload();
    static constexpr qint64 kStillWritingMs = 300;

    // Keys that are the program's own record rather than the user's preferences (which profile
    // the names on disk belong to, what it has shown): an edit from outside never changes them,
    // and the values in use are written back over it.
    void keepOwnValues(const QStringList& keys);

    // Why the last write of the file failed ("No space left on device"); empty after a success.
    const QString& writeError() const { return m_writeError; }

signals:
    void changed(const QString& key);
    // A write of the file failed where the last one had not: the values in use stay in memory
    // only, and go with the next write that works.
    void writeFailed(const QString& reason);

private:
    // Keys that an edit from outside changed, with what readers saw of each before.
    using Seen = std::map<QString, std::optional<QJsonValue>>;
    enum class FileState { Read, SetAside, BeingWritten };

    void load();
    // Takes up the file's edits from outside into `seen`. `quiet`: the file has not changed for a
    // while, so one that cannot be read is set aside whatever its age.
    FileState takeUpEdits(Seen& seen, bool quiet = false);
    // Whether `file` is still the one last read or written here.
    bool isAsRead(const QString& file) const;
    // Writes the values in use, taking up into `seen` what changes the file meanwhile.
    void write(Seen& seen);
    void writeUnlessBeingWritten(FileState state, Seen& seen);
    void emitIfChanged(const QString& key, const std::optional<QJsonValue>& before);
    void emitChanges(const Seen& seen);

    QString m_domain;
    QString m_filePath;
    QJsonObject m_registered;
    QJsonObject m_stored;
    QJsonObject m_onDisk; // what the file held when this store last read or wrote it
    DataFile::Stamp m_readStamp; // and which file that was
    QByteArray m_readBytes;
    QStringList m_ownKeys;
    QString m_writeError;
    bool m_unsaved = false;
    bool m_heldBack = false; // a write waits while someone else writes the file
    bool m_ownValuesEdited = false;
};

} // namespace lumivast
