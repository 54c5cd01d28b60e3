#pragma once

#include <QObject>

namespace lumivast {

// A signal that tells the settings window's panes to look again: the
// application sends one after every new snapshot (the lists of Spaces
// redraw) and one when the local API's port is taken or free again. Carries
// no data; they live in the settings window's services.
class WatcherProxy final : public QObject {
    Q_OBJECT
public:
    void send() { emit changed(); }

signals:
    void changed();
};

} // namespace lumivast
