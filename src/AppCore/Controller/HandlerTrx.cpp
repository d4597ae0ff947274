// The peer packets of users' transactions and their answers, the cache
// exchange between validators, the identity answers and the consensus frames.
#include <exception>

#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/PacketCodes.h"
#include "net/IClient.h"
#include "net/Packet.h"
#include "platform/Clock.h"
#include "platform/Console.h"

namespace {

struct TIntake {
    uint8_t Request;
    TTypesChain Kind;
    bool CheckState;  // the node-state check runs first
    uint8_t Answer;
    const char* Good;  // connection log lines; none when empty
    const char* Bad;
};

constexpr TIntake kIntake[] = {
    {CMD_REQUEST_NEW_CC, TTypesChain::Accounts, false, CMD_RESPONSE_NEW_CC,
     "CMD_REQUEST_NEW_CC: CMD_RESPONSE_NEW_CC - TRUE", "CMD_REQUEST_NEW_CC: CMD_RESPONSE_NEW_CC - FALSE"},
    {CMD_REQUEST_NEW_TOKEN, TTypesChain::Tokens, true, CMD_RESPONSE_NEW_TOKEN,
     "CMD_REQUEST_NEW_TOKEN: CMD_RESPONSE_NEW_TOKEN - TRUE", "CMD_REQUEST_NEW_TOKEN: CMD_RESPONSE_NEW_TOKEN - FALSE"},
    {CMD_REQUEST_NEW_TRANSFER, TTypesChain::Transfers, false, CMD_RESPONSE_NEW_TRANSFER,
     "CMD_REQUEST_NEW_TRANSFER: CMD_RESPONSE_NEW_TRANSFER - GOOD",
     "CMD_REQUEST_NEW_TRANSFER: CMD_RESPONSE_NEW_TRANSFER - BAD"},
    {CMD_REQUEST_NEW_OWNER_MINING, TTypesChain::Mining, false, CMD_RESPONSE_NEW_OWNER_MINING,
     "CMD_REQUEST_NEW_OWNER_MINING: CMD_RESPONSE_NEW_OWNER_MINING - GOOD",
     "CMD_REQUEST_NEW_OWNER_MINING: CMD_RESPONSE_NEW_OWNER_MINING - BAD"},
    {CMD_REQUEST_CREATE_TOKEN_WITH_COMMISSION, TTypesChain::Tokens, true, CMD_RESPONSE_CREATE_TOKEN_WITH_COMMISSION,
     "", ""},
    {CMD_REQUEST_NEW_SERVICE, TTypesChain::Service, false, CMD_RESPONSE_NEW_SERVICE,
     "CMD_REQUEST_NEW_SERVICE: CMD_RESPONSE_NEW_SERVICE - TRUE", "CMD_REQUEST_NEW_SERVICE: CMD_RESPONSE_NEW_SERVICE - FALSE"},
    {CMD_REQUEST_SERVICE_DATA, TTypesChain::ServiceResult, false, CMD_RESPONSE_SERVICE_DATA,
     "CMD_REQUEST_SERVICE_DATA: CMD_RESPONSE_SERVICE_DATA - TRUE",
     "CMD_REQUEST_SERVICE_DATA: CMD_RESPONSE_SERVICE_DATA - FALSE"},
};

struct TAnswer {
    uint8_t Type;
    bool CheckState;
    const char* GoodShown;  // none when empty
    const char* GoodLog;    // the address goes between the two parts when WithAddress
    const char* BadShown;
    const char* BadLog;
    bool WithAddress;
};

constexpr TAnswer kAnswers[] = {
    {CMD_RESPONSE_NEW_TOKEN, true, "System: Ok. Your Token accepted. Wait for confirmation ",
     "CMD_RESPONSE_NEW_TOKEN:  - GOOD TRX", "System: Bad. Your Token not accepted.",
     "CMD_RESPONSE_NEW_TOKEN:  - BAD TRX", false},
    {CMD_RESPONSE_NEW_TRANSFER, true, "System: Ok. Your Transfer accepted. Wait for confirmation ",
     "CMD_RESPONSE_NEW_TRANSFER: - GOOD", "System: Bad. Your Transfer not accepted.",
     "CMD_RESPONSE_NEW_TRANSFER: - BAD", false},
    {CMD_RESPONSE_NEW_OWNER_MINING, true, "System: Ok. Your Transfer on Buy QM accepted. Wait for confirmation ",
     "CMD_RESPONSE_NEW_OWNER_MINING:  - GOOD", "System: Bad. Your Transfer not accepted.",
     "CMD_RESPONSE_NEW_OWNER_MINING:  - BAD", false},
    {CMD_RESPONSE_CREATE_TOKEN_WITH_COMMISSION, false,
     "System: Ok. Your Transfer on Create Token accepted. Wait for confirmation ", "",
     "System: Bad. Your Transfer not accepted.", "", false},
    {CMD_RESPONSE_NEW_SERVICE, true, "System: Ok. Your service accepted! Wait for confirmation.",
     "CMD_RESPONSE_NEW_SERVICE: ", "System: Bad. Your service not accepted.", "CMD_RESPONSE_NEW_SERVICE: ", true},
    {CMD_RESPONSE_SERVICE_DATA, true, "System: Ok. Your data accepted! Wait for confirmation.",
     "CMD_RESPONSE_SERVICE_DATA: ", "System: Bad. Your data not accepted.", "CMD_RESPONSE_SERVICE_DATA: ", true},
};

constexpr const char* kPlease = "System: Please, try again later.";
// A transfer record's length: what the upstream node reads and no less.
constexpr size_t kTransferSize = 104;

bool SpeakerOrValidator() {
    const TNodeState s = NodeState.load();
    return s == TNodeState::Speaker || s == TNodeState::Validator;
}

}  // namespace

void THandlerCore::OnTrxRequest(IClient& From, TByteView ABytes, uint8_t AType, TByteView ABody) {
    const TIntake* row = nullptr;
    for (const TIntake& r : kIntake)
        if (r.Request == AType) row = &r;
    if (!row) return;
    if (row->CheckState && !isValid(&From)) return UIMsg("<<< not isValid >>>", tcDefault);
    if (!SpeakerOrValidator()) {
        // A transfer from a node below goes on upstream, exactly one record
        // long; anything else waits for a node that takes transactions.
        if (AType == CMD_REQUEST_NEW_TRANSFER && !From.GetMain() && ABody.size() == kTransferSize)
            FParts.Net->SendPacket(ABytes.first(TPacket::HeadSize + kTransferSize));
        return;
    }
    const bool accepted = AType == CMD_REQUEST_CREATE_TOKEN_WITH_COMMISSION
                              ? FParts.Chain->CreateTokenWithCommisson(ABody)
                              : FParts.Chain->SetTrxCacheChain(row->Kind, ABody);
    Reply(From, row->Answer, TBytes{static_cast<uint8_t>(accepted ? 1 : 0)});
    const char* text = accepted ? row->Good : row->Bad;
    if (*text) ConnLog(From, text);
}

void THandlerCore::OnTrxAnswer(IClient& From, uint8_t AType, TByteView ABody) {
    const bool accepted = !ABody.empty() && ABody[0] == 1;
    if (AType == CMD_RESPONSE_NEW_CC) {
        if (!isValid(&From)) return UIMsg("<<< not isValid >>>", tcDefault);
        return OnNewCCAnswer(From, accepted);
    }
    const TAnswer* row = nullptr;
    for (const TAnswer& r : kAnswers)
        if (r.Type == AType) row = &r;
    if (!row) return;
    if (row->CheckState && !isValid(&From)) return UIMsg("<<< not isValid >>>", tcDefault);
    std::string log = accepted ? row->GoodLog : row->BadLog;
    if (row->WithAddress) log += FParts.Wallet->CurrentAddress().ToString() + (accepted ? " - GOOD" : " - BAD");
    if (accepted) {
        UIMsg(row->GoodShown, tcDefault);
    } else {
        UIMsg(row->BadShown, tcDefault);
        UIMsg(kPlease, tcDefault);
    }
    if (!log.empty()) ConnLog(From, log);
}

void THandlerCore::OnNewCCAnswer(IClient& From, bool AAccepted) {
    // The answer belongs to the oldest registration still unanswered.
    TRegistration reg;
    bool noted = false;
    {
        std::lock_guard lock(FCSToken);
        if (!FRegistrations.empty()) {
            reg = std::move(FRegistrations.front());
            FRegistrations.pop_front();
            noted = true;
        }
    }
    // Words are shown only for a registration the console noted, never
    // taken from whatever wallet is open.
    if (!noted) reg.Address = FParts.Wallet->CurrentAddress();
    const std::string address = reg.Address.ToString();
    if (!AAccepted) {
        UIMsg("System: Bad. Your Wallet" + address + " not accepted.", tcDefault);
        UIMsg(kPlease, tcDefault);
        From.DoLog(Proc("HandleReceiveTCPData"), CountTag() + "CMD_RESPONSE_NEW_CC: " + address + " - BAD");
        return;
    }
    From.DoLog(Proc("HandleReceiveTCPData"), "CMD_RESPONSE_NEW_CC: " + address + " - GOOD");
    // An upstream initial speaker writes the account before it answers.
    if (FParts.Chain->CheckAddress(reg.Address))
        OnAcceptCC(reg);
    else
        SubscribeAccepted(std::move(reg));
}

void THandlerCore::SubscribeAccepted(TRegistration AReg) {
    const std::string stamp = platform::FormatDateTime(platform::NowLocal(), "yyyymmddhhnnsszzz");
    TSubscribeToken token = NewSubscribeToken(TBytes(stamp.begin(), stamp.end()));
    std::weak_ptr<THandlerCore> self = weak_from_this();
    std::weak_ptr<const TBytes> weakToken = token;
    auto reg = std::make_shared<TRegistration>(std::move(AReg));
    auto callback = [self, weakToken, reg](const TBytes&) {
        auto handler = self.lock();
        auto tok = weakToken.lock();
        if (!handler || !tok) return;
        // Every accepted account raises the event: wait for this one.
        if (!handler->FParts.Chain->CheckAddress(reg->Address)) return;
        handler->OnAcceptCC(*reg);
        Notifyer.UnSubscribe(tok);
        std::lock_guard lock(handler->FCSToken);
        std::erase(handler->SubscribeTokens, tok);
    };
    {
        std::lock_guard lock(FCSToken);
        SubscribeTokens.push_back(token);
    }
    Notifyer.Subscribe(callback, TEvents::nOnAcceptCC, token);
}

// ---- Cache exchange ---------------------------------------------------------------

void THandlerCore::OnGetCache(IClient& From) {
    if (NodeState.load() != TNodeState::Validator) return;
    TBytes buf = FParts.Chain->GetAllCacheTrx();
    if (buf.empty()) return;
    UIMsg("System Info: Send Blocks to " + std::to_string(From.GetID()), tcDefault);
    Reply(From, CMD_RESPONSE_GET_CACHE, std::move(buf));
}

void THandlerCore::OnCache(IClient& From, TByteView ABody) {
    if (!isValid(&From)) return UIMsg("<<< not isValid >>>", tcDefault);
    if (!SpeakerOrValidator() || ABody.empty()) return;
    UIMsg("System: Receive blocks", tcDefault);
    FParts.Chain->SetAllCacheTrx(ABody);
}

// ---- Identity -------------------------------------------------------------------------

void THandlerCore::OnIDInSystem(IClient& From, TByteView ABody) {
    if (!isValid(&From)) return UIMsg("<<< not isValid >>>", tcDefault);
    if (NodeState.load() != TNodeState::Validator) return;
    uint64_t id = 0;
    if (!ReadUInt64(From, ABody, CMD_RESPONSE_ID_IN_SYSTEM, id)) return;
    if (id != 0)
        From.SetID(id);
    else
        NodeState = TNodeState::FullNode;
    Reply(From, CMD_REQUEST_GET_VALIDATORS, {});
}

void THandlerCore::OnIDNoAnswer(IClient& From, TByteView ABody) {
    const uint64_t id = CheckIDInSystem(ABody);
    if (id != 0) From.SetID(id);
}

// ---- Consensus frames ---------------------------------------------------------------

void THandlerCore::OnValidatorFrame(const std::shared_ptr<IClient>& From, TByteView ABody) {
    if (!FParts.Engine || !FParts.Engine->Active()) return;
    try {
        From->DoLog("TP_VALIDATOR .. TP_VALIDATOR_OFF ",
                    CountTag() + From->GetIP() + " " + std::to_string(From->GetID()));
        FParts.Engine->ReceiveData(From, TBytes(ABody.begin(), ABody.end()));
    } catch (const std::exception& e) {
        std::string id;
        try {
            id = "[" + std::to_string(From->GetID()) + "]";
        } catch (const std::exception& e2) {
            id = std::string("[From.IDNode ERROR: ") + e2.what() + "]";
        }
        const std::string text = Proc("HandleReceiveTCPData ") + id + " ERROR: " + e.what();
        UIMsg(text, tcError);
        FLog.DoError(Proc("HandleReceiveTCPData: TP_VALIDATOR"), text);
    }
}
