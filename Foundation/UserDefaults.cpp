#include "Foundation/UserDefaults.h"

#include "Foundation/DataFile.h"
#include "Foundation/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace lumivast {

namespace {

UserDefaults* g_standard = nullptr;
std::unique_ptr<UserDefaults> g_ownedStandard;
std::map<QString, std::unique_ptr<UserDefaults>>& domains()
{
    static std::map<QString, std::unique_ptr<UserDefaults>> map;
    return map;
}

bool isObject(const QJsonDocument& doc)
{
    return doc.isObject();
}

// Converting a double outside qint64's range is undefined; saturate instead.
qint64 saturatingInteger(double d)
{
    if (!std::isfinite(d))
        return 0;
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (d < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

} // namespace

UserDefaults::UserDefaults(QString domain, QString filePath, QObject* parent)
    : QObject(parent), m_domain(std::move(domain)), m_filePath(std::move(filePath))
{
    DataFile::addWrittenFolder(QFileInfo(m_filePath).absolutePath());
    load();
}

UserDefaults::~UserDefaults()
{
    if (g_standard == this)
        g_standard = nullptr;
}

QString UserDefaults::configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Lumivast");
}

UserDefaults& UserDefaults::standard()
{
    if (!g_standard) {
        g_ownedStandard = std::make_unique<UserDefaults>(QStringLiteral("Lumivast"),
                                                         configFolder() + QStringLiteral("/defaults.json"));
        g_standard = g_ownedStandard.get();
    }
    return *g_standard;
}

void UserDefaults::setStandard(UserDefaults* defaults)
{
    g_standard = defaults;
}

UserDefaults& UserDefaults::domainNamed(const QString& name)
{
    auto& map = domains();
    auto it = map.find(name);
    if (it == map.end()) {
        QString safe = name;
        safe.replace(QLatin1Char('/'), QLatin1Char('_'));
        auto store = std::make_unique<UserDefaults>(name, configFolder() + QStringLiteral("/domains/") + safe + QStringLiteral(".json"));
        it = map.emplace(name, std::move(store)).first;
    }
    return *it->second;
}

void UserDefaults::resetDomains()
{
    domains().clear();
}

void UserDefaults::load()
{
    m_stored = {};
    if (m_filePath.isEmpty())
        return;
    if (auto doc = DataFile::readJson(m_filePath, isObject))
        m_stored = doc->object();
    m_onDisk = m_stored;
    m_readBytes = DataFile::read(m_filePath).bytes;
    m_readStamp = DataFile::stamp(m_filePath);
}

void UserDefaults::keepOwnValues(const QStringList& keys)
{
    m_ownKeys = keys;
}

UserDefaults::FileState UserDefaults::takeUpEdits(Seen& seen, bool quiet)
{
    if (m_filePath.isEmpty())
        return FileState::Read;
    const DataFile::ReadResult file = DataFile::read(m_filePath);
    m_readStamp = DataFile::stamp(m_filePath);
    m_readBytes = file.bytes;
    if (file.status == DataFile::ReadStatus::Missing)
        return FileState::Read;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &error);
    const bool empty = file.status == DataFile::ReadStatus::Read && file.bytes.trimmed().isEmpty();
    if (empty || file.status == DataFile::ReadStatus::Failed || error.error != QJsonParseError::NoError || !doc.isObject()) {
        // An editor that saves in place empties the file and writes it anew, maybe in parts:
        // replacing it meanwhile would send the rest of its save into a file nobody reads.
        const qint64 age = QDateTime::currentMSecsSinceEpoch() - m_readStamp.modifiedNs / 1'000'000;
        if (!quiet && age < kStillWritingMs)
            return FileState::BeingWritten;
        // Emptied: the next write brings the values back.
        if (empty)
            return FileState::Read;
        qCWarning(lcApp) << "the settings file" << m_filePath << "was changed but cannot be read; it is kept aside";
        DataFile::setAside(m_filePath);
        m_onDisk = {};
        m_readStamp = DataFile::stamp(m_filePath);
        m_readBytes = {};
        return FileState::SetAside;
    }
    const QJsonObject edited = doc.object();
    if (edited == m_onDisk)
        return FileState::Read;
    QStringList keys = edited.keys() + m_onDisk.keys();
    keys.removeDuplicates();
    for (const QString& key : keys) {
        const QJsonValue value = edited.value(key);
        if (value == m_onDisk.value(key))
            continue;
        if (m_ownKeys.contains(key)) {
            m_ownValuesEdited = m_ownValuesEdited || value != m_stored.value(key);
            continue;
        }
        seen.try_emplace(key, object(key));
        if (value.isUndefined())
            m_stored.remove(key);
        else
            m_stored.insert(key, value);
    }
    m_onDisk = edited;
    return FileState::Read;
}

bool UserDefaults::isAsRead(const QString& file) const
{
    if (DataFile::stamp(file) != m_readStamp)
        return false;
    // Rewritten in place within the clock's tick, to the same size.
    return !m_readStamp.exists || DataFile::read(file).bytes == m_readBytes;
}

void UserDefaults::reload()
{
    Seen seen;
    const FileState state = takeUpEdits(seen, true);
    if (state == FileState::SetAside || m_heldBack || m_ownValuesEdited)
        write(seen);
    emitChanges(seen);
}

void UserDefaults::write(Seen& seen)
{
    m_unsaved = false;
    if (m_filePath.isEmpty())
        return;
    // Someone writes the file in this moment (each try took up what it found).
    constexpr int kTries = 20;
    for (int attempt = 1;; ++attempt) {
        const QByteArray bytes = QJsonDocument(m_stored).toJson(QJsonDocument::Indented);
        const auto written = DataFile::writeIfUnchanged(m_filePath, bytes, [this](const QString& file) { return isAsRead(file); });
        if (!written) {
            m_unsaved = true;
            const bool first = m_writeError.isEmpty();
            m_writeError = written.error();
            if (first)
                emit writeFailed(m_writeError);
            return;
        }
        if (*written) {
            m_onDisk = m_stored;
            m_readStamp = DataFile::stamp(m_filePath);
            m_readBytes = bytes;
            m_writeError.clear();
            m_heldBack = false;
            m_ownValuesEdited = false;
            return;
        }
        if (attempt == kTries || takeUpEdits(seen) == FileState::BeingWritten) {
            // Written later, once the file is quiet (reload), or with the next change.
            m_heldBack = true;
            m_unsaved = true;
            return;
        }
    }
}

void UserDefaults::writeUnlessBeingWritten(FileState state, Seen& seen)
{
    if (state != FileState::BeingWritten) {
        write(seen);
        return;
    }
    m_heldBack = true;
    m_unsaved = true;
}

void UserDefaults::emitChanges(const Seen& seen)
{
    for (const auto& [key, before] : seen)
        emitIfChanged(key, before);
}

void UserDefaults::registerDefaults(const QJsonObject& values)
{
    // The launch registers the whole table into an empty one: take it as it is and name only the
    // keys that now read a value, rather than look each key up three times.
    if (m_registered.isEmpty()) {
        m_registered = values;
        for (auto it = values.begin(); it != values.end(); ++it) {
            const QString key = it.key();
            if (!m_stored.contains(key))
                emit changed(key);
        }
        return;
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        const auto before = object(it.key());
        m_registered.insert(it.key(), it.value());
        emitIfChanged(it.key(), before);
    }
}

std::optional<QJsonValue> UserDefaults::object(const QString& key) const
{
    if (auto it = m_stored.constFind(key); it != m_stored.constEnd())
        return *it;
    if (auto it = m_registered.constFind(key); it != m_registered.constEnd())
        return *it;
    return std::nullopt;
}

bool UserDefaults::boolValue(const QString& key) const
{
    const auto value = object(key);
    if (!value)
        return false;
    switch (value->type()) {
    case QJsonValue::Bool:
        return value->toBool();
    case QJsonValue::Double:
        return value->toDouble() != 0.0;
    case QJsonValue::String: {
        const QString text = value->toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("yes") || text.toLongLong() != 0;
    }
    default:
        return false;
    }
}

qint64 UserDefaults::integerValue(const QString& key) const
{
    const auto value = object(key);
    if (!value)
        return 0;
    switch (value->type()) {
    case QJsonValue::Bool:
        return value->toBool() ? 1 : 0;
    case QJsonValue::Double: {
        return saturatingInteger(value->toDouble());
    }
    case QJsonValue::String: {
        bool ok = false;
        const QString text = value->toString().trimmed();
        const qint64 n = text.toLongLong(&ok);
        if (ok)
            return n;
        const double d = text.toDouble(&ok);
        return ok ? saturatingInteger(d) : 0;
    }
    default:
        return 0;
    }
}

double UserDefaults::doubleValue(const QString& key) const
{
    const auto value = object(key);
    if (!value)
        return 0.0;
    switch (value->type()) {
    case QJsonValue::Bool:
        return value->toBool() ? 1.0 : 0.0;
    case QJsonValue::Double:
        return value->toDouble();
    case QJsonValue::String:
        return value->toString().trimmed().toDouble();
    default:
        return 0.0;
    }
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const auto value = object(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

std::optional<QStringList> UserDefaults::stringList(const QString& key) const
{
    const auto value = object(key);
    if (!value || !value->isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& item : value->toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

std::optional<QJsonObject> UserDefaults::dictionary(const QString& key) const
{
    const auto value = object(key);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

void UserDefaults::set(const QString& key, const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull()) {
        remove(key);
        return;
    }
    if (auto it = m_stored.constFind(key); it != m_stored.constEnd() && *it == value)
        return;
    // An edit of the same key from outside is older than this change.
    Seen seen;
    const FileState state = takeUpEdits(seen);
    seen.try_emplace(key, object(key));
    m_stored.insert(key, value);
    writeUnlessBeingWritten(state, seen);
    emitChanges(seen);
}

void UserDefaults::setUnsaved(const QString& key, const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull() || (m_stored.contains(key) && m_stored.value(key) == value)) {
        set(key, value);
        return;
    }
    const auto before = object(key);
    m_stored.insert(key, value);
    m_unsaved = true;
    emitIfChanged(key, before);
}

void UserDefaults::saveUnsaved()
{
    if (!m_unsaved)
        return;
    Seen seen;
    writeUnlessBeingWritten(takeUpEdits(seen), seen);
    emitChanges(seen);
}

void UserDefaults::remove(const QString& key)
{
    if (!m_stored.contains(key))
        return;
    Seen seen;
    const FileState state = takeUpEdits(seen);
    seen.try_emplace(key, object(key));
    m_stored.remove(key);
    writeUnlessBeingWritten(state, seen);
    emitChanges(seen);
}

void UserDefaults::emitIfChanged(const QString& key, const std::optional<QJsonValue>& before)
{
    if (object(key) != before)
        emit changed(key);
}

} // namespace lumivast
