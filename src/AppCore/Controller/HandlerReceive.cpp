// The peer receive path: the entry with its log lines, the dispatch on the
// packet type, and the system check and block download (authentication,
// version, block counts, batches, error reports), with InitializeState.
#include <algorithm>
#include <exception>

#include "AppCore/Config.h"
#include "AppCore/Controller/ExitStatus.h"
#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/Meta.h"
#include "AppCore/PacketCodes.h"
#include "facade/BuferHeader.h"
#include "net/IClient.h"
#include "net/Packet.h"
#include "platform/Console.h"
#include "ui/BaseUI.h"
#include "wallet/WalletCore.h"

namespace {

// Types taken only from the main connection: what sets this node's state or
// answers what it sent upstream.
constexpr bool MainOnly(uint8_t AType) {
    switch (AType) {
        case CMD_RESPONSE_AUTH_OK:
        case CMD_RESPONSE_AUTH_BAD:
        case CMD_RESPONSE_VERSION:
        case CMD_RESPONSE_COUNT_BLOCK:
        case CMD_RESPONSE_GET_BLOCK_FROM:
        case CMD_RESPONSE_NEW_CC:
        case CMD_RESPONSE_NEW_TOKEN:
        case CMD_RESPONSE_NEW_TRANSFER:
        case CMD_RESPONSE_NEW_OWNER_MINING:
        case CMD_RESPONSE_GET_NEW_BLOCKS:
        case CMD_REQUEST_GET_CACHE:
        case CMD_RESPONSE_GET_CACHE:
        case CMD_RESPONSE_ID_IN_SYSTEM:
        case CMD_RESPONSE_CREATE_TOKEN_WITH_COMMISSION:
        case CMD_RESPONSE_NEW_SERVICE:
        case CMD_RESPONSE_SERVICE_DATA:
        case CMD_ERROR:
            return true;
        default:
            return false;
    }
}

TBytes Counts(uint64_t L, uint64_t C) {
    ByteWriter w(16);
    w(L, C);
    return w.Take();
}

void Event(TEvents AEvent, TBytes AData) { Notifyer.DoEvent(AEvent, AData); }

std::string IDText(const IClient& From) {
    try {
        return std::to_string(From.GetID());
    } catch (const std::exception& e) {
        return std::string("[From.IDNode ERROR: ") + e.what() + "]";
    }
}

}  // namespace

uint8_t THandlerCore::ReadPacketView(TByteView AData, TByteView& ABody, TBytes& AMarker) {
    const auto marker = [&](uint64_t ACode) {
        AMarker = TPacket::CreatePacket(CMD_ERROR, ACode).PacketBody;
        ABody = AMarker;
        return CMD_ERROR;
    };
    if (AData.size() <= 8) return marker(TPacket::ShortInputCode);
    uint64_t size = 0;
    ByteReader r(AData.subspan(1, 8));
    r.Get(size);
    if (size > AData.size() - TPacket::HeadSize) return marker(TPacket::ShortBodyCode);
    ABody = AData.subspan(TPacket::HeadSize, size);
    return AData[0];
}

void THandlerCore::HandleReceiveTCPData(const std::shared_ptr<IClient>& From, TBytes ABytes) {
    const std::string& proc = ReceiveProc();
    uint8_t type = 255;
    try {
        const uint64_t count = ++FCountReceiveTCPData;
        if (!From) {
            UIMsg(proc + " " + CountTag() + " not Assigned(IClient)", tcAlert);
            FLog.DoAlert(proc, CountTag() + "not Assigned(IClient)");
            return;
        }
        try {
            TByteView body;
            TBytes marker;
            type = ReadPacketView(ABytes, body, marker);
            // Noted only for a log that writes; the writer composes the lines.
            if (FLog.Active()) FReceiveLog.DoReceive(ReceiveNote(*From, count, ABytes.size(), type));
            Dispatch(From, ABytes, type, body);
        } catch (const std::exception& e) {
            const std::string text = proc + " " + CountTag() + " IDNode: " + IDText(*From) + " " +
                                     " PacketType: " + std::to_string(type) + " ERROR: " + e.what();
            UIMsg(text, tcError);
            FLog.DoError(proc, text);
        }
    } catch (const std::exception& e) {
        FLog.DoError(proc, std::string("HandleReceiveTCPDataR ERROR: ") + e.what());
    } catch (...) {
        FLog.DoError(proc, "HandleReceiveTCPDataR ERROR: unknown");
    }
}

const std::string& THandlerCore::ReceiveProc() {
    static const std::string name = std::string(ClassName) + ".HandleReceiveTCPData";
    return name;
}

TReceiveNote THandlerCore::ReceiveNote(const IClient& From, uint64_t ACount, size_t ASize, uint8_t AType) {
    TReceiveNote note;
    note.Count = ACount;
    note.Size = ASize;
    note.Type = AType;
    try {
        note.ID = From.GetID();
    } catch (...) {
    }
    try {
        note.IP = From.GetIP() + ":" + std::to_string(From.GetPort());
    } catch (...) {
    }
    return note;
}

void THandlerCore::Dispatch(const std::shared_ptr<IClient>& From, TByteView ABytes, uint8_t AType,
                            TByteView ABody) {
    IClient& from = *From;
    if (MainOnly(AType) && !from.GetMain()) {
        switch (AType) {
            case CMD_RESPONSE_COUNT_BLOCK:
                ConnLog(from, "CMD_RESPONSE_COUNT_BLOCK IDNode: " + IDText(from));
                FLog.DoAlert(Proc("HandleReceiveTCPData"), CountTag() + "CMD_RESPONSE_COUNT_BLOCK: not From.Main");
                break;
            case CMD_RESPONSE_GET_BLOCK_FROM:
                FLog.DoAlert(Proc("HandleReceiveTCPData"),
                             CountTag() + ConnTag(&from) + "CMD_RESPONSE_GET_BLOCK_FROM: not From.Main");
                FLog.DoAlert(Proc("HandleReceiveTCPData"),
                             CountTag() + "BuferHeader: " + TBuferHeader::FromBytes(ABody, {}).ToString());
                break;
            case CMD_RESPONSE_GET_NEW_BLOCKS:
                ConnLog(from, "CMD_RESPONSE_GET_NEW_BLOCKS");
                break;
            case CMD_ERROR:
                ConnLog(from, "CMD_ERROR");
                break;
            default:
                ConnLog(from, CmdTypeName(AType) + ": not From.Main");
        }
        return;
    }
    switch (AType) {
        case CMD_REQUEST_AUTH:
            return OnAuth(from, ABytes);
        case CMD_RESPONSE_AUTH_OK:
            return OnAuthOk(from);
        case CMD_RESPONSE_AUTH_BAD:
            return OnAuthBad(from);
        case CMD_REQUEST_VERSION:
            Reply(from, CMD_RESPONSE_VERSION, GetVersionBytes());
            return ConnLog(from, "CMD_REQUEST_VERSION: CMD_RESPONSE_VERSION");
        case CMD_RESPONSE_VERSION:
            return OnVersion(from, ABody);
        case CMD_REQUEST_COUNT_BLOCK:
            Reply(from, CMD_RESPONSE_COUNT_BLOCK, TPacket::CreatePacket(0, FParts.Chain->MainChainCount()).PacketBody);
            return ConnLog(from, "CMD_REQUEST_COUNT_BLOCK: CMD_RESPONSE_COUNT_BLOCK");
        case CMD_RESPONSE_COUNT_BLOCK:
            return OnCountBlock(from, ABody);
        case CMD_REQUEST_GET_BLOCK_FROM:
            return OnGetBlockFrom(From, ABody);
        case CMD_RESPONSE_GET_BLOCK_FROM:
            return OnBlocks(from, ABytes, ABody);
        case CMD_RESPONSE_GET_NEW_BLOCKS:
            return OnNewBlocks(from, ABytes, ABody);
        case CMD_REQUEST_GET_BLOCK_V2:
            return OnGetBlockV2(from, ABody);
        case CMD_ERROR:
            return OnError(from, ABody);
        case CMD_REQUEST_NEW_CC:
        case CMD_REQUEST_NEW_TOKEN:
        case CMD_REQUEST_NEW_TRANSFER:
        case CMD_REQUEST_NEW_OWNER_MINING:
        case CMD_REQUEST_CREATE_TOKEN_WITH_COMMISSION:
        case CMD_REQUEST_NEW_SERVICE:
        case CMD_REQUEST_SERVICE_DATA:
            return OnTrxRequest(from, ABytes, AType, ABody);
        case CMD_RESPONSE_NEW_CC:
        case CMD_RESPONSE_NEW_TOKEN:
        case CMD_RESPONSE_NEW_TRANSFER:
        case CMD_RESPONSE_NEW_OWNER_MINING:
        case CMD_RESPONSE_CREATE_TOKEN_WITH_COMMISSION:
        case CMD_RESPONSE_NEW_SERVICE:
        case CMD_RESPONSE_SERVICE_DATA:
            return OnTrxAnswer(from, AType, ABody);
        case CMD_REQUEST_GET_CACHE:
            return OnGetCache(from);
        case CMD_RESPONSE_GET_CACHE:
            return OnCache(from, ABody);
        case CMD_RESPONSE_ID_IN_SYSTEM:
            return OnIDInSystem(from, ABody);
        case CMD_REQUEST_ID_IN_SYSTEM_NO_ANSWER:
            return OnIDNoAnswer(from, ABody);
        case CMD_REQUEST_HEART_BEAT:
            return Reply(from, CMD_RESPONSE_HEART_BEAT, {});
        default:
            if (AType >= TP_VALIDATOR && AType <= TP_VALIDATOR_LAST) return OnValidatorFrame(From, ABody);
    }
}

// ---- Authentication and version ---------------------------------------------

void THandlerCore::OnAuth(IClient& From, TByteView ABytes) {
    // The protocol's own test: the lowest byte of the size field.
    if (ABytes.size() > 1 && ABytes[1] == 0) {
        Reply(From, CMD_RESPONSE_AUTH_OK, {});
        ConnLog(From, "CMD_REQUEST_AUTH: CMD_RESPONSE_AUTH_OK");
    } else {
        Reply(From, CMD_RESPONSE_AUTH_BAD, {});
        ConnLog(From, "CMD_REQUEST_AUTH: CMD_RESPONSE_AUTH_BAD");
    }
}

void THandlerCore::OnAuthOk(IClient& From) {
    SetNodeStateFromConfig();
    UIMsg("System Check: You have correct protocol", tcDefault);
    Reply(From, CMD_REQUEST_VERSION, {});
    UIMsg("System Check: Check version...", tcDefault);
    Event(TEvents::nOnOkAuth, {1, 0, 1, 0});
    ConnLog(From, "CMD_RESPONSE_AUTH_OK: CMD_REQUEST_VERSION");
}

void THandlerCore::OnAuthBad(IClient& From) {
    if (NodeState.load() != TNodeState::Invalid) return;
    ConnLog(From, "CMD_RESPONSE_AUTH_BAD: EXIT");
    Event(TEvents::nOnBadAuth, {0, 1, 0, 1});
    SetExitStatus(TExitStatus::OperatorNeeded);
    ShutDown(
        "System Check: You have a bad protocol of the node. Please download the correct application. Please press "
        "the key");
}

void THandlerCore::OnVersion(IClient& From, TByteView ABody) {
    if (!isValid(&From)) return UIMsg("<<< not isValid >>>", tcDefault);
    const TBytes own = GetVersionBytes();
    if (ABody.size() != own.size()) return ConnLog(From, "<<< !!! ERROR: CMD_RESPONSE_VERSION Bad size packet >>>");
    if (std::equal(ABody.begin(), ABody.end(), own.begin())) {
        UIMsg("System Check: Congratulations, you have the latest version - " + GetVersion(), tcDefault);
        FCountRequestPending = true;
        Reply(From, CMD_REQUEST_COUNT_BLOCK, {});
        UIMsg("System Check: Check count block's", tcDefault);
        Event(TEvents::nOnGoodVersion, {1, 1, 0, 0, 1, 1});
        ConnLog(From, "CMD_RESPONSE_VERSION: CMD_REQUEST_COUNT_BLOCK");
        return;
    }
    UIMsg("System Check: Sorry, but you have't the latest version. You have " + GetVersion() + " of " +
              std::to_string(ABody[0]) + "." + std::to_string(ABody[1]) + "." + std::to_string(ABody[2]),
          tcDefault);
    ConnLog(From, "CMD_RESPONSE_VERSION: EXIT");
    Event(TEvents::nOnBadVersion, {0, 0, 1, 1, 0, 0});
    SetExitStatus(TExitStatus::OperatorNeeded);
    if (FParts.UI) FParts.UI->ShutDown("System Check: Bad Version");
}

// ---- Block counts -----------------------------------------------------------------

void THandlerCore::Corrupted(IClient& From, std::string_view AAlert, std::string_view ALog,
                             std::string_view AShutDown) {
    if (FParts.Engine) {
        FParts.Engine->EventEndDownloadBlocks(false);
        FParts.Engine->SetActive(false);
    }
    FLog.DoAlert(Proc("HandleGUICommand"), AAlert);
    ConnLog(From, ALog);
    SetExitStatus(TExitStatus::RestartRecovers);
    ShutDown(AShutDown);
    try {
        FParts.Chain->DoCorruptedBC();
    } catch (const std::exception& e) {
        FLog.DoError(Proc("DoCorruptedBC"), std::string("ERROR: ") + e.what());
    }
}

void THandlerCore::OnCountBlock(IClient& From, TByteView ABody) {
    ConnLog(From, "CMD_RESPONSE_COUNT_BLOCK IDNode: " + IDText(From));
    FCountRequestPending = false;
    if (!isValid(&From)) return UIMsg("<<< not isValid >>>", tcDefault);
    uint64_t R = 0;
    if (!ReadUInt64(From, ABody, CMD_RESPONSE_COUNT_BLOCK, R)) return;
    UIMsg("System Check: End Check", tcDefault);
    ConnLog(From, std::to_string(R), "CMD_RESPONSE_COUNT_BLOCK :CountMainBlock");
    const uint64_t L = FParts.Chain->MainChainCount();
    static constexpr std::string_view kCorrupted =
        "Sorry, your blockchain corrupted. Please restart application, for download blockchain now";
    if (R < L) {
        return Corrupted(From, "Command: CMD_RESPONSE_COUNT_BLOCK ConsensusCore.Active := false [1]",
                         "CMD_RESPONSE_COUNT_BLOCK: " + std::string(kCorrupted) +
                             ".  There are more blocks on the MAIN chain than the Speaker",
                         CountTag() + "System: " + std::string(kCorrupted));
    }
    ConnLog(From, std::to_string(R), "CMD_RESPONSE_COUNT_BLOCK :CountMainBlock < BlockChain.Inquiries.MainChainCount");
    if (R == L) {
        ConnLog(From, std::to_string(R),
                "CMD_RESPONSE_COUNT_BLOCK :CountMainBlock = BlockChain.Inquiries.MainChainCount");
        UIMsg("System: Congratulations, you have all blocks: " + std::to_string(L), tcDefault);
        if (!CheckBC()) {
            return Corrupted(From, CountTag() + "Command: CMD_RESPONSE_COUNT_BLOCK ConsensusCore.Active := false [2]",
                             "CMD_RESPONSE_COUNT_BLOCK: " + std::string(kCorrupted),
                             "System: " + std::string(kCorrupted));
        }
        Event(TEvents::nOnStartDownalodBlocks, Counts(L, R));
        Event(TEvents::nOnEndDownloadBlocks, Counts(L, R));
        InitializeState();
        StartRefreshOnce();
        ConnLog(From, "CMD_RESPONSE_COUNT_BLOCK: InitializeState");
        UIMsg(GetCommandPrompt(TLanguages::English), tcDefault);
        return;
    }
    UIMsg("System: Sorry, but you have't the latest block. You have " + std::to_string(L) + " of " + std::to_string(R),
          tcDefault);
    Reply(From, CMD_REQUEST_GET_BLOCK_FROM, TPacket::CreatePacket(0, L).PacketBody);
    ConnLog(From, "CMD_RESPONSE_COUNT_BLOCK: CMD_REQUEST_GET_BLOCK_FROM");
    if (FParts.Chain->MainChainCount() > R) {
        SetExitStatus(TExitStatus::RestartRecovers);
        if (FParts.UI) FParts.UI->ShutDown("BlockChain.Inquiries.MainChainCount > CountMainBlock");
    }
    UIMsg("System: Start Download blocks", tcDefault);
    Event(TEvents::nOnStartDownalodBlocks, Counts(L, R));
}

// ---- Block download ----------------------------------------------------------------

void THandlerCore::OnGetBlockFrom(const std::shared_ptr<IClient>& From, TByteView ABody) {
    uint64_t F = 0;
    if (!ReadUInt64(*From, ABody, CMD_REQUEST_GET_BLOCK_FROM, F)) return;
    const int32_t sent = SendRequestedBlocks(From, F);
    ConnLog(*From, "CMD_REQUEST_GET_BLOCK_FROM: CMD_RESPONSE_GET_BLOCK_FROM Size: " + std::to_string(sent));
}

namespace {

std::string DownloadText(const TBuferHeader& H) {
    return "System: Download blocks.\r\n   TimeStamp: " + H.TimeStamp.ToString() +
           " CountBlocksMain: " + std::to_string(H.CountBlocksMain) + " IDIntervalBegin: " +
           std::to_string(H.IDIntervalBegin) + " IDIntervalEnd: " + std::to_string(H.IDIntervalEnd) +
           " BuferSize: " + std::to_string(H.BuferSize);
}

}  // namespace

bool THandlerCore::BatchHeaderSaid(const TBuferHeader& H, std::string_view AAnswer, const std::string& AProc) {
    const std::string answer(AAnswer);
    if (H.IsEmpty()) {
        UIMsg(answer + ": BuferHeader IsEmpty (Bad packet)", tcDefault);
        FLog.DoAlert(AProc, CountTag() + answer + ": BuferHeader IsEmpty (Bad packet)");
        return false;
    }
    FLog.DoAlert(AProc, CountTag() + answer + ". BuferHeader: " + H.ToString());
    return true;
}

void THandlerCore::BatchNotApplied(IClient& From, uint64_t ABegin, uint64_t ALast, uint64_t ACount) {
    if (ABegin > ALast + 1) {
        Event(TEvents::nOnStartDownalodBlocks, Counts(ALast, ACount));
        Reply(From, CMD_REQUEST_GET_BLOCK_FROM, TPacket::CreatePacket(0, ALast).PacketBody);
        ConnLog(From, "CMD_RESPONSE_GET_BLOCK_FROM: CMD_REQUEST_COUNT_BLOCK");
    } else {
        Event(TEvents::nOnEndDownloadBlocks, Counts(ALast, ACount));
    }
}

void THandlerCore::OnBlocks(IClient& From, TByteView ABytes, TByteView ABody) {
    const std::string proc = Proc("HandleReceiveTCPData");
    const TBuferHeader H = TBuferHeader::FromBytes(ABody, [](const void*, const std::string&, const std::exception&) {});
    if (!isValid(&From)) {
        UIMsg("<<< not isValid >>>", tcDefault);
        FLog.DoAlert(proc, CountTag() + "CMD_RESPONSE_GET_BLOCK_FROM: not isValid");
        FLog.DoAlert(proc, CountTag() + "BuferHeader: " + H.ToString());
        return;
    }
    if (ABody.empty() || !BatchHeaderSaid(H, "CMD_RESPONSE_GET_BLOCK_FROM", proc)) return;
    uint64_t L = FParts.Chain->MainChainCount();
    const uint64_t C = H.CountBlocksMain, B = H.IDIntervalBegin, E = H.IDIntervalEnd;
    UIMsg(DownloadText(H) + " MainChainCount: " + std::to_string(L), tcDefault);
    UIMsg(ConnTag(&From) + " System: End Download blocks [" + std::to_string(ABody.size()) + " b]", tcDefault);
    ConnLog(From, "CMD_RESPONSE_GET_BLOCK_FROM IDNode: " + IDText(From));
    if (E > L && B <= L + 1) {
        std::string error;
        if (!FParts.Chain->SetNewBlocks(ABody, error)) {
            UIMsg("CMD_RESPONSE_GET_BLOCK_FROM  SetNewBlocks ERROR: " + error, tcDefault);
            ConnLog(From, "CMD_RESPONSE_GET_BLOCK_FROM SetNewBlocks ERROR: " + error);
            return;
        }
        L = FParts.Chain->MainChainCount();
        if (E == C && C == L) {
            UIMsg(ConnTag(&From) + " System: End Download blocks.", tcDefault);
            Event(TEvents::nOnEndDownloadBlocks, Counts(L, C));
            if (FParts.Engine && FParts.Engine->Enable())
                FParts.Engine->EventEndDownloadBlocks(true);
            else
                FParts.Net->SendAll(ABytes);
            const std::string& name = FParts.Config->WalletName();
            if (!name.empty()) {
                const THash address = THash::FromString(name);
                if (!address.IsEmpty() && FParts.Chain->CheckAddress(address)) InitializeState();
            }
            StartRefreshOnce();
            return;
        }
        Event(TEvents::nOnStartDownalodBlocks, Counts(L, C));
        ConnLog(From, "CMD_RESPONSE_GET_BLOCK_FROM: CMD_REQUEST_COUNT_BLOCK");
        // One count round at a time: an unanswered request gets its answer
        // after the batches already on their way.
        if (!FCountRequestPending.exchange(true))
            Reply(From, CMD_REQUEST_COUNT_BLOCK, TPacket::CreatePacket(0, L).PacketBody);
    } else {
        BatchNotApplied(From, B, L, C);
    }
}

void THandlerCore::OnNewBlocks(IClient& From, TByteView ABytes, TByteView ABody) {
    const std::string proc = Proc("HandleReceiveTCPData");
    const TBuferHeader H = TBuferHeader::FromBytes(ABody, [](const void*, const std::string&, const std::exception&) {});
    if (!BatchHeaderSaid(H, "CMD_RESPONSE_GET_NEW_BLOCKS", proc)) return;
    uint64_t L = FParts.Chain->MainChainCount();
    const uint64_t C = H.CountBlocksMain, B = H.IDIntervalBegin, E = H.IDIntervalEnd;
    UIMsg(DownloadText(H), tcDefault);
    if (E == L) return Event(TEvents::nOnEndDownloadBlocks, Counts(L, C));
    if (E > L && B <= L + 1) {
        std::string error;
        if (!FParts.Chain->SetNewBlocks(ABody, error)) {
            ConnLog(From, error, "BlockChain.Inquiries.SetNewBlocks");
            UIMsg("System: data blocks received. Write blocks ERROR: " + error, tcDefault);
            return;
        }
        L = FParts.Chain->MainChainCount();
        Event(TEvents::nOnEndDownloadBlocks, Counts(L, C));
        UIMsg(ConnTag(&From) + "System: data blocks received", tcDefault);
        if (FParts.Engine) FParts.Engine->EventEndDownloadBlocks(true);
        if (NodeState.load() == TNodeState::Validator)
            FParts.Net->SendAll(ABytes);
        else
            FParts.Net->SendAll(TPacket::CreatePacket(CMD_RESPONSE_COUNT_BLOCK, L).ToBytes());
    } else {
        BatchNotApplied(From, B, L, C);
    }
}

void THandlerCore::OnGetBlockV2(IClient& From, TByteView ABody) {
    uint64_t F = 0;
    if (!ReadUInt64(From, ABody, CMD_REQUEST_GET_BLOCK_V2, F)) return;
    const uint64_t L = FParts.Chain->MainChainCount();
    // One batch at most: a whole chain in one buffer would pass what any
    // receiver takes.
    TBytes buf;
    if (F <= L) buf = FParts.Chain->GetBlocksIntervalToBytes(F, L - F >= BatchBlocks ? F + BatchBlocks - 1 : L);
    Reply(From, CMD_RESPONSE_GET_NEW_BLOCKS, std::move(buf));
    ConnLog(From, "CMD_REQUEST_GET_BLOCK_V2: CMD_RESPONSE_GET_NEW_BLOCKS");
}

// ---- Error reports ------------------------------------------------------------------

void THandlerCore::OnError(IClient& From, TByteView ABody) {
    uint64_t code64 = 0;
    if (!ReadUInt64(From, ABody, CMD_ERROR, code64)) return;
    const uint32_t code = static_cast<uint32_t>(code64);
    const std::string id = IDText(From);
    try {
        switch (code) {
            case 255000:
                UIMsg("IDNode: " + id + " System Info: Error #255000. (You have closed 30000 port)", tcAlert);
                UIMsg("System Info: Close actual wallet.", tcDefault);
                UIMsg("System Info: Yout state - FullNode", tcDefault);
                NodeState = TNodeState::FullNode;
                FParts.Wallet->CloseWallet();
                break;
            case 255255:
                UIMsg("IDNode: " + id + " System Info: Error #255255. <<< Bad packet >>>", tcError);
                break;
            case 255255255:
                UIMsg("IDNode: " + id + " System Info: Error #255255255. <<< Bad packet >>>", tcError);
                break;
            default:
                UIMsg("IDNode: " + id + " System Info: Error #" + std::to_string(code) + ". <<< Bad packet >>>",
                      tcError);
        }
    } catch (const std::exception& e) {
        FLog.DoError(Proc("HandleReceiveTCPData"), std::string(" CMD_ERROR ") + e.what());
    }
    std::string ip;
    try {
        ip = From.GetIP();
    } catch (...) {
    }
    FLog.DoError(Proc("HandleReceiveTCPData"), CountTag() + "IDNode: " + id + " GetIP: " + ip +
                                                   " CMD_ERROR System Info: Error #" + std::to_string(code) +
                                                   ". <<< Bad packet >>>");
}

// ---- Node state after the check -------------------------------------------------------

void THandlerCore::InitializeState() {
    const TConfig& cfg = *FParts.Config;
    const bool initSpeaker = InitialSpeakerOf(NodeState.load());
    if (!initSpeaker) {
        IHandlerWallet& wallet = *FParts.Wallet;
        wallet.OpenWallet(cfg.WalletName(), cfg.WalletPassword());
        if (wallet.WalletOpen()) {
            const THash address = wallet.CurrentAddress();
            if (FParts.Chain->CheckAddress(address))
                WalletID = FParts.Chain->TryGetAccountID(address);
            else
                wallet.CloseWallet();
        }
        const bool open = wallet.WalletOpen();
        if (!open) NodeState = TNodeState::FullNode;
        UIMsg("System: Node State - " + TNodeStateName(NodeState.load()), tcDefault);
        UIMsg(open ? "System: Node have active wallet - " + cfg.WalletName() : "System: Node have not active wallet",
              tcDefault);
    }
    const uint64_t id = WalletID.load();
    if (id != 0 && id != NoWalletID && NodeState.load() == TNodeState::Validator && CheckLocalHost() &&
        FParts.Engine) {
        FParts.Engine->SetValID(id);
        FParts.Engine->SetServerIPv4(cfg.StaticIP());
        FParts.Engine->SetServerPort(cfg.ServerPort());
        FParts.Engine->SetActive(true);
    }
}
