// A later start's side of the single-instance hand-over.
#include "app/VkAppClient.h"

#include "app/VkAppConnection.h"
#include "app/VkAppServer.h"

#include <memory>

wxConnectionBase* VkAppClient::OnMakeConnection() {
    return new VkAppConnection();
}

bool VkAppClient::HandOver(const wxString& service, const wxString& path) {
    const wxString socketPath = VkAppServer::GetServicePath(service);
    if (socketPath.empty()) {
        return false;
    }
    VkAppClient client;
    // The host is meaningless for a Unix-domain socket; the toolkit ignores it.
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("127.0.0.1", socketPath, kVkAppTopic));
    if (!connection) {
        return false;
    }
    const bool sent = connection->Execute(path);
    connection->Disconnect();
    return sent;
}
