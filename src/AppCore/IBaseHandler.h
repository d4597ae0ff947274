// The command handler's interface: the network, the web server, the console,
// the HTTP data source and the consensus engine reach the handler only through
// it. The handler lives while any std::shared_ptr to it does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"

class IClient;

class IBaseHandler {
public:
    virtual ~IBaseHandler() = default;

    // One whole peer packet in wire form, cut off the stream of `From`; runs on
    // the connection's receive thread. The array is the handler's to keep.
    virtual void HandleReceiveTCPData(const std::shared_ptr<IClient>& From, TBytes ABytes) = 0;
    // The bytes of one HTTP request received on the accepted connection `From`.
    virtual void HandleReceiveHTTPData(const std::shared_ptr<IClient>& From, TBytes ABytes) = 0;
    virtual void HandleCommand(uint8_t Command, const TStrings& Args) = 0;
    virtual void HandleGUICommand(uint8_t Command, const TStrings& Args, TCallBack ACallback) = 0;
    virtual void HandleWebDataControl(uint8_t Command, const TStrings& Args, TCallBack ACallback) = 0;
    virtual void HandleConnectClient(const std::string& ClientName) = 0;
    virtual void HandleDisconnectClient(const std::string& ClientName) = 0;
    virtual bool CheckLocalHost() = 0;
    virtual bool DoSendStartPacket() = 0;
    // True once the node is shutting down.
    virtual bool GetisTerminated() = 0;
};
