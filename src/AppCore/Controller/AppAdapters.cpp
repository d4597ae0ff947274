#include "AppCore/Controller/AppAdapters.h"

#include "consensus/ConsensusCore.h"
#include "net/NetCore.h"
#include "ui/ConsoleMode.h"
#include "ui/ConsoleTextColor.h"
#include "ui/ConsoleTitle.h"

// ---- Net --------------------------------------------------------------------
bool THandlerNetSlot::Start(int64_t AID, uint16_t AServerPort, uint16_t AClientPort) {
    return Slot.With([&](TNetCore& n) { return n.Start(AID, AServerPort, AClientPort); });
}
int32_t THandlerNetSlot::SendPacket(TByteView ABuf) {
    if (!Slot.Has()) return -1;
    return Slot.With([&](TNetCore& n) { return n.SendPacket(ABuf); });
}
void THandlerNetSlot::SendAll(TByteView ABuf) {
    Slot.With([&](TNetCore& n) { n.SendAll(ABuf); });
}

// ---- Engine -----------------------------------------------------------------
bool THandlerEngineSlot::Active() { return Slot.Has() && Slot.With([](TConsensusCore2& e) { return e.Active(); }); }
bool THandlerEngineSlot::Enable() { return Slot.Has() && Slot.With([](TConsensusCore2& e) { return e.Enable(); }); }
void THandlerEngineSlot::SetActive(bool AValue) {
    Slot.With([&](TConsensusCore2& e) { e.SetActive(AValue); });
}
void THandlerEngineSlot::EventEndDownloadBlocks(bool AValue) {
    Slot.With([&](TConsensusCore2& e) { e.EventEndDownloadBlocks(AValue); });
}
void THandlerEngineSlot::ReceiveData(const std::shared_ptr<IClient>& AClient, TBytes ABody) {
    Slot.With([&](TConsensusCore2& e) { e.ReceiveData(AClient, std::move(ABody)); });
}
void THandlerEngineSlot::SetValID(uint64_t AValue) {
    Slot.With([&](TConsensusCore2& e) { e.SetValID(AValue); });
}
void THandlerEngineSlot::SetServerIPv4(const std::string& AValue) {
    Slot.With([&](TConsensusCore2& e) { e.SetServerIPv4(AValue); });
}
void THandlerEngineSlot::SetServerPort(uint16_t AValue) {
    Slot.With([&](TConsensusCore2& e) { e.SetServerPort(AValue); });
}

// ---- Console ----------------------------------------------------------------
void TEngineConsoleAdapter::WriteLine(std::string_view AText, uint8_t AColor) { ConsoleColor().WriteLine(AText, AColor); }
void TEngineConsoleAdapter::SetTitle(std::string_view AText, uint8_t AModeTitle) {
    AppConsoleTitle().SetTitle(AText, AModeTitle);
}
void TEngineConsoleAdapter::DefautMode() { AppConsoleMode().DefautMode(); }
