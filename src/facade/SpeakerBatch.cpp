#include "facade/SpeakerBatch.h"

#include <algorithm>

#include "chain/BaseChain.h"

TSpeakerBatch::~TSpeakerBatch() {
    for (TBaseChain* chain : FChains) chain->DropPending();
    FMain.DropPending();
}

void TSpeakerBatch::Touch(TBaseChain& AChain) {
    if (&AChain != &FMain && std::find(FChains.begin(), FChains.end(), &AChain) == FChains.end())
        FChains.push_back(&AChain);
}

bool TSpeakerBatch::Commit() {
    bool synced = true;
    for (TBaseChain* chain : FChains) synced = synced && chain->SyncBatch();
    synced = synced && FMain.SyncBatch();
    if (!synced) {
        Drop();
        return false;
    }
    for (TBaseChain* chain : FChains) chain->CommitBatch();
    FMain.CommitBatch();
    FChains.clear();
    return true;
}

void TSpeakerBatch::Drop() {
    FDropped = true;
    for (TBaseChain* chain : FChains) chain->DropPending();
    FMain.DropPending();
    FChains.clear();
}
