#include "consensus/EngineAdapters.h"

#include "net/NetCore.h"
#include "wallet/WalletCore.h"

TPrivateKey TWalletCoreAdapter::CurrentPrivKey() { return FWalletCore.CurrentWallet().PrivKey; }

int32_t TNetCoreAdapter::SendPacket(TByteView ABuf) { return FNetCore.SendPacket(ABuf); }

void TNetCoreAdapter::SendToAllClient(TByteView ABuf) { FNetCore.SendToAllClient(ABuf); }

std::shared_ptr<IClient> TNetCoreAdapter::ConnectToValidator(uint64_t AID, const std::string& ARemoteAddress,
                                                             uint16_t ARemotePort) {
    return FNetCore.ConnectToValidator(AID, ARemoteAddress, ARemotePort);
}

void TNetCoreAdapter::SetMainClient(const std::shared_ptr<IClient>& AClient) {
    if (auto client = std::dynamic_pointer_cast<TClient>(AClient)) FNetCore.SetMainClient(client);
}
