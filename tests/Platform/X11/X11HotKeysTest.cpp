// Global hot keys as key grabs on the real desktop.
#include "Platform/X11/HotKeys.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <thread>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

constexpr quint32 kKeyK = 40;  // virtual key code of "k"
constexpr quint32 kKeyF6 = 97;

// What the real desktop logs under its own category while a case runs.
QStringList g_x11Log;
void captureX11Log(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QLatin1String(context.category) == QLatin1String("lumivast.x11"))
        g_x11Log << message;
}

class X11HotKeysTest : public SharedDesktopTest {
protected:
    xcb_keycode_t keycode(std::uint32_t keysym)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(client->get());
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }
    void fake(xcb_keycode_t key, bool down)
    {
        xcb_test_fake_input(client->get(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // Control+Shift+K registered as `id`; the ids of the presses that reach the handler go to `pressed`.
    std::optional<HotKeyRef> registerControlShiftK(quint32 id, std::vector<quint32>& pressed)
    {
        HotKeyRegistry& keys = Platform::current().hotKeys();
        const bool installed = keys.installHandler([&pressed](std::optional<HotKeyID> hit) {
            pressed.push_back(hit ? hit->id : 0);
            return HotKeyEventResult::handled;
        });
        const auto ref = keys.registerHotKey(kKeyK, HotKeyModifier::control | HotKeyModifier::shift, HotKeyID{fourCharCode("LVTK"), id});
        return installed && ref ? std::optional<HotKeyRef>(*ref) : std::nullopt;
    }
    void pressControlShiftK()
    {
        const xcb_keycode_t control = keycode(0xffe3), shift = keycode(0xffe1), k = keycode('k');
        fake(control, true);
        fake(shift, true);
        fake(k, true);
        fake(k, false);
        fake(shift, false);
        fake(control, false);
        xcb_flush(client->get());
    }
};

TEST_F(X11HotKeysTest, APressReachesTheHandlerWhateverTheLockState)
{
    HotKeyRegistry& keys = Platform::current().hotKeys();
    std::vector<quint32> pressed;
    const auto ref = registerControlShiftK(7, pressed);
    ASSERT_TRUE(ref.has_value());

    const xcb_keycode_t capsLock = keycode(0xffe5);
    for (bool locked : {false, true}) {
        if (locked) {
            fake(capsLock, true);
            fake(capsLock, false);
        }
        pressControlShiftK();
        const std::size_t expected = locked ? 2 : 1;
        EXPECT_TRUE(client->waitUntil([&] {
            scheduler.advance(0ms);
            return pressed.size() == expected;
        })) << "caps lock " << locked;
    }
    fake(capsLock, true);
    fake(capsLock, false);
    xcb_flush(client->get());
    EXPECT_EQ(pressed, (std::vector<quint32>{7, 7}));
    EXPECT_TRUE(keys.unregisterHotKey(*ref));
    EXPECT_FALSE(keys.unregisterHotKey(*ref));
}

TEST_F(X11HotKeysTest, AnotherClientsGrabIsTakenAndAKeyWithoutKeysymIsInvalid)
{
    const xcb_keycode_t f6 = keycode(0xffc3);
    xcb_grab_key(client->get(), 1, client->root(), XCB_MOD_MASK_CONTROL, f6, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_flush(client->get());
    // A round trip: the grab is in place before the registry asks for the same.
    std::free(xcb_get_input_focus_reply(client->get(), xcb_get_input_focus(client->get()), nullptr));

    HotKeyRegistry& keys = Platform::current().hotKeys();
    g_x11Log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureX11Log);
    const auto taken = keys.registerHotKey(kKeyF6, HotKeyModifier::control, HotKeyID{1, 1});
    qInstallMessageHandler(previous);
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error(), HotKeyError::alreadyTaken);
    // The refusal is told, once, under the real desktop's category.
    ASSERT_EQ(g_x11Log.size(), 1) << g_x11Log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_x11Log[0].contains(QStringLiteral("refused the grab of key %1").arg(int(f6)))) << g_x11Log[0].toStdString();
    EXPECT_TRUE(g_x11Log[0].contains(QLatin1String("another client holds it"))) << g_x11Log[0].toStdString();
    // Nothing of a refused registration stays grabbed: the same key with Shift is free.
    EXPECT_TRUE(keys.registerHotKey(kKeyF6, HotKeyModifier::shift, HotKeyID{1, 2}).has_value());

    const auto invalid = keys.registerHotKey(0xFFF0, 0, HotKeyID{1, 3});
    ASSERT_FALSE(invalid.has_value());
    EXPECT_EQ(invalid.error(), HotKeyError::invalid);
    xcb_ungrab_key(client->get(), f6, client->root(), XCB_MOD_MASK_CONTROL);
    xcb_flush(client->get());
}

TEST_F(X11HotKeysTest, NumLockMovedToAnotherModifierStillLeavesKeysWorking)
{
    xcb_connection_t* c = client->get();
    // The modifier map as it is, and one with Num Lock moved from its modifier to Mod3 (as an edited keymap does).
    xcb_get_modifier_mapping_reply_t* before = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    ASSERT_TRUE(before);
    const int perModifier = before->keycodes_per_modifier;
    const std::vector<xcb_keycode_t> original(xcb_get_modifier_mapping_keycodes(before),
                                              xcb_get_modifier_mapping_keycodes(before) + 8 * perModifier);
    std::free(before);
    const xcb_keycode_t numLock = keycode(0xff7f);
    ASSERT_NE(numLock, 0);
    std::vector<xcb_keycode_t> moved(original);
    std::replace(moved.begin(), moved.end(), numLock, xcb_keycode_t(0));
    for (int mod = 3; mod < 8; ++mod)
        ASSERT_EQ(std::count(original.begin() + mod * perModifier, original.begin() + (mod + 1) * perModifier, numLock) > 0,
                  mod == 4) << "Num Lock is expected on Mod2 only";
    std::fill(moved.begin() + 5 * perModifier, moved.begin() + 6 * perModifier, xcb_keycode_t(0));
    moved[std::size_t(5 * perModifier)] = numLock;
    const auto setMapping = [&](const std::vector<xcb_keycode_t>& map) {
        auto* reply = xcb_set_modifier_mapping_reply(c, xcb_set_modifier_mapping(c, std::uint8_t(perModifier), map.data()), nullptr);
        const bool done = reply && reply->status == XCB_MAPPING_STATUS_SUCCESS;
        std::free(reply);
        return done;
    };

    HotKeyRegistry& keys = Platform::current().hotKeys();
    std::vector<quint32> pressed;
    const auto ref = registerControlShiftK(8, pressed);
    ASSERT_TRUE(ref.has_value());
    ASSERT_TRUE(setMapping(moved));
    struct Restore {
        std::function<void()> fn;
        ~Restore() { fn(); }
    } restore{[&] {
        fake(numLock, true);
        fake(numLock, false);
        EXPECT_TRUE(setMapping(original));
        keys.unregisterHotKey(*ref);
        xcb_flush(c);
    }};
    fake(numLock, true);
    fake(numLock, false);

    // Pressed until the program has taken up the new map (it hears of it on its own connection).
    EXPECT_TRUE(client->waitUntil([&] {
        pressControlShiftK();
        scheduler.advance(0ms);
        return !pressed.empty();
    })) << "no press with Num Lock on Mod3";
}


// The keyboard map is read once and kept: a key moved to another key code by
// xmodmap is looked up again once the server says the mapping changed.
TEST_F(X11HotKeysTest, AKeyMovedToAnotherKeyCodeIsGrabbedThereOnceTheServerSaysSo)
{
    const auto xmodmap = [](const QStringList& expressions) {
        QStringList arguments;
        for (const QString& e : expressions)
            arguments << QStringLiteral("-e") << e;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(sharedDesktop().server->display()));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("xmodmap"), arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    const xcb_keycode_t home = keycode('k');
    constexpr xcb_keycode_t kMoved = 250; // no key of Xvfb's keyboard
    ASSERT_NE(home, 0);
    ASSERT_NE(home, kMoved);

    HotKeyRegistry& keys = Platform::current().hotKeys();
    std::vector<quint32> pressed;
    const auto ref = registerControlShiftK(9, pressed);
    ASSERT_TRUE(ref.has_value());
    pressControlShiftK(); // the map as it was, read and kept
    ASSERT_TRUE(client->waitUntil([&] {
        scheduler.advance(0ms);
        return pressed.size() == 1;
    }));

    ASSERT_TRUE(xmodmap({QStringLiteral("keycode %1 =").arg(home), QStringLiteral("keycode %1 = k K").arg(kMoved)}));
    struct Restore {
        std::function<void()> fn;
        ~Restore() { fn(); }
    } restore{[&] {
        EXPECT_TRUE(xmodmap({QStringLiteral("keycode %1 =").arg(kMoved), QStringLiteral("keycode %1 = k K").arg(home)}));
        keys.unregisterHotKey(*ref);
    }};
    ASSERT_EQ(keycode('k'), kMoved);
    // Pressed until the program has taken up the new map (it hears of it on its own connection).
    EXPECT_TRUE(client->waitUntil([&] {
        pressControlShiftK();
        scheduler.advance(0ms);
        return pressed.size() > 1;
    })) << "no press of K on its new key code";
}


// A keymap change heard while a registry of keys ends: a call in progress on the event thread
// finishes before the registry goes, and none reaches it after (the address sanitizer sees it).
TEST_F(X11HotKeysTest, AKeymapChangeDuringTheEndNeverReachesAnEndedRegistry)
{
    xcb_connection_t* c = client->get();
    xcb_get_modifier_mapping_reply_t* map = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    ASSERT_TRUE(map);
    const std::vector<xcb_keycode_t> same(xcb_get_modifier_mapping_keycodes(map),
                                          xcb_get_modifier_mapping_keycodes(map) + 8 * map->keycodes_per_modifier);
    const std::uint8_t perModifier = map->keycodes_per_modifier;
    std::free(map);
    auto session = lumivast::x11::Session::create(sharedDesktop().server->display(), scheduler);
    ASSERT_TRUE(session->connection());
    constexpr quint32 keys[] = {kKeyK, kKeyF6, 38, 39, 41, 42, 43, 44, 45, 46};
    for (int round = 0; round < 60; ++round) {
        auto registry = std::make_unique<lumivast::x11::X11HotKeys>(session);
        for (const quint32 key : keys)
            ASSERT_TRUE(registry->registerHotKey(key, HotKeyModifier::control | HotKeyModifier::option, HotKeyID{fourCharCode("LVTE"), key}));
        // Setting the map as it is tells every client that it changed.
        std::free(xcb_set_modifier_mapping_reply(c, xcb_set_modifier_mapping(c, perModifier, same.data()), nullptr));
        std::this_thread::sleep_for(std::chrono::microseconds(round * 50 % 1500));
        registry.reset();
    }
}

} // namespace
