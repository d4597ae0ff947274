// A connection that is always up, takes every message whole and records
// nothing. Stubs in tests and benchmarks derive from it and override only what
// they answer differently or record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/IClient.h"

class TNullClient : public IClient {
public:
    int32_t GetConnectID() const override { return 0; }
    void SetMain(bool) override {}
    bool GetMain() const override { return false; }
    void SetID(uint64_t) override {}
    uint64_t GetID() const override { return 0; }
    bool GetIgnore() const override { return false; }
    void SetIgnore(bool) override {}
    int32_t GetBadSendCount() const override { return 0; }
    void DoLog(std::string_view, std::string_view) override {}
    int32_t SendMessage(TByteView AData) override { return static_cast<int32_t>(AData.size()); }
    std::string GetIP() const override { return "127.0.0.1"; }
    uint16_t GetPort() const override { return 0; }
    void Disconnect(bool) override {}
    bool Connected() const override { return true; }
};
