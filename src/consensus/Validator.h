// TValidator: one entry of the validator list, in memory only.
#pragma once

#include <cstdint>
#include <memory>

#include "consensus/Iteration.h"
#include "consensus/Keys.h"
#include "consensus/NodeInf.h"
#include "net/IClient.h"

struct TValidator {
    // The record as received, signature intact: relayed and compared as is.
    // ValInf.ID is the key of the entry.
    TNodeInf ValInf;
    // Where the engine dials the validator: the received record's address
    // until CheckAddr sets the address its connection really reaches.
    TNetAddr DialAddr;
    TPubKey2 PbK;
    bool Online = false;
    bool Enable = false;
    bool Orator = false;
    // The outgoing connection to the validator, owned by the network core;
    // expired or empty when there is none.
    std::weak_ptr<IClient> Client;
    uint8_t CheckTxRx = 0;  // 0 after the last send, 1 after the last receipt
    double TmTx = 0;        // local date-times
    double TmRx = 0;
    double CheckOnlineTime = 0;  // the last sign of life
    TIteration Iteration;        // not filled by the node

    void Clear() { *this = {}; }
    bool IsEmpty() const { return *this == TValidator{}; }

    // ValInf, DialAddr, Online, Enable, Orator, PbK, CheckOnlineTime and
    // Iteration; not Client, CheckTxRx, TmTx or TmRx.
    friend bool operator==(const TValidator& a, const TValidator& b) {
        return a.ValInf == b.ValInf && a.DialAddr == b.DialAddr && a.Online == b.Online && a.Enable == b.Enable && a.Orator == b.Orator &&
               a.PbK == b.PbK && a.CheckOnlineTime == b.CheckOnlineTime && a.Iteration == b.Iteration;
    }
};
