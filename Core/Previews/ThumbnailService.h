#pragma once

#include "Core/Previews/PreviewImage.h"
#include "Core/Spaces/SpaceModel.h"
#include "Foundation/Lifetime.h"
#include "Foundation/Scheduler.h"
#include "Foundation/SerialQueue.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace lumivast {

// The one store of Space previews: a still picture of each Space as it last
// looked while it was on screen, held in memory for the views and kept as
// <id>.jpg in its folder so that previews survive a restart. Only the Space
// shown on a display at that moment can be captured; the program's own
// windows are left out. The folder is read once, at construction.
//
// A request for a Space replaces its pending one (a debounce per Space); a
// capture already under way for a Space drops further requests for it. A
// capture gives up the main thread while the system takes the picture, and
// whatever happens meanwhile (removal, pausing) does not stop it from storing
// its picture. Where the system tells that nothing was drawn on a display
// since its last picture, and that picture is of the same Space, no new one
// is taken. Main thread only; the files are written and removed in order on
// a worker of their own, so a slow disk never holds up the views. At quit the
// worker is stopped before the toolkit goes: the file being written is
// finished, and writes and removals still queued are dropped (an old preview
// file stays whole, to be replaced at the next capture).
class ThumbnailService final : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 1280;       // pixels, whatever the display's resolution
    static constexpr int kJPEGQuality = 82;
    static inline const QString kManagedPrefix = QStringLiteral("managed-");
    static inline const QString kNotGranted = QStringLiteral("screen recording not granted");
    static inline const QString kDisplayNotFound = QStringLiteral("display not found");

    // Reads the previews already in `directory`; the folder itself is never created here.
    ThumbnailService(Scheduler& scheduler, QString directory, QObject* parent = nullptr);

    // The latest preview of each Space and when it was taken (for one read
    // from disk, the file's modification date). Both hold the same keys.
    const std::map<QString, PreviewImage>& images() const { return m_images; }
    const std::map<QString, QDateTime>& capturedAt() const { return m_capturedAt; }
    // The picture the overview shows for the Space: in demo mode its sample's
    // drawn picture (even when a preview was captured), else its latest preview;
    // none when it has neither.
    std::optional<PreviewImage> picture(const Space& space) const;
    // The latest failed capture's text; none at start and after every success.
    const std::optional<QString>& lastError() const { return m_lastError; }
    // While set, no capture starts (the overview is showing).
    bool isSuspended() const { return m_suspended; }
    void setSuspended(bool suspended) { m_suspended = suspended; }

    const QString& directory() const { return m_directory; }
    // Where the Space's preview file lives; none for an id that is not a plain
    // file name (its preview is held in memory only).
    std::optional<QString> filePath(const QString& spaceID) const;
    // Why the Space's latest preview is not on disk; none when its file was
    // written. A write still under way has not failed (yet).
    std::optional<QString> fileError(const QString& spaceID) const;
    // Waits until every file written or removed so far is done, and takes their outcomes in.
    void waitForFiles();

    // Captures the active Space of every display `delay` from now.
    void captureActiveSpaces(const SpaceSnapshot& snapshot, Duration delay);
    // Captures the active Space of every display one after another and calls
    // `done` once each has ended or been skipped (at once when previews are off).
    void captureActiveSpacesNow(const SpaceSnapshot& snapshot, std::function<void()> done);

    // Drops the previews of Spaces not in `keeping`; "managed-" ids stay.
    void prune(const QSet<QString>& keeping);
    void remove(const QString& spaceID);
    // Drops every held preview with its file; other files of the folder stay.
    void removeAll();

    // Whether a capture for the Space is under way or waiting (for tests and diagnostics).
    bool isCapturing(const QString& spaceID) const { return m_inFlight.contains(spaceID); }
    bool isScheduled(const QString& spaceID) const { return m_scheduled.contains(spaceID); }

signals:
    // After every change of images() and capturedAt().
    void changed();

private:
    void loadFromDisk();
    void schedule(const Space& space, Duration delay);
    void capture(const Space& space, std::function<void()> done);
    void captureInTurn(std::vector<Space> spaces, std::size_t index, std::function<void()> done);
    void failed(const QString& spaceID, const QString& description);
    void stored(const QString& spaceID, const QImage& image);
    void writeFile(const QString& spaceID, const QByteArray& data);
    void deleteFile(const QString& spaceID);
    // The outcome of a write on the worker: none when the file was written.
    struct Written {
        QString spaceID;
        std::uint64_t order = 0;
        std::optional<QString> error;
    };
    void takeWritten();
    static std::vector<Space> activeSpaces(const SpaceSnapshot& snapshot);

    Scheduler& m_scheduler;
    const QString m_directory;
    std::map<QString, PreviewImage> m_images;
    std::map<QString, QDateTime> m_capturedAt;
    std::optional<QString> m_lastError;
    bool m_suspended = false;
    std::set<QString> m_inFlight;
    std::map<QString, WorkItem> m_scheduled;
    std::map<QString, QString> m_fileErrors;
    std::map<std::uint32_t, QString> m_pictureOnDisplay; // the Space each display's latest picture is of
    // Per Space, the latest write or removal queued: an older write's outcome no longer counts.
    std::map<QString, std::uint64_t> m_fileOrder;
    std::uint64_t m_lastFileOrder = 0;
    std::mutex m_writtenMutex;
    std::vector<Written> m_written; // outcomes the worker has handed over, under the mutex
    Lifetime m_lifetime{m_scheduler};
    // Last, so that the work it runs never outlives the members it uses; at quit it was stopped already.
    SerialQueue m_files{QStringLiteral("lumivast.previews")};
};

} // namespace lumivast
