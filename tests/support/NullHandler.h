// A command handler that takes every call and does nothing with it. Stubs in
// tests, tools and benchmarks derive from it and override only the calls they
// answer or record.
#pragma once

#include <memory>
#include <string>

#include "AppCore/IBaseHandler.h"

class TNullHandler : public IBaseHandler {
public:
    void HandleReceiveTCPData(const std::shared_ptr<IClient>&, TBytes) override {}
    void HandleReceiveHTTPData(const std::shared_ptr<IClient>&, TBytes) override {}
    void HandleCommand(uint8_t, const TStrings&) override {}
    void HandleGUICommand(uint8_t, const TStrings&, TCallBack) override {}
    void HandleWebDataControl(uint8_t, const TStrings&, TCallBack) override {}
    void HandleConnectClient(const std::string&) override {}
    void HandleDisconnectClient(const std::string&) override {}
    bool CheckLocalHost() override { return false; }
    bool DoSendStartPacket() override { return false; }
    bool GetisTerminated() override { return false; }
};
