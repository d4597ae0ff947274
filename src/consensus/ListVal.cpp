/*
 * Keeps the validators in a vector under FCSList and sends data over their connections. Lookups
 * return copies, so callers work on a snapshot and write back through Update, SetItem or
 * ChangeOfID. FCSList is held for list access only: connections are asked, and error and log
 * handlers called, after it is released. FCS, shared by Count and CheckAddr, and FCSSend, which
 * lets one send run at a time, are taken before FCSList, and that order must be kept to avoid
 * deadlock.
 */
#include "consensus/ListVal.h"

#include <exception>
#include <stdexcept>

#include "consensus/NetAddr.h"
#include "consensus/ValueHelpers.h"
#include "consensus/WireDateTime.h"

namespace {

const std::string ClassName = "TListVal";

// Compares ownership rather than the pointed-to object, so it also works for connections already
// gone. Two weak pointers that were never set count as the same.
bool SameClient(const std::weak_ptr<IClient>& a, const std::weak_ptr<IClient>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Equal in every field, not only in those the record's equality compares.
bool Identical(const TValidator& a, const TValidator& b) {
    return a == b && a.ValInf.IDIteration == b.ValInf.IDIteration && a.ValInf.TimeReceive == b.ValInf.TimeReceive &&
           SameClient(a.Client, b.Client) && a.CheckTxRx == b.CheckTxRx && a.TmTx == b.TmTx && a.TmRx == b.TmRx;
}

}  // namespace

TListVal::TListVal(uint64_t ANodeID) : FNodeID(ANodeID) {}

TListVal::~TListVal() { Clear(); }

void TListVal::SetOnError(TEventError AEvent) {
    std::lock_guard lock(FCSEvents);
    FEventError = std::move(AEvent);
}

void TListVal::SetOnLog(TEventLog AEvent) {
    std::lock_guard lock(FCSEvents);
    FEventLog = std::move(AEvent);
}

// The handler is copied under the lock and called outside it, so it may replace itself through
// SetOnError. What it throws is swallowed, because this is called from catch blocks that still
// have to return their result.
void TListVal::DoError(const std::string& AProcName, const std::exception& AError) const {
    TEventError handler;
    {
        std::lock_guard lock(FCSEvents);
        handler = FEventError;
    }
    if (!handler) return;
    try {
        handler(this, AProcName, AError);
    } catch (...) {
    }
}

void TListVal::DoLog(const std::string& AProcName, const std::string& AMsg) const {
    TEventLog handler;
    {
        std::lock_guard lock(FCSEvents);
        handler = FEventLog;
    }
    if (!handler) return;
    try {
        handler(this, AProcName, AMsg);
    } catch (...) {
    }
}

// The caller must hold FCSList. Id 0 means no validator and is never found. The first match wins,
// which matters because Add can store several entries with one id.
int32_t TListVal::IndexOfIDLocked(uint64_t AID) const {
    if (AID == 0) return -1;
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].ValInf.ID == AID) return static_cast<int32_t>(i);
    return -1;
}

// Refuses only id 0 and an exact copy of a stored entry. An entry with a known id but, say,
// another connection is appended; use Update to replace one.
int32_t TListVal::Add(const TValidator& AData) {
    if (AData.ValInf.ID == 0) return -1;
    try {
        std::lock_guard lock(FCSList);
        for (const TValidator& v : FList)
            if (Identical(v, AData)) return -1;
        FList.push_back(AData);
        return static_cast<int32_t>(FList.size() - 1);
    } catch (const std::exception& e) {
        // The lock belongs to the try block and is already released when the handler runs.
        DoError(ClassName + ".Add", std::runtime_error("ValInf: " + AData.ValInf.ToString() + "\r\n" + e.what()));
        return -1;
    }
}

// Replaces the whole entry, including its connection and online state, so pass a complete record.
// An unknown id gives -1 and is not added.
int32_t TListVal::Update(const TValidator& AData) {
    try {
        std::lock_guard lock(FCSList);
        const int32_t i = IndexOfIDLocked(AData.ValInf.ID);
        if (i >= 0) FList[static_cast<size_t>(i)] = AData;
        return i;
    } catch (const std::exception& e) {
        DoError(ClassName + ".Update", e);
        return -1;
    }
}

// Finds and changes the entry under one lock, so no other update is lost in between. AChange runs
// with the list locked and should stay short.
bool TListVal::ChangeOfID(uint64_t AID, const std::function<void(TValidator&)>& AChange) {
    std::lock_guard lock(FCSList);
    const int32_t i = IndexOfIDLocked(AID);
    if (i < 0) return false;
    AChange(FList[static_cast<size_t>(i)]);
    return true;
}

int32_t TListVal::IndexOfID(uint64_t AID) const {
    std::lock_guard lock(FCSList);
    return IndexOfIDLocked(AID);
}

TValidator TListVal::ValidatorOfID(uint64_t AID) const {
    std::lock_guard lock(FCSList);
    const int32_t i = IndexOfIDLocked(AID);
    return i < 0 ? TValidator{} : FList[static_cast<size_t>(i)];
}

TPubKey2 TListVal::PbKOfID(uint64_t AID) const {
    std::lock_guard lock(FCSList);
    const int32_t i = IndexOfIDLocked(AID);
    return i < 0 ? TPubKey2{} : FList[static_cast<size_t>(i)].PbK;
}

void TListVal::Clear() {
    std::lock_guard lock(FCSList);
    FList.clear();
}

TValidator TListVal::GetItem(int32_t AIndex) const {
    std::lock_guard lock(FCSList);
    // The list may shrink between Count and GetItem, so a bad index gives an empty validator
    // instead of failing.
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= FList.size()) return {};
    return FList[static_cast<size_t>(AIndex)];
}

void TListVal::SetItem(int32_t AIndex, const TValidator& AData) {
    std::lock_guard lock(FCSList);
    if (AIndex >= 0 && static_cast<size_t>(AIndex) < FList.size()) FList[static_cast<size_t>(AIndex)] = AData;
}

int32_t TListVal::Count() const {
    // Makes Count wait until a running CheckAddr has finished, including its questions to the
    // connections.
    std::lock_guard scan(FCS);
    std::lock_guard lock(FCSList);
    return static_cast<int32_t>(FList.size());
}

// Returns the number last stored by SetCountOnline; nothing is counted here.
int32_t TListVal::CountOnline() const {
    std::lock_guard lock(FCSList);
    return FCountOnline;
}

void TListVal::SetCountOnline(int32_t AValue) {
    std::lock_guard lock(FCSList);
    FCountOnline = AValue;
}

// Records the address each live connection really uses. The result is the list size at the start,
// not the number of entries changed; entries appended during the scan are left for the next call.
int32_t TListVal::CheckAddr() {
    std::lock_guard scan(FCS);
    size_t count;
    {
        std::lock_guard lock(FCSList);
        count = FList.size();
    }
    try {
        for (size_t i = 0; i < count; ++i) {
            std::shared_ptr<IClient> client;
            uint64_t id = 0;
            {
                std::lock_guard lock(FCSList);
                // The lock is dropped between rounds, so the list may have become shorter than
                // count.
                if (i >= FList.size()) break;
                client = FList[i].Client.lock();
                id = FList[i].ValInf.ID;
            }
            // The connection is asked with the list released.
            if (!client || !client->Connected()) continue;
            const TNetAddr addr = TNetAddr::FromString(client->GetIP() + ":" + std::to_string(client->GetPort()));
            std::lock_guard lock(FCSList);
            // Only the entry still holding that id and connection is changed,
            // and only its dialling address: the received record stays signed.
            if (i < FList.size() && FList[i].ValInf.ID == id && FList[i].Client.lock() == client)
                FList[i].DialAddr = addr;
        }
    } catch (const std::exception& e) {
        DoError(ClassName + ".CheckAddr", e);
        return -1;
    }
    return static_cast<int32_t>(count);
}

// Marks the validator as online from now; an unknown id changes nothing.
void TListVal::CheckTimeReceive(uint64_t AID) {
    const double now = WireNow();
    ChangeOfID(AID, [now](TValidator& v) {
        v.Online = true;
        v.CheckOnlineTime = now;
    });
}

// Returns -1 when a check fails or the send throws, otherwise the result of SendMessage. The
// bracketed numbers in the messages tell which step stopped it.
int32_t TListVal::SendDataToID(uint64_t AID, TByteView AData) {
    std::lock_guard send(FCSSend);
    const std::string proc = ClassName + ".SendDataToID";
    const std::string id = IDToStr(AID);
    const std::string length = " Length(AData): " + std::to_string(AData.size()) + "b";
    if (AID == 0) {
        DoLog(proc, "[0]Client ID = 0");
        return -1;
    }
    const int32_t index = IndexOfID(AID);
    if (index < 0) {
        DoLog(proc, "[1]Client IndexOfID(" + UInt64ToStr(AID) + ") < 0");
        return -1;
    }
    // The entry is looked up again by id, since the index may have moved after the lock was
    // released. If it was removed in between, the copy is empty and the next check catches it.
    const TValidator v = ValidatorOfID(AID);
    if (v.IsEmpty()) {
        DoLog(proc, "[3]Validator.IsEmpty");
        return -1;
    }
    if (v.ValInf.IsEmpty()) {
        DoLog(proc, "[4]Validator.ValInf.IsEmpty");
        return -1;
    }
    // The shared pointer keeps the connection object alive through the send, even if the entry is
    // removed meanwhile.
    const std::shared_ptr<IClient> client = v.Client.lock();
    if (!client) {
        DoLog(proc, "[5]Validator.Client = nil");
        return -1;
    }
    // A failing step is reported with its tag and label, the id, the length
    // and the index found.
    const auto failure = [&](int tag, const std::string& label, const std::exception& e) {
        DoError(proc, std::runtime_error("[" + std::to_string(tag) + "]" + label + id + "]" + length +
                                         " IndexOfID: " + std::to_string(index) + "\r\n" + e.what()));
    };
    bool connected = false;
    // If Connected throws, the error is reported and the validator then counts as not connected,
    // ending at tag 21.
    try {
        connected = client->Connected();
    } catch (const std::exception& e) {
        failure(17, "Validator.Client.Connected: Client[", e);
    }
    if (connected) {
        DoLog(proc, "Client[" + id + "]" + " NetAddr: " + v.ValInf.NetAddr.ToString() + length);
        int32_t result;
        try {
            result = client->SendMessage(AData);
        } catch (const std::exception& e) {
            failure(18, "SendMessage: Client[", e);
            return -1;
        }
        // A negative result is logged with dashes and still handed to the caller.
        DoLog(proc, (result >= 0 ? "OK Client[" : "--- Client[") + id + "]" + length);
        return result;
    }
    DoLog(proc, "[21]Client[" + id + "] NOT Connected");
    return -1;
}
