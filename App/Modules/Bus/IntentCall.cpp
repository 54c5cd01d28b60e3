#include "App/Front/IntentCall.h"


#include <dbus/dbus.h>

#include <memory>

namespace lumivast {

namespace {

struct ErrorHolder {
    DBusError error;
    ErrorHolder() { dbus_error_init(&error); }
    ~ErrorHolder() { dbus_error_free(&error); }
    bool set() const { return dbus_error_is_set(&error); }
    bool is(const char* name) const { return dbus_error_has_name(&error, name); }
    std::string message() const { return error.message ? error.message : ""; }
};

struct ConnectionCloser {
    void operator()(DBusConnection* connection) const
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

struct MessageReleaser {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageReleaser>;

// A connection of this call's own: nothing else in the process shares it.
Connection connect(const std::string& busAddress, ErrorHolder& failure)
{
    if (busAddress.empty())
        return Connection(dbus_bus_get_private(DBUS_BUS_SESSION, &failure.error));
    Connection connection(dbus_connection_open_private(busAddress.c_str(), &failure.error));
    if (connection && !dbus_bus_register(connection.get(), &failure.error))
        connection.reset();
    return connection;
}

} // namespace

int callIntent(const SubcommandForm& form, const std::string& argument, const IntentIO& io,
               std::chrono::milliseconds timeout, const std::string& busAddress)
{
    const auto fail = [&](const std::string& message) { return reportOutcome(form, message, {}, io); };
    ErrorHolder failure;
    const Connection connection = connect(busAddress, failure);
    if (!connection) {
        const std::string why = failure.message();
        return fail("no session bus to reach Lumivast on" + (why.empty() ? std::string() : ": " + why));
    }
    // A bus that goes away is this call's failure to report, not a reason to end the process.
    dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);

    const Message call(dbus_message_new_method_call(kBusServiceName, kBusObjectPath, kBusIntentsInterface, form.method));
    if (!call)
        return fail("out of memory");
    const char* text = argument.c_str();
    // libdbus refuses text that is not UTF-8 by ending the process; such an argument names no Space.
    if (form.argument
        && (!dbus_validate_utf8(text, nullptr)
            || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)))
        return fail("the " + std::string(form.argument) + " is not UTF-8 text");

    const Message answer(dbus_connection_send_with_reply_and_block(connection.get(), call.get(),
                                                                   int(timeout.count()), &failure.error));
    if (!answer) {
        if (failure.is(DBUS_ERROR_SERVICE_UNKNOWN) || failure.is(DBUS_ERROR_NAME_HAS_NO_OWNER))
            return fail("Lumivast is not running");
        if (failure.is(DBUS_ERROR_NO_REPLY) || failure.is(DBUS_ERROR_TIMEOUT))
            return fail(unansweredMessage(timeout));
        return fail(failure.message());
    }
    const char* name = "";
    DBusMessageIter values;
    if (dbus_message_iter_init(answer.get(), &values) && dbus_message_iter_get_arg_type(&values) == DBUS_TYPE_STRING)
        dbus_message_iter_get_basic(&values, &name);
    return reportOutcome(form, std::nullopt, name, io);
}

} // namespace lumivast
