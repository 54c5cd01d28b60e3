// The status menu as a click opens it on a real X server (an Xvfb and openbox of the benchmark's own), against a
// bare Qt program's menu of the same rows opened there, in alternating rounds a second apart, with no windows, 100
// and 300 windows (20 and 60 processes with icons, spread over the desktops): medians, p95s and their ratios.
//
//   lumivast_menu_popup_bench [rounds]
//
// Each opening is timed from the click to the menu's window drawn and the server done with all it was sent: the
// program's side is the status item's own click (the tree built, a new QMenu made, placed, its window made, mapped
// and painted) in a process set up as the program sets itself up; the anchor's side is a QMenu made anew with the
// same rows (titles, a 16-pixel icon where the row has one, check marks, key hints, separators and submenus), as
// rich as the program's (a Space row's app icons beside its name and its note under it, drawn by a small style of
// the anchor's own), popped up at the pointer, in a bare Qt program of its own (this executable with --bare) on the
// same display. Before each round a second bare program opens its menu, uncounted, so that the server is awake and
// both measured programs are as a pause left them.
#include "Core/Settings/Settings.h"
#include "Foundation/UserDefaults.h"
#include "Platform/Sim/SimPlatform.h"
#include "Platform/X11/X11Platform.h"
#include "bench/x11/BenchWindows.h"
#include "bench/x11/Figures.h"
#include "bench/x11/StatusBarRig.h"
#include "tests/Platform/X11/XServerFixture.h"
#include "UI/MenuBar/BrandIcon.h"
#include "UI/Menus/MenuAdapter.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include <malloc.h>

using namespace lumivast;
using namespace lumivast::test::x11;
using namespace lumivast::bench;

namespace {

// Waits until a menu has been painted: its window made, mapped, exposed and drawn, and what was drawn handed to
// the server. Then one round trip, so that the server has carried out every request sent so far (the window's
// properties and its picture among them).
class PaintWait final : public QObject {
public:
    PaintWait() { qApp->installEventFilter(this); }
    // False when no menu was painted within 20 s: far above any sample, as the quick run shares a loaded machine.
    bool wait()
    {
        if (!m_painted) {
            QTimer late;
            late.setSingleShot(true);
            QObject::connect(&late, &QTimer::timeout, &m_loop, &QEventLoop::quit);
            late.start(20000);
            m_loop.exec();
        }
        const bool painted = m_painted;
        m_painted = false;
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t* c = x11->connection();
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        return painted;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QMenu*>(watched)) {
            m_painted = true;
            // Left once the paint has returned: the picture goes to the server on the way back.
            m_loop.quit();
        }
        return false;
    }

private:
    QEventLoop m_loop;
    bool m_painted = false;
};

// Closes the open menu and lets it go, out of the timed span.
void closeMenu()
{
    if (QWidget* open = QApplication::activePopupWidget())
        open->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// One row of the anchor's menu, as a line: depth, kind (row, separator, submenu), whether it has an icon, is
// checked, is enabled, its keys (portable text), its title, how many app icons it shows and its note (empty:
// none), tab-separated.
struct AnchorRow {
    int depth = 0;
    char kind = 'r';
    bool icon = false, checked = false, enabled = true;
    QString keys, title;
    int appIcons = 0;
    QString note;
};

QString oneField(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

QByteArray anchorLines(const std::vector<MenuItem>& items, int depth = 0)
{
    QByteArray lines;
    for (const MenuItem& item : items) {
        const char kind = item.isSeparator ? 's' : item.children.empty() ? 'r' : 'm';
        const bool icon = item.rich || !item.symbol.isEmpty() || !item.picture.isNull();
        const QString keys = item.hasKey() ? QKeySequence(QKeyCombination(item.modifiers, item.key)).toString(QKeySequence::PortableText)
                                           : QString();
        lines += QByteArray::number(depth) + '\t' + kind + '\t' + char('0' + icon) + '\t' + char('0' + (item.state != MenuItem::State::off))
            + '\t' + char('0' + MenuAdapter::choosable(item)) + '\t' + keys.toUtf8() + '\t' + oneField(item.title).toUtf8() + '\t'
            + QByteArray::number(item.rich ? qsizetype(item.rich->appIcons.size()) : 0) + '\t'
            + (item.rich && item.rich->note ? oneField(*item.rich->note).toUtf8() : QByteArray()) + '\n';
        lines += anchorLines(item.children, depth + 1);
    }
    return lines;
}

// Rich rows as a bare Qt program draws them: a row known by its icon (each rich row has one of its own) has room
// for its app icons and its note, and shows the icons after its title and the note under it.
class RichRows final : public QProxyStyle {
public:
    static constexpr int kIcon = 14;
    struct Rich {
        int appIcons = 0;
        QString note;
    };
    std::map<qint64, Rich> rows;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (const Rich* row = type == CT_MenuItem ? rich(option) : nullptr) {
            const QFontMetrics metrics(option->fontMetrics);
            result.rwidth() += row->appIcons * (kIcon + metrics.horizontalAdvance(QLatin1Char(' '))) + 3 * kIcon;
            if (!row->note.isEmpty())
                result.rheight() += metrics.height();
        }
        return result;
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        const Rich* row = element == CE_MenuItem ? rich(option) : nullptr;
        if (!row)
            return QProxyStyle::drawControl(element, option, painter, widget);
        const auto* item = static_cast<const QStyleOptionMenuItem*>(option);
        QStyleOptionMenuItem title(*item);
        const int noteHeight = row->note.isEmpty() ? 0 : item->fontMetrics.height();
        title.rect.setHeight(item->rect.height() - noteHeight);
        QProxyStyle::drawControl(element, &title, painter, widget);
        const QFontMetrics metrics(item->fontMetrics);
        const int textLeft = item->rect.left() + item->maxIconWidth + 3 * kIcon;
        int x = textLeft + metrics.horizontalAdvance(item->text.section(QLatin1Char('\t'), 0, 0));
        const int y = title.rect.center().y() - kIcon / 2;
        for (int i = 0; i < row->appIcons; ++i) {
            painter->drawPixmap(x, y, m_icon);
            x += kIcon + metrics.horizontalAdvance(QLatin1Char(' '));
        }
        if (!row->note.isEmpty()) {
            painter->setPen(item->palette.color(QPalette::PlaceholderText));
            painter->drawText(QRect(textLeft, title.rect.bottom(), item->rect.width(), noteHeight), Qt::AlignLeft | Qt::AlignVCenter, row->note);
        }
    }

private:
    const Rich* rich(const QStyleOption* option) const
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item || item->icon.isNull())
            return nullptr;
        const auto it = rows.find(item->icon.cacheKey());
        return it == rows.end() ? nullptr : &it->second;
    }

    QPixmap m_icon = [] {
        QPixmap pixmap(kIcon, kIcon);
        pixmap.fill(Qt::darkMagenta);
        return pixmap;
    }();
};

// The anchor: a bare Qt program. Reads the rows from the standard input (anchorLines), up to a line "end"; then
// for each line "open" makes a menu of them anew (Qt's own icons, check marks, key hints and submenus, and rich
// rows as above), opens it at the pointer and answers with the milliseconds it took.
int runBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<AnchorRow> rows;
    std::string line;
    while (std::getline(std::cin, line) && line != "end") {
        const QStringList fields = QString::fromStdString(line).split(QLatin1Char('\t'));
        if (fields.size() != 9)
            return 1;
        rows.push_back({fields[0].toInt(), fields[1].at(0).toLatin1(), fields[2] == QLatin1String("1"),
                        fields[3] == QLatin1String("1"), fields[4] == QLatin1String("1"), fields[5], fields[6],
                        fields[7].toInt(), fields[8]});
    }
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    const QIcon icon(pixmap);
    PaintWait painted;
    while (std::getline(std::cin, line) && line == "open") {
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        auto* menu = new QMenu;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        auto* style = new RichRows;
        style->setParent(menu);
        menu->setStyle(style);
        std::vector<QMenu*> open{menu}; // the menu at each depth
        for (const AnchorRow& row : rows) {
            open.resize(std::size_t(row.depth) + 1);
            QMenu* into = open.back();
            if (row.kind == 's') {
                into->addSeparator();
                continue;
            }
            QAction* action = nullptr;
            if (row.kind == 'm') {
                QMenu* sub = into->addMenu(row.title);
                open.push_back(sub);
                action = sub->menuAction();
            } else {
                action = into->addAction(row.title);
            }
            if (row.appIcons > 0 || !row.note.isEmpty()) {
                QPixmap own(16, 16);
                own.fill(Qt::darkCyan);
                const QIcon rowIcon(own);
                style->rows.emplace(rowIcon.cacheKey(), RichRows::Rich{row.appIcons, row.note});
                action->setIcon(rowIcon);
            } else if (row.icon) {
                action->setIcon(icon);
            }
            if (row.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            action->setEnabled(row.enabled);
            if (!row.keys.isEmpty())
                action->setShortcut(QKeySequence(row.keys, QKeySequence::PortableText));
        }
        menu->popup(QCursor::pos());
        const bool shown = painted.wait();
        const double taken = ms(Clock::now() - start);
        closeMenu();
        std::cout << (shown ? taken : -1.0) << std::endl;
    }
    return 0;
}

// A bare program (this executable with --bare), asked from here to open its menu of the given rows.
class BareProgram {
public:
    ~BareProgram()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    bool start(const QProcessEnvironment& environment, const QByteArray& rows)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare")});
        if (!m_process.waitForStarted())
            return false;
        m_process.write(rows + "end\n");
        return true;
    }

    // The milliseconds its opening took; none when it did not answer or its menu was not painted.
    std::optional<double> open()
    {
        m_process.write("open\n");
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        bool ok = false;
        const double taken = m_process.readLine().trimmed().toDouble(&ok);
        return ok && taken >= 0 ? std::optional(taken) : std::nullopt;
    }

private:
    QProcess m_process;
};

// Set when a measure took no sample: the run then ends with 1.
bool unmeasured = false;

void reportMenu(const char* name, int n, const QString& folder, const QProcessEnvironment& bareEnvironment)
{
    StatusBarRig rig(folder + QStringLiteral("/menu-spaces.json"));
    TrayStatusItem& tray = rig.tray;
    StatusBarController& bar = rig.bar;

    // The anchor's rows: the menu's, as it opens.
    const std::vector<MenuItem> tree = bar.menuTree();
    std::size_t icons = 0;
    for (const MenuItem& item : tree)
        icons += item.rich ? item.rich->appIcons.size() : 0;
    const QByteArray rows = anchorLines(tree);
    // The anchor, and a second bare program whose menus wake the server before each round, uncounted: a menu
    // opened first after a pause pays for that, and the anchor's own would warm the anchor as the program is not.
    BareProgram bare, waker;
    if (!bare.start(bareEnvironment, rows) || !waker.start(bareEnvironment, rows)) {
        std::printf("%s: the bare program did not start\n", name);
        unmeasured = true;
        return;
    }

    PaintWait painted;
    std::vector<double> ours, anchor;
    const auto program = [&]() -> std::optional<double> {
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        StatusItem::Click click;
        click.rightButton = true;
        tray.onClick(click);
        const bool shown = painted.wait();
        const double taken = ms(Clock::now() - start);
        closeMenu();
        return shown ? std::optional(taken) : std::nullopt;
    };
    // The first opening of each: not counted.
    (void)program();
    (void)bare.open();
    (void)waker.open();
    for (int i = 0; i < n; ++i) {
        // Opened as a user opens it, seconds apart: past the backend's reuse of a window listing.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        (void)waker.open();
        std::optional<double> a, b;
        if (i % 2) {
            b = bare.open();
            a = program();
        } else {
            a = program();
            b = bare.open();
        }
        if (a && b) {
            ours.push_back(*a);
            anchor.push_back(*b);
        }
    }
    const Figures o = figures(ours), b = figures(anchor);
    // Each round's two openings a moment apart: their ratio is spared what the machine did between rounds.
    std::vector<double> paired;
    for (std::size_t i = 0; i < ours.size(); ++i)
        paired.push_back(ours[i] / anchor[i]);
    unmeasured = unmeasured || ours.empty() || tree.size() < 3;
    std::printf("%-16s %9.3f ms %9.3f ms  n=%-4zu against its %zu rows (%zu app icons in them) in a bare Qt program's new"
                " QMenu: %.3f ms, p95 %.3f ms; ratio %.2fx, p95 %.2fx, round by round %.2fx (goal: at most 1.1x)\n",
                name, o.median, o.p95, ours.size(), tree.size(), icons, b.median, b.p95, o.median / b.median, o.p95 / b.p95,
                figures(paired).median);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare")
        return runBare(argc, argv);

    QTemporaryDir home;
    useOwnHome(home);
    // No session bus: the status item is a tray icon, as where no notifier host runs.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "");

    const auto desktop = BenchDesktop::start();
    if (!desktop)
        return 1;
    const QByteArray display = desktop->server->display();
    // The toolkit on the benchmark's own server, as the program is on the user's.
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QProcessEnvironment bareEnvironment = QProcessEnvironment::systemEnvironment();

    // Set up as the program sets itself up (App/Program/ProgramMain.cpp).
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivast"));
    QApplication::setQuitOnLastWindowClosed(false);
    BrandIcon::giveWindowsTheIcon(app);
    UserDefaults defaults(QStringLiteral("Lumivast"), home.path() + QStringLiteral("/defaults.json"));
    UserDefaults::setStandard(&defaults);
    auto platform = X11Platform::create(display);
    Platform::install(platform);
    Settings::registerDefaults();
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;

    std::printf("%-16s %12s %12s\n", "measure", "median", "p95");
    reportMenu("menu shown", n, home.path(), bareEnvironment);
    std::vector<Child> helpers;
    if (addWindows(helpers, display, 1, 20, *platform, 100) && helpers.size() == 20) {
        spreadWindows(display);
        reportMenu("menu shown 100", n, home.path(), bareEnvironment);
        if (addWindows(helpers, display, 21, 40, *platform, 300) && helpers.size() == 60) {
            spreadWindows(display);
            reportMenu("menu shown 300", n, home.path(), bareEnvironment);
        } else {
            std::printf("menu shown 300: the 300 helper windows did not show\n");
            unmeasured = true;
        }
    } else {
        std::printf("menu shown 100: the 100 helper windows did not show\n");
        unmeasured = true;
    }

    Platform::install(SimPlatform::create(SimWorld::defaultWorld()));
    UserDefaults::setStandard(nullptr);
    return unmeasured ? 1 : 0;
}
