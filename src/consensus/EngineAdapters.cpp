/*
 * Forwards the engine's port calls to the network core, the wallet core and the chain facade,
 * without state, locks or error handling of its own. Each adapter holds only a reference, so the
 * real object must outlive it. Results and failure values go back unchanged, and whatever the real
 * object throws reaches the engine.
 */
#include "consensus/EngineAdapters.h"

#include "facade/BlockChainInquiries.h"
#include "net/NetCore.h"
#include "wallet/WalletCore.h"

// The wallet is looked up on each call, so the key follows a change of the current wallet.
TPrivateKey TWalletCoreAdapter::CurrentPrivKey() { return FWalletCore.CurrentWallet().PrivKey; }

int32_t TNetCoreAdapter::SendPacket(TByteView ABuf) { return FNetCore.SendPacket(ABuf); }

void TNetCoreAdapter::SendToAllClient(TByteView ABuf) { FNetCore.SendToAllClient(ABuf); }

std::shared_ptr<IClient> TNetCoreAdapter::ConnectToValidator(uint64_t AID, const std::string& ARemoteAddress,
                                                             uint16_t ARemotePort) {
    return FNetCore.ConnectToValidator(AID, ARemoteAddress, ARemotePort);
}

void TNetCoreAdapter::SetMainClient(const std::shared_ptr<IClient>& AClient) {
    // The cast also fails on a null pointer, so passing null does not clear the main client.
    if (auto client = std::dynamic_pointer_cast<TClient>(AClient)) FNetCore.SetMainClient(client);
}

uint64_t TBlockChainInquiriesAdapter::MainChainCount() { return FInquiries.MainChainCount(); }
THash TBlockChainInquiriesAdapter::GetMainLastblocHash() { return FInquiries.GetMainLastblocHash(); }
std::vector<uint64_t> TBlockChainInquiriesAdapter::GetQMs() { return FInquiries.GetQMs(); }
TBytes TBlockChainInquiriesAdapter::GetAllCacheTrx() { return FInquiries.GetAllCacheTrx(); }
int32_t TBlockChainInquiriesAdapter::GetAllCacheTrxCount() { return FInquiries.GetAllCacheTrxCount(); }
int32_t TBlockChainInquiriesAdapter::CacheTrxCount() { return FInquiries.CacheTrxCount(); }
int32_t TBlockChainInquiriesAdapter::SetAllCacheTrx(TByteView AData) { return FInquiries.SetAllCacheTrx(AData); }
TBytes TBlockChainInquiriesAdapter::ApproveBlocksToBytes2(uint64_t APrivKeyID, const TPrivateKey& APrivKey,
                                                          int32_t& ACount) {
    return FInquiries.ApproveBlocksToBytes2(APrivKeyID, APrivKey, ACount);
}
bool TBlockChainInquiriesAdapter::SetNewBlocks(TByteView ABuf, std::string& AError) {
    return FInquiries.SetNewBlocks(ABuf, AError);
}
TBytes TBlockChainInquiriesAdapter::GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) {
    return FInquiries.GetBlocksIntervalToBytes(ABegin, AEnd);
}
// The all-zero key of an unknown id passes through as it is; GetPubKeyOfID turns it into an empty
// TPubKey2.
TPublicKey TBlockChainInquiriesAdapter::TryGetPublicKey(uint64_t AID) { return FInquiries.TryGetPublicKey(AID); }
uint64_t TBlockChainInquiriesAdapter::TryGetAccountID(const THash& AAddress) {
    // AddBuiltInWhiteList relies on the all-bits-set answer for an unregistered address, so it
    // must not be changed here.
    return FInquiries.TryGetAccountID(AAddress);
}
