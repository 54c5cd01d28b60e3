#pragma once

#include <QImage>
#include <QString>

#include <map>
#include <optional>

namespace lumivast {

// The status item's badges as earlier launches drew them, one small file per
// badge in a cache folder. Drawing a badge's letters is the launch's first
// text: it waits for the font configuration, a font file and a shaper before
// the first snapshot shows. A badge found here is shown instead and drawn
// afterwards: bench/startup.sh, this build against one without the memory in
// alternating rounds, has the launch reach its first snapshot 12 to 17 ms
// sooner (of 100 to 130 ms) on the simulated and the real desktop alike. `key` names everything the picture depends
// on; a file whose key differs (a hash clash) or that is not whole is never
// taken. Main thread only.
class BadgeMemory final {
public:
    // At most this many badges are kept; the oldest written go first.
    static constexpr int kKept = 32;

    explicit BadgeMemory(QString folder);

    // The picture kept for `key`, as it was drawn.
    std::optional<QImage> recall(const QString& key) const;
    // Remembers `image` for `key`; written by the next flush.
    void keep(const QString& key, const QImage& image);
    // Writes what was kept since the last flush and differs from the files.
    void flush();

    QString fileFor(const QString& key) const;

private:
    void removeOldest();

    QString m_folder;
    std::map<QString, QImage> m_pending;
};

} // namespace lumivast
