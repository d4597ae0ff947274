// TListVal: the consensus engine's list of known validators, one entry per
// validator keyed by its account id, safe to use from any thread.
//
// Locks, always taken in this order and never the other way: FCSSend (held for
// a whole send), then FCS (the count and the scans over all entries), then
// FCSList (every read or change of the entries). Each read-change-write of an
// entry is one step under FCSList that changes only its own fields, so
// concurrent changes of one entry never overwrite each other. Events are
// raised with FCSList released.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AppCore/ByteIO.h"
#include "consensus/ConsensusValues.h"
#include "consensus/Keys.h"
#include "consensus/Validator.h"

// A progress line of an operation: the list, the operation's name, the text.
using TEventLog = std::function<void(const void* ASender, const std::string& AProcName, const std::string& AMsg)>;

class TListVal {
public:
    explicit TListVal(uint64_t ANodeID);
    ~TListVal();
    TListVal(const TListVal&) = delete;
    TListVal& operator=(const TListVal&) = delete;

    // Appends the entry; -1 for id 0 or when an identical entry (every field,
    // the connection included) is already stored. Two different entries with
    // one id are both stored: the callers keep ids unique.
    int32_t Add(const TValidator& AData);
    // Replaces the first entry with the id; its index, or -1 (id 0, absent).
    int32_t Update(const TValidator& AData);
    // Runs AChange on the first entry with the id as one step under the list
    // lock; false (nothing run) for id 0 or when absent. AChange must not call
    // back into the list.
    bool ChangeOfID(uint64_t AID, const std::function<void(TValidator&)>& AChange);
    // The index of the first entry with the id; -1 for id 0 or when absent.
    int32_t IndexOfID(uint64_t AID) const;
    // A copy of the first entry with the id; a cleared record for id 0 or
    // when absent.
    TValidator ValidatorOfID(uint64_t AID) const;
    // The public key of the first entry with the id; empty for id 0 or absent.
    TPubKey2 PbKOfID(uint64_t AID) const;
    // Removes every entry; their connections are neither closed nor freed.
    void Clear();
    // A copy of entry AIndex, or a cleared record past the end.
    TValidator GetItem(int32_t AIndex) const;
    // Replaces entry AIndex when it exists.
    void SetItem(int32_t AIndex, const TValidator& AData);

    int32_t Count() const;
    int32_t CountOnline() const;
    void SetCountOnline(int32_t AValue);

    // For each entry with a live, connected connection: its peer address and
    // port become the entry's address when they differ. The number of entries
    // at the start.
    int32_t CheckAddr();
    // Online := true and CheckOnlineTime := now for the entry with the id;
    // nothing for an id not in the list.
    void CheckTimeReceive(uint64_t AID);

    // Sends AData over the entry's connection: what SendMessage returned, or
    // -1 when nothing was sent. Progress goes to OnLog under
    // "TListVal.SendDataToID".
    int32_t SendDataToID(uint64_t AID, TByteView AData);

    void SetOnError(TEventError AEvent);
    void SetOnLog(TEventLog AEvent);
    uint64_t NodeID() const { return FNodeID; }

private:
    int32_t IndexOfIDLocked(uint64_t AID) const;
    void DoError(const std::string& AProcName, const std::exception& AError) const;
    void DoLog(const std::string& AProcName, const std::string& AMsg) const;

    mutable std::recursive_mutex FCSSend;
    mutable std::recursive_mutex FCS;
    mutable std::recursive_mutex FCSList;
    std::vector<TValidator> FList;
    const uint64_t FNodeID;
    int32_t FCountOnline = 0;

    mutable std::mutex FCSEvents;  // guards the two handlers, taken alone
    TEventError FEventError;
    TEventLog FEventLog;
};
