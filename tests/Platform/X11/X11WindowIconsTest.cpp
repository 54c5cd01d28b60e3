// The program's own icon on the real desktop: each window of the program carries it, at every size taskbars and
// switchers ask for, and menus, tooltips and other popups carry none. Read from the server, on windows of each
// kind that a helper set up as the program shows one after the other.
#include "tests/Platform/X11/XServerFixture.h"
#include "tests/support/EndsWithTests.h"
#include "UI/MenuBar/BrandIcon.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class X11WindowIconsTest : public SharedDesktopTest {};

// The sides of the images in a window's _NET_WM_ICON (each: width, height, then its pixels), in the order given;
// the first 16-pixel image's pixels in `sixteen`.
std::vector<int> iconSides(const std::vector<std::uint32_t>& data, std::vector<std::uint32_t>* sixteen)
{
    std::vector<int> sides;
    std::size_t i = 0;
    while (i + 2 <= data.size()) {
        const std::size_t width = data[i], height = data[i + 1];
        if (width != height || i + 2 + width * height > data.size())
            return {-1}; // not a list of square images
        if (width == 16 && sixteen->empty())
            sixteen->assign(data.begin() + std::ptrdiff_t(i + 2), data.begin() + std::ptrdiff_t(i + 2 + width * height));
        sides.push_back(int(width));
        i += 2 + width * height;
    }
    return sides;
}

} // namespace

TEST_F(X11WindowIconsTest, TheProgramsWindowsCarryItsIconAtEverySizeAndItsPopupsNone)
{
    if (HasFatalFailure())
        return;
    const std::vector<int> everySize(BrandIcon::kIconSizes.begin(), BrandIcon::kIconSizes.end());
    const std::map<std::string, std::vector<int>> expected = {
        {"window", everySize}, {"alert", everySize}, {"panel", everySize}, // what taskbars and switchers show
        {"menu", {}},          {"tooltip", {}},      {"list", {}},         // popups: none of them shows these
    };
    // The icon's 16-pixel image as Qt gives it to the server: ARGB, not premultiplied.
    const QImage small = BrandIcon::applicationImage(16).convertToFormat(QImage::Format_ARGB32);
    const std::vector<std::uint32_t> ownSixteen(reinterpret_cast<const std::uint32_t*>(small.constBits()),
                                                reinterpret_cast<const std::uint32_t*>(small.constBits()) + 16 * 16);

    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    test::endsWithTests(helper);
    helper.start(QStringLiteral(LUMIVAST_WINDOW_ICONS_HELPER), QStringList());
    ASSERT_TRUE(helper.waitForStarted());
    std::map<std::string, std::vector<int>> shown;
    const QDeadlineTimer deadline(120000);
    while (shown.size() < expected.size() && !deadline.hasExpired()) {
        if (!helper.canReadLine() && !helper.waitForReadyRead(1000)) {
            if (helper.state() != QProcess::Running)
                break;
            continue;
        }
        const QList<QByteArray> words = helper.readLine().trimmed().split(' ');
        ASSERT_EQ(words.size(), 2);
        const std::string kind = words[0].toStdString();
        bool isId = false;
        const xcb_window_t window = words[1].toUInt(&isId);
        ASSERT_TRUE(isId) << kind << " did not show";
        std::vector<std::uint32_t> sixteen;
        shown[kind] = iconSides(client->windowCardinals(window, "_NET_WM_ICON", XCB_ATOM_CARDINAL, 1 << 22), &sixteen);
        if (!sixteen.empty()) {
            EXPECT_TRUE(sixteen == ownSixteen) << kind << ": the 16-pixel image is not the program's icon";
        }
        helper.write("\n"); // on to the next
    }
    helper.closeWriteChannel();
    EXPECT_TRUE(helper.waitForFinished(20000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    for (const auto& [kind, sides] : expected) {
        ASSERT_TRUE(shown.contains(kind)) << kind << " was never shown";
        EXPECT_EQ(shown[kind], sides) << kind;
    }
}
