/*
 * Sends one command over a connection of its own and turns the outcome into an exit code and a
 * text.
 */
#include "ferrum/control_client.h"

#include "ferrum/ferrum_server.h"
#include "ferrum/request_dispatcher.h"
#include "ipc/client.h"

namespace merix::ferrum {

ControlResult sendControlCommand(const QString& endpoint, const QString& line,
                                 std::chrono::milliseconds timeout) {
    ipc::IPCClient client;
    // Connecting and waiting for the reply each get the full timeout, so a call may take about
    // twice that.
    client.SetConnectTimeout(timeout);
    client.SetReplyTimeout(timeout);
    const QString name = controlEndpointName(endpoint);
    if (!client.ConnectLocal(name)) {
        return {2,
                QString("no ferrum server answers on \"%1\": %2\n").arg(name, client.LastError())};
    }
    ControlRequest request(line.toStdString());
    const auto result = client.SendSyncMessage(request);
    client.Disconnect();
    if (!result)
        return {2, "no answer: " + client.LastError() + "\n"};
    // Any non-zero result becomes 1, which keeps 2 for a missing server or answer.
    return {*result == 0 ? 0 : 1, QString::fromStdString(request.reply.text)};
}

}  // namespace merix::ferrum
