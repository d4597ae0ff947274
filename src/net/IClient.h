// The one interface through which the command handler and the consensus engine
// talk to a peer, whether the peer connected to this node (an accepted
// connection) or this node connected to it (an outgoing connection).
//
// Connections are owned by std::shared_ptr (the network core's tables and a
// running receive completion); whoever keeps one beyond a call keeps a
// std::weak_ptr, so holding an IClient never keeps a dead link alive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "AppCore/ByteIO.h"

class IClient {
public:
    virtual ~IClient() = default;

    // Accepted side: the server's accept count at creation; outgoing side: the
    // number given at creation (position of the configured host from 1, or 0).
    virtual int32_t GetConnectID() const = 0;
    // Only an outgoing client can be the main one; an accepted connection
    // ignores SetMain and always answers false.
    virtual void SetMain(bool AMain) = 0;
    virtual bool GetMain() const = 0;
    // Account id of the peer's node as the consensus engine learns it (0: none).
    virtual void SetID(uint64_t AID) = 0;
    virtual uint64_t GetID() const = 0;
    // Accepted side: drop the peer's frames; outgoing side: the consensus engine
    // skips them.
    virtual bool GetIgnore() const = 0;
    virtual void SetIgnore(bool Value) = 0;
    // Consecutive failed sends.
    virtual int32_t GetBadSendCount() const = 0;
    // An alert line in the connection kind's log.
    virtual void DoLog(std::string_view AProc, std::string_view AMsg) = 0;
    // True when DoLog writes somewhere: callers compose a line only then.
    virtual bool Logging() const { return true; }
    // Frames and sends one message. Bytes sent (frame with its 4-byte length),
    // or a negative code; never throws.
    virtual int32_t SendMessage(TByteView AData) = 0;
    // The peer's dotted IPv4 address and port.
    virtual std::string GetIP() const = 0;
    virtual uint16_t GetPort() const = 0;
    // Closes the link; AError marks a close after a failure.
    virtual void Disconnect(bool AError) = 0;
    // True from the connect until this node closes the link.
    virtual bool Connected() const = 0;
};
